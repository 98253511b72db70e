/*
 * Draws a button from skin pictures and reports its use to the parent window as WM_COMMAND
 * messages. `WindowProc` hands mouse and timer messages to the handlers, while `event` keeps the
 * last pointer position and the enabled state that those handlers and the drawing read. The
 * handlers change a few shared flags (tracking, pressed look, checked, hovering), and painting
 * works from these flags alone. A press and mere hovering both take the mouse capture, and losing
 * it resets tracking and hovering. In the mouse handlers the state is settled and repainted before
 * the parent is told, so its handler sees the new state.
 */
#include "controls/QV_UniButton.h"

#include "controls/SkinFiles.h"

#include <QApplication>
#include <QMouseEvent>

namespace vistrel {

using namespace ui;

namespace {

// Counted in QString characters; `Create` and `SetCaption` both cut to it.
constexpr int kMaxCaption = 63;

QFont CaptionFont(int height)
{
    gdi::LogFont font;
    font.height = height;
    font.weight = gdi::FW_NORMAL;
    font.faceName = "Arial";
    return gdi::MakeFont(font);
}

// A one-pixel memory context is enough, since nothing is drawn: it only carries the font for
// measuring. The text is converted as in `DrawCaption`, so the measured and the drawn widths
// belong to the same string.
int TextWidth(const QFont& font, const QString& text)
{
    gdi::MemoryDC dc(1, 1);
    dc.SelectFont(font);
    return dc.GetTextExtent(text.toStdString()).cx;
}

// The two-pixel sunken edge around `r`: dark above and left, light below
// and right.
void DrawSunkenEdge(gdi::DeviceContext& dc, const win::RECT& r)
{
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    // Two one-pixel rings need two pixels on each side, so anything under four pixels gets no
    // edge.
    if (w < 4 || h < 4)
        return;
    // Draws one ring, `inset` pixels inside the rectangle. The light lines come last and so own
    // the shared top-right and bottom-left corners.
    auto frame = [&](int inset, win::COLORREF topLeft, win::COLORREF bottomRight) {
        dc.FillSolidRect(r.left + inset, r.top + inset, w - 2 * inset, 1, topLeft);
        dc.FillSolidRect(r.left + inset, r.top + inset, 1, h - 2 * inset, topLeft);
        dc.FillSolidRect(r.left + inset, r.bottom - inset - 1, w - 2 * inset, 1, bottomRight);
        dc.FillSolidRect(r.right - inset - 1, r.top + inset, 1, h - 2 * inset, bottomRight);
    };
    frame(0, win::RGB(128, 128, 128), win::RGB(255, 255, 255));
    frame(1, win::RGB(64, 64, 64), win::RGB(192, 192, 192));
}

// Scales the whole picture to the given size; an empty picture leaves the target untouched.
void StretchWhole(gdi::DeviceContext& dc, const SkinPicture& picture, int width, int height)
{
    if (picture.IsEmpty())
        return;
    dc.SetStretchBltMode(gdi::HALFTONE);
    picture.StretchDraw(dc, 0, 0, width, height, 0, 0, picture.GetWidth(), picture.GetHeight());
}

}  // namespace

QString FitCaption(const QString& caption, int faceWidth, const std::function<int(const QString&)>& measure)
{
    // Rounded to the nearest pixel: a face 50 wide gives 47.5 + 0.5, so a limit of 48.
    const int limit = int(faceWidth * 0.95 + 0.5);
    QString text = caption;
    int width = measure(text);
    if (width <= limit)
        return text;
    // `n` is the length of the next attempt, dots included. Starting one above the caption's
    // length, "Settings" (8) first becomes "Settin..." (9), then "Setti..." (8). From 62
    // characters on the start is the caption's own length, so the first round drops three
    // characters.
    int n = int(text.size());
    if (n < 62)
        ++n;
    // The last round runs with `n` at 4 and leaves one character and the dots, even if that is
    // still too wide. Captions of one or two characters never enter the loop and come back whole.
    while (width > limit && width != 0 && n > 3) {
        text.resize(n);
        text[n - 3] = '.';
        text[n - 2] = '.';
        text[n - 1] = '.';
        --n;
        width = measure(text);
    }
    return text;
}

QV_UniButton::QV_UniButton(QWidget* parent)
    : MessageWindow<QWidget>(parent)
    , m_font(CaptionFont(14))
{
    // Qt's default coarse timer may drift by about 5 %; the precise type keeps the repeat rate
    // even.
    m_timer.setTimerType(Qt::PreciseTimer);
    // The tick takes the same route as any other message. `m_id` is read when the timer fires, so
    // an id given later by `Create` is the one used.
    QObject::connect(&m_timer, &QTimer::timeout, [this] { sendMessage(WM_TIMER, WPARAM(m_id)); });
}

QV_UniButton::~QV_UniButton() = default;

void QV_UniButton::Create(int id, const SkinPicture* normal, const SkinPicture* pressed, const QString& caption,
                          uint32_t flags, const SkinPicture*, const SkinPicture*, const SkinPicture* disabled,
                          int left, int top, int right, int bottom)
{
    m_id = id;
    m_toggle = (flags & kUniButtonToggle) != 0;
    m_autoRepeat = (flags & kUniButtonAutoRepeat) != 0;
    m_fontHeight = 14;
    m_font = CaptionFont(m_fontHeight);
    // Emptied first, so that a second `Create` with a null skin doesn't keep the earlier picture.
    // The hover picture, text colour and caption offset are left as they are.
    m_normal = SkinPicture();
    m_pressed = SkinPicture();
    m_disabled = SkinPicture();
    if (normal)
        ExtractDibRect(&m_normal, normal, left, top, right, bottom);
    // Remembered apart from the picture itself, because `DrawFace` chooses the sunken edge by this
    // flag and not by an empty `m_pressed`.
    m_noPressedPicture = pressed == nullptr;
    if (pressed)
        ExtractDibRect(&m_pressed, pressed, left, top, right, bottom);
    if (const SkinPicture* source = disabled ? disabled : normal)
        ExtractDibRect(&m_disabled, source, left, top, right, bottom);
    m_caption = caption.left(kMaxCaption);
    m_hasCaption = !m_caption.isEmpty();
    Invalidate();
}

// A null skin changes nothing, so an earlier hover picture stays in use.
void QV_UniButton::SetHoverBitmap(const SkinPicture* skin, int left, int top, int right, int bottom)
{
    if (!skin)
        return;
    m_hover = SkinPicture();
    ExtractDibRect(&m_hover, skin, left, top, right, bottom);
    m_hoverDisplay = true;
}

// Sends no notification; the parent hears only of changes made with the mouse.
void QV_UniButton::SetCheck(bool state)
{
    if (!m_toggle)
        return;
    m_pressedLook = m_checked = state;
    Invalidate();
}

// Shows the button pressed from code: no notification is sent and no repeat timer starts. A toggle
// button also becomes checked, and `Release` undoes both.
void QV_UniButton::Press()
{
    m_pressedLook = true;
    if (m_toggle)
        m_checked = true;
    RepaintNow();
}

void QV_UniButton::Release()
{
    m_pressedLook = false;
    if (m_toggle)
        m_checked = false;
    RepaintNow();
}

void QV_UniButton::SetCaption(const QString& text)
{
    m_caption = text.left(kMaxCaption);
    m_hasCaption = true;
    Invalidate();
}

win::COLORREF QV_UniButton::SetTextColor(win::COLORREF colour)
{
    win::COLORREF previous = m_textColor;
    m_textColor = colour;
    Invalidate();
    return previous;
}

// Doesn't repaint: the offset shows at the next paint.
void QV_UniButton::SetCaptionOffset(int dx, int dy)
{
    m_captionDx = dx;
    m_captionDy = dy;
}

// Like the offset, the new font shows at the next paint; `FittedCaption` measures with it at once.
int QV_UniButton::SetFontHeight(int height)
{
    int previous = m_fontHeight;
    m_fontHeight = height;
    m_font = CaptionFont(height);
    return previous;
}

QString QV_UniButton::FittedCaption() const
{
    return FitCaption(m_caption, GetClientRect().right, [this](const QString& t) { return TextWidth(m_font, t); });
}

// `repaint` draws before it returns, whereas `Invalidate` alone would leave the old face up while
// the parent handles the notification that follows.
void QV_UniButton::RepaintNow()
{
    Invalidate();
    repaint();
}

// True when the point is inside the client area (right and bottom edges excluded) and no foreign
// widget covers it there. Finding no widget at all, or the parent, also counts as being over the
// button.
bool QV_UniButton::IsOver(int x, int y) const
{
    win::RECT face = GetClientRect();
    if (x < face.left || x >= face.right || y < face.top || y >= face.bottom)
        return false;
    QWidget* under = QApplication::widgetAt(mapToGlobal(QPoint(x, y)));
    return !under || under == this || under == parentWidget();
}

void QV_UniButton::Notify(int code, bool post)
{
    // A parent that isn't a `MessageTarget` gets no notifications, and that is no error.
    auto* parent = dynamic_cast<MessageTarget*>(parentWidget());
    if (!parent)
        return;
    WPARAM w = MAKEWPARAM(m_id, code);
    LPARAM l = LPARAM(static_cast<QWidget*>(this));
    post ? parent->postMessage(WM_COMMAND, w, l) : void(parent->sendMessage(WM_COMMAND, w, l));
}

void QV_UniButton::StopRepeat() { m_timer.stop(); }

void QV_UniButton::OnButtonDown(int x, int y)
{
    if (!IsOver(x, y))
        return;
    // With the capture held, the release reaches this button even if the pointer has left it.
    SetCapture();
    m_tracking = true;
    m_pressedLook = true;
    RepaintNow();
    Notify(QVN_PRESS, false);
    // Started after the parent has handled the press, so the first repeated click comes one full
    // interval later, 160 ms by default.
    if (m_autoRepeat)
        m_timer.start(m_repeatInterval);
}

void QV_UniButton::OnButtonUp(int x, int y)
{
    if (!m_tracking)
        return;
    StopRepeat();
    // Tested while the capture is still held, and used again below for both the toggle and the
    // notifications.
    bool over = IsOver(x, y);
    // Releasing the capture clears tracking and hovering.
    ReleaseCapture();
    m_tracking = false;
    if (m_toggle && over)
        m_checked = !m_checked;
    // A toggle falls back to its checked state: dragged off and released outside, a checked button
    // looks pressed again and an unchecked one doesn't.
    m_pressedLook = m_toggle ? m_checked : false;
    RepaintNow();
    if (over) {
        // Release goes before click, and neither is sent when the button is let go outside.
        Notify(QVN_RELEASE, false);
        Notify(QVN_CLICKED, false);
    }
}

void QV_UniButton::OnMouseMove(WPARAM keys, int x, int y)
{
    bool held = (keys & MK_LBUTTON) != 0;
    if (IsOver(x, y)) {
        ShowHelp();
        // Capturing while merely hovering lets the button see the first move outside its face,
        // which ends the hover in the other branch. It also resumes tracking when a held pointer
        // is dragged back in.
        if (!HasCapture()) {
            SetCapture();
            m_tracking = true;
        }
        if (held)
            m_pressedLook = true;
        else if (m_hoverDisplay)
            m_hovering = true;
    } else {
        // Giving up the capture clears tracking through WM_CAPTURECHANGED, so a release out here
        // counts for nothing. A checked toggle keeps its pressed look.
        ReleaseCapture();
        if (held && m_pressedLook && !m_checked)
            m_pressedLook = false;
    }
    Invalidate();
}

void QV_UniButton::OnTimer(WPARAM id)
{
    QRect window(QPoint(0, 0), size());
    // Leaving the button ends the repeat for good: only a new press starts the timer again.
    if (!window.contains(m_lastPointer)) {
        StopRepeat();
        return;
    }
    // Posted, not sent, so the parent handles the click from its queue and not inside the timer's
    // callback.
    if (int(id) == m_id && m_autoRepeat)
        Notify(QVN_CLICKED, true);
}

bool QV_UniButton::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::MouseButtonDblClick:
        m_lastPointer = static_cast<QMouseEvent*>(e)->position().toPoint();
        break;
    case QEvent::Leave:
        // Without a held button the pointer leaving is the only sign of it.
        m_lastPointer = QPoint(-1, -1);
        if (HasCapture() && !(QApplication::mouseButtons() & Qt::LeftButton))
            ReleaseCapture();
        break;
    case QEvent::EnabledChange:
        m_enabled = isEnabled();
        Invalidate();
        break;
    case QEvent::FocusOut:
        StopRepeat();
        break;
    default:
        break;
    }
    return MessageWindow<QWidget>::event(e);
}

LRESULT QV_UniButton::WindowProc(win::UINT message, WPARAM wParam, LPARAM lParam)
{
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    switch (message) {
    case WM_PAINT: {
        // Here wParam carries a pointer to the device context to paint on.
        auto* paint = reinterpret_cast<gdi::DeviceContext*>(wParam);
        win::RECT client = GetClientRect();
        if (!paint || client.right <= 0 || client.bottom <= 0)
            return 0;
        // Face and caption are composed off screen and copied in one step, which avoids flicker.
        gdi::MemoryDC dc(client.right, client.bottom);
        DrawFace(dc, client, client);
        DrawCaption(dc, client, client);
        paint->BitBlt(0, 0, client.right, client.bottom, dc, 0, 0, gdi::SRCCOPY);
        return 0;
    }
    case WM_LBUTTONDOWN:
        OnButtonDown(x, y);
        return 0;
    case WM_LBUTTONUP:
        OnButtonUp(x, y);
        return 0;
    case WM_LBUTTONDBLCLK:
        // Stands in for the second press: no QVN_PRESS is sent and no repeat starts, but tracking
        // is set, so the release that follows still reports release and click.
        if (IsOver(x, y)) {
            SetCapture();
            m_tracking = true;
            m_pressedLook = true;
            RepaintNow();
            Notify(QVN_DOUBLECLICK, false);
        }
        return 0;
    case WM_RBUTTONDOWN:
        if (IsOver(x, y)) {
            SetCapture();
            m_rightTracking = true;
        }
        return 0;
    case WM_RBUTTONUP:
        // A right click counts only if the right button also went down here; the flag is separate
        // from left-button tracking.
        if (m_rightTracking) {
            ReleaseCapture();
            m_rightTracking = false;
            if (IsOver(x, y))
                Notify(QVN_RIGHTCLICK, false);
        }
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(wParam, x, y);
        return 0;
    case WM_CAPTURECHANGED:
        // The pressed look isn't touched here; `OnButtonUp` and `OnMouseMove` settle it.
        m_tracking = false;
        m_hovering = false;
        Invalidate();
        return 0;
    case WM_TIMER:
        OnTimer(wParam);
        return 0;
    case WM_KILLFOCUS:
        StopRepeat();
        return 0;
    case WM_SETTEXT:
        // The text is read as UTF-8, and a null pointer gives an empty caption.
        SetCaption(lParam ? QString::fromUtf8(reinterpret_cast<const char*>(lParam)) : QString());
        return 1;
    case BM_SETCHECK:
        if (wParam == 0 || wParam == 1)
            SetCheck(wParam == 1);
        return 0;
    case BM_GETCHECK:
        return m_checked ? 1 : 0;
    default:
        return MessageWindow<QWidget>::WindowProc(message, wParam, lParam);
    }
}

void QV_UniButton::DrawFace(gdi::DeviceContext& dc, const win::RECT& client, const win::RECT& face)
{
    // `DrawCaption` paints the disabled picture, so nothing is drawn here.
    if (!m_enabled)
        return;
    if (m_pressedLook) {
        if (m_noPressedPicture) {
            // Drawn at its own size, unlike the other pictures, which are stretched to the client
            // area.
            if (!m_normal.IsEmpty())
                m_normal.Draw(dc, 0, 0);
            DrawSunkenEdge(dc, face);
        } else {
            StretchWhole(dc, m_pressed, client.right, client.bottom);
        }
        return;
    }
    // The pressed look was dealt with above and so wins over hovering; without a hover picture the
    // normal one serves.
    StretchWhole(dc, m_hovering && !m_hover.IsEmpty() ? m_hover : m_normal, client.right, client.bottom);
}

void QV_UniButton::DrawCaption(gdi::DeviceContext& dc, const win::RECT& client, const win::RECT& face)
{
    if (!m_enabled) {
        // The picture stands alone: a disabled button shows no caption text.
        StretchWhole(dc, m_disabled, client.right, client.bottom);
        return;
    }
    if (!m_hasCaption)
        return;
    dc.SetBkMode(gdi::TRANSPARENT);
    dc.SelectFont(m_font);
    std::string text = FittedCaption().toStdString();
    win::SIZE size = dc.GetTextExtent(text);
    const int faceWidth = face.right - face.left;
    const int faceHeight = face.bottom - face.top;
    // The 1 added here is taken off again when drawing, so the text is centred in height and sits
    // one pixel left of centre. A 30 by 14 text on an 80 by 24 face gives x = 25 and y = 6 and is
    // drawn at (24, 5).
    int y = face.top + faceHeight / 2 - size.cy / 2 + 1 + m_captionDy;
    int x = face.left + faceWidth / 2 - size.cx / 2 + m_captionDx;
    dc.SetTextColor(m_textColor);
    dc.TextOut(x - 1, y - 1, text);
}

}  // namespace vistrel
