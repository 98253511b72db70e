/*
 * Draws and runs a frameless dialog's own border, caption and close button, from the skin's
 * pictures or, without them, in plain colours. The base dialog reserves non-client margins for
 * them, and its window procedure hands paint and mouse messages to the handlers here. A press on
 * the close button captures the mouse and sets a flag that the later move and release handlers go
 * by. The derived dialog adds the client's background and swaps two process-wide colours for as
 * long as it lives, so such dialogs must be destroyed in the reverse order of their creation.
 */
#include "controls/BeautyDialog.h"

#include "controls/DialogFrameSkin.h"
#include "controls/DialogSkin.h"
#include "platform/ui/SystemMetrics.h"

namespace vistrel {

namespace {

// A metric of 0 falls back to 3 pixels, so the border stays visible and the margins, painting and
// hit test agree on one width.
int FrameWidth()
{
    int f = ui::GetSystemMetrics(ui::SM_CXDLGFRAME);
    return f ? f : 3;
}

int CaptionHeight()
{
    int c = ui::GetSystemMetrics(ui::SM_CYCAPTION);
    return c ? c : 24;
}


}  // namespace

CBeautyDialog::CBeautyDialog(int templateId, QWidget* parent)
    : ui::MessageWindow<QDialog>(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_templateId(templateId)
{
    const int f = FrameWidth();
    // The caption sits below the top border, so the top margin holds both: with the fallbacks 3
    // and 24 the client starts 27 pixels down.
    SetNonClientMargins(QMargins(f, f + CaptionHeight(), f, f));
    m_captionPainter.Install(this, kBeautyCaptionRequest, false);
}

CBeautyDialog::~CBeautyDialog() { m_captionPainter.Subclass(nullptr); }

// Decides both whether the button is painted in the caption and whether a press there counts; the
// listed templates get neither.
bool CBeautyDialog::HasCloseButton() const
{
    switch (m_templateId) {
    case 1003: case 890: case 848: case 104: case 102: return false;
    default: return true;
    }
}

ui::LRESULT CBeautyDialog::WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    switch (message) {
    case kBeautyCaptionRequest:
        return OnCaptionRequest(wParam, lParam);
    case ui::WM_NCPAINT:
        OnNcPaint();
        return 0;
    case ui::WM_NCLBUTTONDOWN:
        if (OnNcLButtonDown(int(wParam), QPoint(ui::GET_X_LPARAM(lParam), ui::GET_Y_LPARAM(lParam))))
            return 0;
        break;
    case ui::WM_MOUSEMOVE:
        OnMouseMove(QPoint(ui::GET_X_LPARAM(lParam), ui::GET_Y_LPARAM(lParam)));
        return 0;
    case ui::WM_LBUTTONUP: {
        // The base handles the release first and its result is kept, because OnLButtonUp may send
        // WM_CLOSE.
        ui::LRESULT result = MessageTarget::WindowProc(message, wParam, lParam);
        OnLButtonUp();
        return result;
    }
    default:
        break;
    }
    return MessageTarget::WindowProc(message, wParam, lParam);
}

ui::LRESULT CBeautyDialog::OnCaptionRequest(ui::WPARAM active, ui::LPARAM requestWord)
{
    auto* request = reinterpret_cast<CaptionRequest*>(requestWord);
    // A null request drops the cached fonts; the next real request makes them again.
    if (!request) {
        m_captionBaseFont.reset();
        m_titleFont.reset();
        return 0;
    }
    gdi::DeviceContext& dc = *request->dc;
    const int w = request->width, h = request->height, f = FrameWidth();
    const DialogFrameSkin* skin = GetDialogFrameSkin();
    const bool pictured = skin && skin->title;
    if (pictured) {
        const SkinPicture& title = *skin->title;
        dc.SetStretchBltMode(gdi::HALFTONE);
        // One title picture serves the caption and the top border. Its last f rows and its outer f
        // columns are left out here, as OnNcPaint draws those itself: with f = 3, a picture of 100
        // x 30 gives the caption 94 x 27 pixels from column 3.
        title.StretchDraw(dc, 0, 0, w, h, f, 0, title.GetWidth() - 2 * f, title.GetHeight() - f);
    } else {
        // No frame pictures lent (a skin without them): a plain caption in
        // the skin's colours rather than an empty one.
        dc.FillSolidRect(0, 0, w, h, kDialogCaptionColor);
    }
    if (HasCloseButton() && skin && skin->close)
        skin->close->StretchDraw(dc, w - skin->close->GetWidth(), 0, skin->close->GetWidth(), skin->close->GetHeight(),
                                 0, 0, skin->close->GetWidth(), skin->close->GetHeight());
    if (!m_titleFont) {
        // The caption font of our frames, then Arial at 12 points remade
        // with its height.
        gdi::LogFont caption;
        caption.height = -13;
        caption.faceName = "Arial";
        m_captionBaseFont = gdi::MakeFont(caption);
        gdi::LogFont title;
        title.height = caption.height;
        title.faceName = "Arial";
        m_titleFont = gdi::MakeFont(title);
    }
    dc.SelectFont(*m_titleFont);
    // Dark on the title picture, light on the plain caption.
    dc.SetTextColor(pictured ? 0x000000 : kDialogTextColor);
    dc.SetBkMode(gdi::TRANSPARENT);
    // The text stops 25 pixels short of the right end to leave room for the close button, and a
    // longer title ends in an ellipsis. DT_NOPREFIX shows an ampersand as it is.
    dc.DrawText(windowTitle().toStdString(), win::RECT { 5, 0, w - 25, h },
                gdi::DT_LEFT | gdi::DT_VCENTER | gdi::DT_SINGLELINE | gdi::DT_END_ELLIPSIS | gdi::DT_NOPREFIX);
    return 1;
}

// Draws the border and the caption's two end pieces; the middle of the caption is left to
// OnCaptionRequest. One missing border picture is enough to make the whole frame plain, so the two
// styles don't mix within the border.
void CBeautyDialog::OnNcPaint()
{
    const DialogFrameSkin* skin = GetDialogFrameSkin();
    if (!skin || !skin->title || !skin->left || !skin->right || !skin->bottom) {
        PaintPlainFrame();
        return;
    }
    auto dc = GetDC();
    dc->SetStretchBltMode(gdi::HALFTONE);
    const int f = FrameWidth(), c = CaptionHeight(), W = width(), H = height();
    const SkinPicture& title = *skin->title;
    const int tw = title.GetWidth(), th = title.GetHeight();
    title.StretchDraw(*dc, 0, 0, W, f, 0, th - f, tw, f);
    title.StretchDraw(*dc, 0, f, f, c, 0, 0, f, th - f);
    title.StretchDraw(*dc, W - f, f, f, c, tw - f, 0, f, th - f);
    skin->left->StretchDraw(*dc, 0, f + c, f, H - f - c, 0, 0, skin->left->GetWidth(), skin->left->GetHeight());
    // The right border's source: from column (left width - F), as large as
    // the left picture; with borders F wide that is the whole picture.
    skin->right->StretchDraw(*dc, W - f, f + c, f, H - f - c, skin->left->GetWidth() - f, 0, skin->left->GetWidth(),
                             skin->left->GetHeight());
    // Drawn last, one pixel over each side border: with W = 200 and f = 3 it covers columns 2 to
    // 197, while the sides hold 0 to 2 and 197 to 199.
    skin->bottom->StretchDraw(*dc, f - 1, H - f, W - 2 * f + 2, f, 0, 0, skin->bottom->GetWidth(),
                              skin->bottom->GetHeight());
}

void CBeautyDialog::PaintPlainFrame()
{
    auto dc = GetDC();
    const QMargins frame = NonClientMargins();
    const int W = width(), H = height();
    dc->FillSolidRect(0, 0, W, frame.top(), kDialogCaptionColor);
    dc->FillSolidRect(0, 0, frame.left(), H, kDialogCaptionColor);
    dc->FillSolidRect(W - frame.right(), 0, frame.right(), H, kDialogCaptionColor);
    dc->FillSolidRect(0, H - frame.bottom(), W, frame.bottom(), kDialogCaptionColor);
    Draw3DFrame(dc.get(), 0, 0, W - 1, H - 1, kDialogLineColor, kDialogLineColor, false);
}

// Moves the controls from client to window coordinates, then enlarges the dialog to fit them. Each
// call shifts them by the client's origin again, so one call per layout is the rule.
void CBeautyDialog::PlaceControlsInClient()
{
    const QPoint origin = ClientToWindow(QPoint(0, 0));
    QRect controls;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Child windows of their own are placed on the screen, not in this dialog.
        if (child->isWindow())
            continue;
        controls |= child->geometry();
        child->move(child->pos() + origin);
    }
    if (controls.isEmpty())
        return;
    // The client keeps the margin the controls leave at its top left on its
    // right and bottom too.
    const QMargins frame = NonClientMargins();
    // The rectangle was gathered before the move, so it is still relative to the client.
    // QRect::right() is the last column inside, hence the + 1: controls from 10 to 209 with
    // borders of 3 need 210 + 10 + 3 + 3 = 226 pixels.
    const QSize needed(controls.right() + 1 + controls.left() + frame.left() + frame.right(),
                       controls.bottom() + 1 + controls.top() + frame.top() + frame.bottom());
    // Grows the dialog where needed but never shrinks it.
    resize(size().expandedTo(needed));
}

// Tests in screen coordinates against the size of the face passed in; a null face is never hit.
bool CBeautyDialog::InCloseButton(QPoint screen, const SkinPicture* face) const
{
    if (!face)
        return false;
    const int f = FrameWidth();
    win::RECT r = GetWindowRect();
    // Both ends inclusive.
    return screen.x() >= r.right - f - face->GetWidth() && screen.x() <= r.right - f && screen.y() >= r.top + f
        && screen.y() <= r.top + f + face->GetHeight();
}

void CBeautyDialog::DrawCloseFace(const SkinPicture* face)
{
    if (!face)
        return;
    auto dc = GetDC();
    face->Draw(*dc, width() - FrameWidth() - face->GetWidth(), FrameWidth());
}

bool CBeautyDialog::OnNcLButtonDown(int hitTest, QPoint screen)
{
    const DialogFrameSkin* skin = GetDialogFrameSkin();
    if (!HasCloseButton() || !skin || !InCloseButton(screen, skin->closePressed.get()))
        return false;
    DrawCloseFace(skin->closePressed.get());
    // With the mouse captured, moves and the release reach this dialog even when the pointer has
    // left it.
    SetCapture();
    m_closePressed = 1;
    return true;
}

void CBeautyDialog::OnMouseMove(QPoint client)
{
    if (!m_closePressed)
        return;
    const DialogFrameSkin* skin = GetDialogFrameSkin();
    win::RECT r = GetWindowRect();
    // Client coordinates are negative over the caption. With a client origin 27 pixels down, y =
    // -20 becomes row 7 of the window, and the window's top then makes it a screen position.
    QPoint screen = QPoint(r.left, r.top) + ClientToWindow(client);
    if (skin && InCloseButton(screen, skin->close.get()))
        return;
    // Leaving the button lets it go; coming back does not press it again.
    ReleaseCapture();
    DrawCloseFace(skin ? skin->close.get() : nullptr);
    m_closePressed = 0;
}

// No position test is needed, since OnMouseMove clears the flag once the pointer leaves the
// button.
void CBeautyDialog::OnLButtonUp()
{
    if (!m_closePressed)
        return;
    ReleaseCapture();
    // Capture and flag are cleared before WM_CLOSE goes out, so its handlers find no press
    // pending.
    m_closePressed = 0;
    sendMessage(ui::WM_CLOSE);
}

// One value for the whole process, returned by reference so that callers can replace it.
win::COLORREF& DialogBackColor()
{
    static win::COLORREF color = 0xC0C0C0;
    return color;
}

win::COLORREF& ViewBackgroundColor()
{
    static win::COLORREF color = 0xC0C0C0;
    return color;
}

// The initializers save both colours before the body overwrites them; the destructor puts them
// back.
CMyBeautyDialog::CMyBeautyDialog(int templateId, QWidget* parent)
    : CBeautyDialog(templateId, parent)
    , m_savedBack(DialogBackColor())
    , m_savedDark(ViewBackgroundColor())
{
    // The skin's panel colour for the client, its window colour for edit
    // fields, lists and views; light text on both.
    DialogBackColor() = kDialogPanelColor;
    ViewBackgroundColor() = kDialogViewColor;
    ApplyDialogSkin(*this);
}

CMyBeautyDialog::~CMyBeautyDialog()
{
    DialogBackColor() = m_savedBack;
    ViewBackgroundColor() = m_savedDark;
}

ui::LRESULT CMyBeautyDialog::WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    if (message == ui::WM_ERASEBKGND) {
        std::unique_ptr<gdi::DeviceContext> own;
        auto* dc = reinterpret_cast<gdi::DeviceContext*>(wParam);
        // Without a context in wParam the dialog gets its own, which `own` keeps alive until the
        // fill is done.
        if (!dc)
            dc = (own = GetDC()).get();
        win::RECT client = GetClientRect();
        QPoint origin = ClientToWindow(QPoint(0, 0));
        // The context is addressed in window coordinates, so the fill starts at the client's
        // origin and leaves the frame untouched.
        dc->FillSolidRect(origin.x(), origin.y(), client.right, client.bottom, DialogBackColor());
        return 1;
    }
    return CBeautyDialog::WindowProc(message, wParam, lParam);
}

// Draws the left and top edges in one colour and the bottom and right in the other; `swap`
// exchanges them. Both corners given lie on the frame, so callers pass width - 1 and height - 1.
void Draw3DFrame(gdi::DeviceContext* dc, int l, int t, int r, int b, win::COLORREF a, win::COLORREF bColor, bool swap)
{
    if (!dc)
        return;
    win::COLORREF first = swap ? a : bColor;
    win::COLORREF second = swap ? bColor : a;
    dc->SelectPen(gdi::Pen { gdi::PS_SOLID, 1, first });
    dc->MoveTo(l, b);
    dc->LineTo(l, t);
    dc->LineTo(r, t);
    dc->SelectPen(gdi::Pen { gdi::PS_SOLID, 1, second });
    dc->MoveTo(l, b);
    dc->LineTo(r, b);
    // A GDI line leaves out its end point, so it runs to t - 1 to colour the corner at (r, t).
    dc->LineTo(r, t - 1);
}

}  // namespace vistrel
