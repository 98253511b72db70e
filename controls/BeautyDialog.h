#pragma once
// The skinned dialog base: a frameless dialog whose borders and caption are
// painted from the dialog frame pictures (DialogFrameSkin.h), with the window
// title in Arial and a close button of its own (a plain frame and caption in
// the skin's colours when no frame pictures are lent). `CMyBeautyDialog`
// adds the dialog look of the skin (DialogSkin.h): the dark panel colour for
// the client area, the window colour for edit and list controls, light text,
// the accent and check boxes and radio buttons that show on the panel.
// `Draw3DFrame` is the small two-colour frame many panels draw.
//
// F below is the frame width, C the caption height (platform/ui/SystemMetrics.h).
//
// Thread: the user-interface thread.

#include "controls/CaptionPainter.h"
#include "platform/ui/MessageWindow.h"

#include <QDialog>
#include <QFont>

#include <optional>

namespace vistrel {
class SkinPicture;
}

namespace vistrel {

/// The caption request message of skinned dialogs.
constexpr win::UINT kBeautyCaptionRequest = 0x400;

class CBeautyDialog : public ui::MessageWindow<QDialog> {
public:
    CBeautyDialog(int templateId, QWidget* parent);
    ~CBeautyDialog() override;

    /// False for the templates without a close button of their own.
    bool HasCloseButton() const;
    bool ClosePressed() const { return m_closePressed != 0; }
    int TemplateId() const { return m_templateId; }

    ui::LRESULT WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;

protected:
    /// For dialogs that place their controls in client coordinates: moves
    /// them below the caption and inside the border, and grows the window
    /// to hold them with the margin they keep at the top left.
    void PlaceControlsInClient();

    ui::LRESULT OnCaptionRequest(ui::WPARAM active, ui::LPARAM request);
    void OnNcPaint();
    bool OnNcLButtonDown(int hitTest, QPoint screen);
    void OnMouseMove(QPoint client);
    void OnLButtonUp();

private:
    /// The frame and caption ground when no frame pictures are lent.
    void PaintPlainFrame();
    bool InCloseButton(QPoint screen, const SkinPicture* face) const;
    void DrawCloseFace(const SkinPicture* face);

    int m_closePressed = 0;
    CDlgCaptionPainter m_captionPainter;
    std::optional<QFont> m_captionBaseFont;
    std::optional<QFont> m_titleFont;
    int m_templateId;
};

/// The program-wide interface colours (COLORREF): the dialog background and
/// the background of views, lists and edit fields; 0xC0C0C0 at start.
win::COLORREF& DialogBackColor();
win::COLORREF& ViewBackgroundColor();

class CMyBeautyDialog : public CBeautyDialog {
public:
    CMyBeautyDialog(int templateId, QWidget* parent);
    ~CMyBeautyDialog() override;

    ui::LRESULT WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;

private:
    win::COLORREF m_savedBack;
    win::COLORREF m_savedDark;
};

/// Left and top edges in one colour, bottom and right in the other: the
/// first pen is colour A with `swap` set, else B. Nothing without a context.
void Draw3DFrame(gdi::DeviceContext* dc, int left, int top, int right, int bottom, win::COLORREF colorA,
                 win::COLORREF colorB, bool swap);

}  // namespace vistrel
