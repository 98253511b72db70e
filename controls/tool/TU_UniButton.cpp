/*
 * Turns mouse, key and timer messages into a few state flags and paints a picture button from
 * them. WindowProc hands each message to a handler, which changes the flags, repaints at once
 * through RepaintNow and tells the parent through Post. Hovering, a left press and a right press
 * all use the one mouse capture, so the order in which they take and release it matters. Paint
 * only reads the state, and it leaves keyed buttons to PaintKeyed. Setup loads the pictures and
 * fixes the options the handlers test.
 */
#include "controls/tool/TU_UniButton.h"

#include "controls/tool/DialogItem.h"
#include "controls/tool/SpacePlayback.h"
#include "controls/tool/ToolPictures.h"
#include "engine/core/Messages.h"
#include "engine/services/ShellService.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/ui/VirtualKeys.h"

#include <QPainter>

#include <fstream>

namespace vistrel {

using namespace ui;

namespace {

constexpr win::COLORREF kLightGrey = 0xC0C0C0;
constexpr win::COLORREF kDisabledCaption = 0x646464;

std::shared_ptr<const QImage> Optional(const std::string& name)
{
    return name.empty() ? nullptr : LoadToolPicture(name);
}

// Works on its own copy: the non-const scanLine detaches the pixels, so the shared cached picture
// stays as it was. Alpha is kept, so keyed areas remain transparent. qGray weights the channels:
// pure red 255 becomes 87.
QImage Grey(const QImage& image)
{
    QImage grey = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const int g = qGray(line[x]);
            line[x] = qRgba(g, g, g, qAlpha(line[x]));
        }
    }
    return grey;
}

// The help text with each "%s" replaced by the next list string; once the
// list has run out, that "%s" is dropped and the rest copied as it is.
std::string FormatHelp(const std::string& text, const std::vector<std::string>& list)
{
    // Only `text` is searched, so a "%s" inside a list string is not replaced. With the list
    // {"1"}, "a %s b %s c %s" gives "a 1 b  c %s": the second mark is dropped and the third is
    // copied literally.
    std::string out;
    size_t next = 0;
    size_t at = 0;
    for (;;) {
        size_t mark = text.find("%s", at);
        if (mark == std::string::npos) {
            out += text.substr(at);
            return out;
        }
        out += text.substr(at, mark - at);
        if (next >= list.size()) {
            out += text.substr(mark + 2);
            return out;
        }
        out += list[next++];
        at = mark + 2;
    }
}

}  // namespace

TU_UniButton::TU_UniButton(QWidget* parent)
    : MessageWindow<QWidget>(parent)
{
    setFocusPolicy(Qt::ClickFocus);
    gdi::LogFont font;
    font.height = 14;
    font.weight = gdi::FW_NORMAL;
    font.faceName = "Arial";
    m_font = gdi::MakeFont(font);
    m_timer.setInterval(kTUButtonRepeatMs);
    // The id is read at each tick, so the one Setup stores later is the one sent. WM_TIMER
    // compares it with m_id again.
    QObject::connect(&m_timer, &QTimer::timeout, [this] { sendMessage(WM_TIMER, WPARAM(m_id)); });
}

TU_UniButton::~TU_UniButton() = default;

void TU_UniButton::Setup(int controlId, const TU_UniButtonPictures& pictures, const std::string& caption,
                         uint32_t options, int helpItemId, int helpStringId, win::COLORREF captionColor,
                         win::COLORREF pressedCaptionColor, const std::string& previewFile,
                         const std::vector<std::string>& helpStrings, int, int captionDx, int captionDy)
{
    m_captionColor = captionColor;
    m_pressedCaptionColor = pressedCaptionColor;
    m_toggle = options & kTUButtonToggle;
    m_shadow = options & kTUButtonShadow;
    m_sizeToPicture = options & kTUButtonSizeToPicture;
    m_notifyOnPress = options & kTUButtonNotifyOnPress;
    m_keyed = options & kTUButtonKeyed;
    m_keyedBottom = options & kTUButtonKeyedBottom;
    m_keyedRight = options & kTUButtonKeyedRight;
    m_autoRepeat = options & kTUButtonAutoRepeat;
    m_passive = options & kTUButtonPassive;
    m_stretch = options & kTUButtonStretch;
    m_id = controlId;
    m_dx = captionDx;
    m_dy = captionDy;
    m_checked = false;
    m_shownPressed = false;

    m_previewPath = previewFile;
    // Tested once, here: a file that appears later is not noticed until the next Setup.
    m_previewExists = !previewFile.empty() && std::ifstream(previewFile, std::ios::binary).good();

    m_helpItem = helpItemId;
    if (helpStringId) {
        m_helpText = TableText(helpStringId);
        if ((options & kTUButtonHelpFormat) && !helpStrings.empty())
            m_helpText = FormatHelp(m_helpText, helpStrings);
    }

    m_up = LoadToolPicture(pictures.up);
    m_pressedPicture = Optional(pictures.pressed);
    // Decided by the name, not by the loading. A pressed picture that is named but cannot be
    // loaded does not bring back the sunken look; only the grey face and the caption are drawn
    // then.
    m_singlePicture = pictures.pressed.empty();
    m_disabled = Optional(pictures.disabled);
    m_hover = Optional(pictures.hover);
    m_hoverLoaded = m_hover != nullptr;

    if (!caption.empty()) {
        m_caption = QString::fromStdString(caption);
        m_hasCaption = true;
    } else if (options & kTUButtonWindowText) {
        m_caption = windowTitle();
        m_hasCaption = true;
    } else {
        m_hasCaption = false;
    }
    RepaintNow();
}

void TU_UniButton::SetCheck(bool state)
{
    if (!m_toggle)
        return;
    // Both flags move together, because a release outside the button restores the look from
    // m_checked. The parent is not notified of a change made here.
    m_checked = m_shownPressed = state;
    RepaintNow();
}

int TU_UniButton::GetCheck() const { return m_toggle ? (m_checked ? 1 : 0) : -1; }

// If the up picture could not be loaded, the whole client area takes the clicks even with
// kTUButtonSizeToPicture.
win::RECT TU_UniButton::HitRect() const
{
    if (m_sizeToPicture && m_up)
        return { 0, 0, m_up->width(), m_up->height() };
    return GetClientRect();
}

bool TU_UniButton::InHit(int x, int y) const
{
    const win::RECT r = HitRect();
    // The right and bottom edges are outside: a picture 75 wide takes x from 0 to 74. The point
    // (-1, -1) is outside too, which LeaveHover and the Leave event rely on.
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

void TU_UniButton::Post(int code)
{
    // The cast to QWidget* fixes which base pointer travels in lParam, so the receiver can cast it
    // back. A parent that is no MessageTarget gets no notification.
    if (auto* parent = dynamic_cast<MessageTarget*>(parentWidget()))
        parent->postMessage(WM_COMMAND, MAKEWPARAM(m_id, code), LPARAM(static_cast<QWidget*>(this)));
}

void TU_UniButton::RepaintNow()
{
    // repaint() paints before it returns, so the new look is on the screen before a handler goes
    // on to post its notification.
    Invalidate();
    repaint();
}

void TU_UniButton::ShowHelpText(bool inside)
{
    if (m_helpItem)
        SetDialogItemText(parentWidget(), m_helpItem, inside ? m_helpText : std::string());
}

// The hover handling with the pointer outside: the state any press or key
// starts from.
void TU_UniButton::LeaveHover() { OnMouseMove(-1, -1); }

void TU_UniButton::OnButtonDown(int x, int y)
{
    if (!InHit(x, y))
        return;
    // Must come before the next two steps: leaving the hover state releases the capture, which
    // would undo SetCapture, and OnMouseMove returns early once m_pressed is set.
    LeaveHover();
    SetCapture();
    m_pressed = true;
    if (!m_passive)
        m_shownPressed = true;
    RepaintNow();
    if (m_notifyOnPress)
        Post(TU_BN_CLICKED);
    if (m_autoRepeat) {
        // Ticks one to four only count. The fifth, 5 * 180 = 900 ms after the press, posts the
        // first repeated click, and each later tick posts another.
        m_ticks = 0;
        m_timer.start();
    }
}

void TU_UniButton::OnButtonUp(int x, int y)
{
    const bool inside = InHit(x, y);
    // A release without a press that began here changes nothing but the help text.
    if (m_pressed) {
        m_timer.stop();
        ReleaseCapture();
        m_pressed = false;
        if (m_toggle) {
            // A toggle flips only when released inside. Released outside, or passive, it keeps
            // m_checked, and the next line returns the look to it. A passive toggle released
            // inside still notifies the parent, which can then set the state with SetCheck.
            if (inside && !m_passive)
                m_checked = !m_checked;
            m_shownPressed = m_checked;
        } else {
            m_shownPressed = false;
        }
        RepaintNow();
        // With kTUButtonNotifyOnPress the click has already gone out on the press, so it is not
        // sent twice.
        if (!m_notifyOnPress && inside)
            Post(TU_BN_CLICKED);
        m_ticks = 0;
    }
    const win::RECT r = GetClientRect();
    ShowHelpText(x >= r.left && x < r.right && y >= r.top && y < r.bottom);
}

void TU_UniButton::OnMouseMove(int x, int y)
{
    // Shown first and cleared at the end if the pointer turns out to be outside. While the button
    // is held the function returns in between, so the text stays even when the pointer is dragged
    // off.
    if (m_helpItem)
        ShowHelpText(true);
    if (m_pressed)
        return;
    if (InHit(x, y) && m_enabled) {
        // m_previewPlaying limits this to one call on entering; the same call with the same path
        // follows once on leaving.
        if (m_previewExists && !m_previewPlaying) {
            Shell().PreviewFile(m_previewPath);
            m_previewPlaying = true;
        }
        if (m_hoverLoaded && !m_hoverShown) {
            m_hoverShown = true;
            RepaintNow();
        }
        // The capture brings in moves outside the button as well, which is how the end of the
        // hover is noticed. With neither a preview nor a hover picture it is not needed.
        if ((m_previewPlaying || m_hoverShown) && !HasCapture())
            SetCapture();
        return;
    }
    ReleaseCapture();
    if (m_previewPlaying) {
        Shell().PreviewFile(m_previewPath);
        m_previewPlaying = false;
    }
    if (m_hoverShown) {
        m_hoverShown = false;
        RepaintNow();
    }
    ShowHelpText(false);
}

bool TU_UniButton::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::Leave:
        // Without a held button the window system tells of leaving only so.
        if (!m_pressed && !m_rightPressed)
            OnMouseMove(-1, -1);
        break;
    case QEvent::EnabledChange:
        // Keeps m_enabled, which hovering and painting test, in step with Qt's own enabled state.
        sendMessage(WM_ENABLE, isEnabled() ? 1 : 0);
        break;
    default:
        break;
    }
    return MessageWindow<QWidget>::event(e);
}

LRESULT TU_UniButton::WindowProc(win::UINT message, WPARAM wParam, LPARAM lParam)
{
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    switch (message) {
    case WM_ERASEBKGND:
        // Reports the background as erased; Paint fills its whole rectangle itself.
        return 1;
    case WM_PAINT:
        if (auto* dc = reinterpret_cast<gdi::DeviceContext*>(wParam))
            Paint(*dc);
        return 0;
    case WM_LBUTTONDOWN:
        OnButtonDown(x, y);
        return 0;
    case WM_LBUTTONUP:
        OnButtonUp(x, y);
        return 0;
    case WM_LBUTTONDBLCLK:
        // The second press of a double click arrives as this message instead of WM_LBUTTONDOWN, so
        // the pressed state is set here for the release to end. That release acts as usual: it can
        // flip a toggle and post a click after the double click code.
        if (InHit(x, y)) {
            SetCapture();
            m_pressed = true;
            m_shownPressed = true;
            RepaintNow();
            Post(TU_BN_DOUBLECLICKED);
        }
        return 0;
    case WM_RBUTTONDOWN:
        LeaveHover();
        if (InHit(x, y)) {
            SetCapture();
            m_rightPressed = true;
        }
        return 0;
    case WM_RBUTTONUP: {
        if (m_rightPressed) {
            ReleaseCapture();
            m_rightPressed = false;
            if (InHit(x, y))
                Post(TU_BN_RIGHTCLICKED);
        }
        const win::RECT r = GetClientRect();
        ShowHelpText(x >= r.left && x < r.right && y >= r.top && y < r.bottom);
        return 0;
    }
    case WM_MOUSEMOVE:
        OnMouseMove(x, y);
        return 0;
    case WM_TIMER:
        if (int(wParam) == m_id && ++m_ticks > 4)
            Post(TU_BN_CLICKED);
        return 0;
    case WM_KEYDOWN:
        if (wParam == WPARAM(VK_SPACE)) {
            // Bit 30 of lParam is set when the key was already down, so only the first press ends
            // the hover, not the keyboard's repeats.
            if (!(lParam & (LPARAM(1) << 30)))
                LeaveHover();
            HandleSpacePlayback(wParam, lParam);
            return 0;
        }
        return MessageWindow<QWidget>::WindowProc(message, wParam, lParam);
    case TU_BM_SETCHECK:
        // Refused while the mouse holds the button, since the release decides the state then.
        // Values other than 0 and 1 are ignored.
        if ((wParam == 0 || wParam == 1) && !m_pressed)
            SetCheck(wParam == 1);
        return 0;
    case TU_BM_GETCHECK:
        return m_checked ? 1 : 0;
    case WM_SETTEXT:
        m_caption = lParam ? QString::fromUtf8(reinterpret_cast<const char*>(lParam)) : QString();
        RepaintNow();
        return 1;
    case WM_ENABLE:
        m_enabled = wParam != 0;
        RepaintNow();
        return 0;
    default:
        return MessageWindow<QWidget>::WindowProc(message, wParam, lParam);
    }
}

void TU_UniButton::PaintKeyed(gdi::DeviceContext& dc)
{
    // What lies behind the button shows around the keyed picture.
    const QImage behind = GrabParentBackground(*this);
    // This fill remains visible when there is no parent, as the grabbed background is then null
    // and draws nothing.
    dc.FillSolidRect(GetClientRect(), gdi::ToColorRef(palette().color(QPalette::Window)));
    DrawToolPicture(dc, &behind, behind.rect(), behind.rect(), false);
    if (!m_enabled || !m_up)
        return;
    const win::RECT c = GetClientRect();
    const int w = m_up->width();
    const int h = m_up->height();
    // The place comes from the up picture's size: 30 wide in a client area of 100, it starts at 70
    // on the right. Pressed and hover pictures start at the same corner whatever their own size.
    const int left = m_keyedRight ? c.right - w : c.left;
    const int top = m_keyedBottom ? c.bottom - h : c.top;
    const QImage* picture = m_up.get();
    if (m_shownPressed && m_pressedPicture)
        picture = m_pressedPicture.get();
    else if (m_hoverShown && m_hover)
        picture = m_hover.get();
    DrawToolPicture(dc, picture, QRect(left, top, picture->width(), picture->height()), picture->rect(), false);
}

void TU_UniButton::DrawCaption(gdi::DeviceContext& dc, int x, int y, win::COLORREF color, bool shadow)
{
    const std::string text = m_caption.toStdString();
    if (shadow) {
        dc.SetTextColor(0xFFFFFF);
        dc.TextOut(x + 1, y + 1, text);
    }
    dc.SetTextColor(color);
    dc.TextOut(x, y, text);
}

void TU_UniButton::Paint(gdi::DeviceContext& dc)
{
    if (m_keyed) {
        PaintKeyed(dc);
        return;
    }
    const win::RECT r = m_sizeToPicture && m_up ? HitRect() : GetClientRect();
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return;
    const QRect area(r.left, r.top, w, h);
    auto draw = [&](const QImage* picture, int x, int y) {
        if (!picture)
            return;
        if (m_stretch)
            DrawToolPicture(dc, picture, area, picture->rect(), true);
        else
            DrawToolPicture(dc, picture, QRect(x, y, picture->width(), picture->height()), picture->rect(), false);
    };
    dc.FillSolidRect(r, kLightGrey);
    dc.SetBkMode(gdi::TRANSPARENT);
    // The font must be selected before the caption is measured, or the centring would use another
    // font's extent.
    dc.SelectFont(m_font);
    const win::SIZE size = m_hasCaption ? dc.GetTextExtent(m_caption.toStdString()) : win::SIZE {};
    if (m_enabled && m_shownPressed) {
        if (m_singlePicture) {
            if (m_up)
                DrawToolPicture(dc, m_up.get(), QRect(1, 1, m_up->width(), m_up->height()), m_up->rect(), false);
            // A sunken edge around the face.
            const win::COLORREF edges[4] = { 0x808080, 0x404040, 0xFFFFFF, 0xC0C0C0 };
            // The first round draws the outer ring, 0x808080 at the top and left and 0xFFFFFF at
            // the bottom and right; the second draws the inner one a pixel further in with the
            // other two colours. Bottom and right come last and so own the shared corners.
            for (int i = 0; i < 2; ++i) {
                dc.FillSolidRect(r.left + i, r.top + i, w - 2 * i, 1, edges[i]);
                dc.FillSolidRect(r.left + i, r.top + i, 1, h - 2 * i, edges[i]);
                dc.FillSolidRect(r.left + i, r.bottom - 1 - i, w - 2 * i, 1, edges[2 + i]);
                dc.FillSolidRect(r.right - 1 - i, r.top + i, 1, h - 2 * i, edges[2 + i]);
            }
        } else {
            draw(m_pressedPicture.get(), 0, 0);
        }
        if (m_hasCaption)
            DrawCaption(dc, r.left + w / 2 - size.cx / 2 + 1 + m_dx, r.top + h / 2 - size.cy / 2, m_pressedCaptionColor,
                        m_shadow);
    } else if (m_enabled) {
        draw(m_hoverShown && m_hover ? m_hover.get() : m_up.get(), 0, 0);
        // In an area of 75 by 18, with a text of 30 by 14 and no offsets, the caption starts at
        // (22, 1) here, at (23, 2) when pressed and at (24, 2) when disabled.
        if (m_hasCaption)
            DrawCaption(dc, r.left + w / 2 - size.cx / 2 + m_dx, r.top + h / 2 - size.cy / 2 - 1 + m_dy, m_captionColor,
                        m_shadow);
    } else {
        if (m_disabled) {
            draw(m_disabled.get(), 0, 0);
        } else if (m_up) {
            const QImage grey = Grey(*m_up);
            DrawToolPicture(dc, &grey, QRect(0, 0, grey.width(), grey.height()), grey.rect(), false);
        }
        if (m_hasCaption)
            DrawCaption(dc, r.left + w / 2 - size.cx / 2 + 2 + m_dx, r.top + h / 2 - size.cy / 2 + m_dy, kDisabledCaption,
                        false);
    }
}

}  // namespace vistrel
