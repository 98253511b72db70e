#pragma once
// A push button in its own face and text colours: a raised (or, with a
// negative thickness, sunken) three-dimensional frame of |thickness| rings
// and a centred, word-wrapped caption. Pressed with the focus it shows one
// sunken ring. A click goes to the parent as WM_COMMAND with the id (code
// 0) when the parent is a message window of ours, and as the button's
// clicked signal; a double click counts as one more click.
//
// An owner attaches it to a dialog's button item (Attach).
// Thread: the user-interface thread.

#include "platform/win/WinTypes.h"

#include <QPushButton>

namespace gdi {
class DeviceContext;
}

namespace vistrel {

class CColorButton : public QPushButton {
public:
    explicit CColorButton(QWidget* parent = nullptr);

    /// Takes the place of item `id` of `parent` (false when there is none)
    /// and stores the colours and the frame thickness; the reserved values
    /// have no effect.
    bool Attach(int id, QWidget* parent, win::COLORREF face, win::COLORREF text, win::COLORREF reserved,
                int thickness, bool reservedFlag = false);
    void SetColors(win::COLORREF face, win::COLORREF text, int thickness);
    int Id() const { return m_id; }

    /// The button's face as it stands, into `dc` over (0, 0, w, h).
    void DrawItem(gdi::DeviceContext& dc, int w, int h) const;
    /// `|thickness|` rings of one-pixel lines from `r` inward.
    static void DrawFrame(gdi::DeviceContext& dc, win::RECT r, int thickness);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void DrawCenteredText(gdi::DeviceContext& dc, const win::RECT& r, win::COLORREF colour) const;

    win::COLORREF m_text = 0;
    win::COLORREF m_face = 0xC0C0C0;
    int m_thickness = 1;
    int m_id = -1;
};

}  // namespace vistrel
