#pragma once
// Caption painters: a window hook that takes over the painting of a window's
// caption bar. It keeps one picture of the caption for the inactive and one
// for the active state, asks the window to paint a new one with its request
// message whenever the caption's size, state, title or the system settings
// change, and copies the picture into the caption.
//
// Request: the painter sends its request message with wParam = the active
// flag and lParam = the address of a CaptionRequest; the window paints the
// whole caption into its device context, origin at the caption's top-left. A
// request with wParam 0 and lParam 0 says the system colours or settings
// changed: the window drops what it caches (fonts) and paints nothing.
//
// The hooked window is a message window (platform/ui/MessageWindow.h) that
// draws its own frame; our windows have no system caption to hide, so the
// default handling of WM_SETTEXT and WM_NCACTIVATE is simply passed on.
//
// Thread: the user-interface thread.

#include "platform/gdi/DeviceContext.h"
#include "platform/ui/SubclassWnd.h"

#include <QImage>

namespace vistrel {

struct CaptionRequest {
    int width = 0;
    int height = 0;
    gdi::DeviceContext* dc = nullptr;
};

class CDlgCaptionPainter : public ui::CSubclassWnd {
public:
    CDlgCaptionPainter() = default;
    ~CDlgCaptionPainter() override = default;

    void Install(QWidget* window, win::UINT requestMessage, bool smallCaption);
    ui::LRESULT HandleMessage(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;

    virtual void OnNcPaint(ui::WPARAM region);
    virtual ui::LRESULT OnNcActivate(ui::WPARAM active);
    virtual void OnSetText();
    void PaintCaption();

    int ActiveFlag() const { return m_active; }
    /// The cached caption picture of a state (null when none).
    const QImage& Picture(int active) const { return m_pictures[active ? 1 : 0]; }

protected:
    bool m_frameWindow = false; ///< the frame-window painter: normal caption always

private:
    QImage m_pictures[2];
    int m_width = 0;
    int m_height = 0;
    int m_active = 0;
    win::UINT m_request = 0;
    bool m_smallCaption = false;
};

/// The painter of frame windows: always the normal caption.
class CCaptionPainter : public CDlgCaptionPainter {
public:
    void Install(QWidget* window, win::UINT requestMessage) { CDlgCaptionPainter::Install(window, requestMessage, false); }
};

}  // namespace vistrel
