// The caption and borders of an explorer frame in the free layout: painted
// from the main window's frame pictures (the ones skinned dialogs use), the
// window title on the caption, and a close button at the caption's right end
// that hides the frame and clears the file manager's bit of the window
// layout. A press elsewhere on the caption drags the window.

#include "controls/DialogFrameSkin.h"
#include "explorer/frame/ExplorerHost.h"
#include "explorer/frame/InputFrameWnd.h"
#include "explorer/frame/ResourceDisplay.h"
#include "platform/ui/SystemMetrics.h"

namespace vistrel {

namespace {

    // Margins, painting and the hit test of the close button all take the border width from here,
    // so they agree; a metric of 0 becomes 3 pixels.
    int DialogFrame()
    {
        int const f = ui::GetSystemMetrics(ui::SM_CXDLGFRAME);
        return f ? f : 3;
    }

    int CaptionHeight()
    {
        int const c = ui::GetSystemMetrics(ui::SM_CYCAPTION);
        return c ? c : 24;
    }

} // namespace

// Switches the frame between a captioned top-level window and a plain child widget, following the
// host's layout word. It can be called again in the same layout, since the painter is installed
// only when it is not hooked yet. Without a host the frame is treated as docked.
void CInputFrameWnd::UpdateInputFrameStyle()
{
    ExplorerHost* host = GetExplorerHost();
    bool const free = host && host->WindowLayout() != kStandardWindowLayout;
    // Qt hides a widget when its window flags change, so the visibility is read first and restored
    // at the end.
    bool const visible = isVisible();
    if (free) {
        if (!m_captionPainter.IsHooked())
            m_captionPainter.Install(this, kFrameCaptionRequest);
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        int const f = DialogFrame();
        // The caption lies below the top border: a border of 3 and a caption of 24 give margins of
        // 3 left, 27 top, 3 right and 3 bottom.
        SetNonClientMargins(QMargins(f, f + CaptionHeight(), f, f));
    } else {
        m_captionPainter.Subclass(nullptr);
        // A press still held on the close button is dropped with its capture, so a later button
        // release cannot hide the docked frame.
        m_closePressed = false;
        ReleaseCapture();
        setWindowFlags(Qt::Widget);
        SetNonClientMargins(QMargins());
    }
    if (m_paneHost)
        m_paneHost->setGeometry(ClientRect());
    LayoutControls();
    if (visible)
        show();
    raise();
    update();
}

// With a border of 3 and a caption of 24, a 400 by 300 frame leaves 394 by 270 at (3, 27).
QRect CInputFrameWnd::FrameArea() const { return rect().marginsRemoved(NonClientMargins()); }

ui::LRESULT CInputFrameWnd::WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    if (OnScrollBarMessage(message, wParam))
        return 0;
    switch (message) {
    case kFrameCaptionRequest:
        return OnCaptionRequest(lParam);
    case ui::WM_NCPAINT:
        // Only the free layout has borders to paint.
        if (HasOwnCaption())
            OnNcPaint();
        return 0;
    case ui::WM_NCLBUTTONDOWN:
        // A press outside the close button is not consumed and goes on to the base class.
        if (HasOwnCaption() && OnNcLButtonDown(QPoint(ui::GET_X_LPARAM(lParam), ui::GET_Y_LPARAM(lParam))))
            return 0;
        break;
    case ui::WM_MOUSEMOVE:
        // Moves end here whether or not the close button is pressed; a button release, by
        // contrast, is passed on unless it ends such a press.
        OnCaptionMouseMove(QPoint(ui::GET_X_LPARAM(lParam), ui::GET_Y_LPARAM(lParam)));
        return 0;
    case ui::WM_LBUTTONUP:
        if (OnCaptionLButtonUp())
            return 0;
        break;
    default:
        break;
    }
    return MessageTarget::WindowProc(message, wParam, lParam);
}

// Paints the caption in its own coordinates, with (0, 0) inside the borders. A null request draws
// nothing and drops the cached font, which the next real request makes again.
ui::LRESULT CInputFrameWnd::OnCaptionRequest(ui::LPARAM requestWord)
{
    auto* request = reinterpret_cast<CaptionRequest*>(requestWord);
    if (!request) {
        m_captionFont.reset();
        return 0;
    }
    gdi::DeviceContext& dc = *request->dc;
    int const w = request->width, h = request->height, f = DialogFrame();
    const DialogFrameSkin* skin = GetDialogFrameSkin();
    if (skin && skin->title) {
        const SkinPicture& title = *skin->title;
        int const previous = dc.SetStretchBltMode(gdi::HALFTONE);
        // Leaves out the title picture's outer columns and bottom rows, which OnNcPaint uses for
        // the borders. With a border of 3, a 200 by 30 picture gives its 194 by 27 middle part.
        title.StretchDraw(dc, 0, 0, w, h, f, 0, title.GetWidth() - 2 * f, title.GetHeight() - f);
        dc.SetStretchBltMode(previous);
    }
    if (skin && skin->close)
        skin->close->Draw(dc, w - skin->close->GetWidth(), 0);
    if (!m_captionFont) {
        // Arial at 12 points, as high as the caption font of our frames.
        gdi::LogFont font;
        font.height = -13;
        font.faceName = "Arial";
        m_captionFont = gdi::MakeFont(font);
    }
    dc.SelectFont(*m_captionFont);
    dc.SetTextColor(0x000000);
    dc.SetBkMode(gdi::TRANSPARENT);
    // The text stops 25 pixels before the right end, and a longer title is cut with an ellipsis;
    // ampersands in it are shown as they are.
    dc.DrawText(windowTitle().toStdString(), win::RECT { 5, 0, w - 25, h },
        gdi::DT_LEFT | gdi::DT_VCENTER | gdi::DT_SINGLELINE | gdi::DT_END_ELLIPSIS | gdi::DT_NOPREFIX);
    return 1;
}

// Paints the borders around the caption and client area in window coordinates. It needs the title,
// left, right and bottom pictures together and paints nothing if one is absent.
void CInputFrameWnd::OnNcPaint()
{
    const DialogFrameSkin* skin = GetDialogFrameSkin();
    if (!skin || !skin->title || !skin->left || !skin->right || !skin->bottom)
        return;
    auto dc = GetDC();
    int const previous = dc->SetStretchBltMode(gdi::HALFTONE);
    int const f = DialogFrame(), c = CaptionHeight(), W = width(), H = height();
    const SkinPicture& title = *skin->title;
    int const tw = title.GetWidth(), th = title.GetHeight();
    auto whole = [&](const SkinPicture& picture, int x, int y, int width, int height) {
        picture.StretchDraw(*dc, x, y, width, height, 0, 0, picture.GetWidth(), picture.GetHeight());
    };
    // The title picture's bottom rows become the top border, and its outer columns the borders
    // beside the caption.
    title.StretchDraw(*dc, 0, 0, W, f, 0, th - f, tw, f);
    title.StretchDraw(*dc, 0, f, f, c, 0, 0, f, th - f);
    title.StretchDraw(*dc, W - f, f, f, c, tw - f, 0, f, th - f);
    whole(*skin->left, 0, f + c, f, H - f - c);
    whole(*skin->right, W - f, f + c, f, H - f - c);
    // Drawn last and one pixel wider at each end, so it overlaps the side pictures: 400 wide with
    // a border of 3, it covers x 2 to 397.
    whole(*skin->bottom, f - 1, H - f, W - 2 * f + 2, f);
    dc->SetStretchBltMode(previous);
}

// Tests the place where DrawCloseFace puts the button, in screen coordinates with both edges
// included. For a window with right 500 and top 50, a border of 3 and an 18 by 18 picture, that is
// x 479 to 497 and y 53 to 71.
bool CInputFrameWnd::InCloseButton(QPoint screen) const
{
    const DialogFrameSkin* skin = GetDialogFrameSkin();
    if (!skin || !skin->close)
        return false;
    int const f = DialogFrame();
    win::RECT const r = GetWindowRect();
    return screen.x() >= r.right - f - skin->close->GetWidth() && screen.x() <= r.right - f
        && screen.y() >= r.top + f && screen.y() <= r.top + f + skin->close->GetHeight();
}

void CInputFrameWnd::DrawCloseFace(const SkinPicture* face)
{
    if (!face)
        return;
    auto dc = GetDC();
    face->Draw(*dc, width() - DialogFrame() - face->GetWidth(), DialogFrame());
}

bool CInputFrameWnd::OnNcLButtonDown(QPoint screen)
{
    const DialogFrameSkin* skin = GetDialogFrameSkin();
    if (!skin || !InCloseButton(screen))
        return false;
    DrawCloseFace(skin->closePressed.get());
    // The capture keeps moves and the button release coming here when the mouse leaves the window.
    SetCapture();
    m_closePressed = true;
    return true;
}

void CInputFrameWnd::OnCaptionMouseMove(QPoint client)
{
    if (!m_closePressed)
        return;
    win::RECT const r = GetWindowRect();
    // The client point is turned into a window point and then moved by the window's corner,
    // because InCloseButton expects screen coordinates.
    if (InCloseButton(QPoint(r.left, r.top) + ClientToWindow(client)))
        return;
    // Leaving the button lets it go; coming back does not press it again.
    ReleaseCapture();
    const DialogFrameSkin* skin = GetDialogFrameSkin();
    DrawCloseFace(skin ? skin->close.get() : nullptr);
    m_closePressed = false;
}

// The position needs no second test: a move off the button has already cleared the flag, so a
// release then closes nothing.
bool CInputFrameWnd::OnCaptionLButtonUp()
{
    if (!m_closePressed)
        return false;
    ReleaseCapture();
    m_closePressed = false;
    hide();
    if (ExplorerHost* host = GetExplorerHost())
        host->SetWindowLayout(host->WindowLayout() & ~kFileManagerVisibleBit);
    return true;
}

void UpdateInputFrameStyle(int index)
{
    if (CInputFrameWnd* frame = GetInputFrame(index))
        frame->UpdateInputFrameStyle();
}

} // namespace vistrel
