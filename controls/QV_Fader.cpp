/*
 * Implements a fader whose state is one integer position; the thumb's pixel and rectangle are
 * derived from it with the FaderGeometry functions. Create or CreateFromResources resets the
 * fields and supplies the pictures. WindowProc routes mouse, key and paint messages: a press on
 * the thumb starts a drag, a press beside it pages, and changes reach the owner through
 * NotifyChange or the drag's step messages. The owner hears of changes and of a drag's start and
 * end, while the parent widget gets key messages, the end of a drag and double clicks.
 */
#include "controls/QV_Fader.h"

#include "controls/SkinFiles.h"
#include "platform/ui/VirtualKeys.h"

#include <QKeyEvent>

#include <QPalette>

#include <algorithm>
#include <cstdlib>

namespace vistrel {

using namespace ui;

namespace {

// Pixels of this magenta in a thumb picture stay transparent when the picture is drawn
// unstretched.
constexpr win::COLORREF kKeyColour = 0xFF00FF;

// The whole picture stretched into (x, y, w, h); nothing for an empty one.
void StretchWhole(gdi::DeviceContext& dc, const SkinPicture& picture, int x, int y, int w, int h)
{
    if (!picture.IsEmpty() && w > 0 && h > 0)
        picture.StretchDraw(dc, x, y, w, h, 0, 0, picture.GetWidth(), picture.GetHeight());
}

}  // namespace

QV_Fader::QV_Fader(QWidget* parent)
    : MessageWindow<QWidget>(parent)
{
}

QV_Fader::~QV_Fader() = default;

// The range restarts at a minimum of 0 and all three pictures are dropped, so a fader can be set
// up again without leftovers. Thumb size and page step keep their values until the caller sets
// them.
void QV_Fader::ResetFields(int id, int maximum, int defaultPosition, int position, MessageTarget* owner,
                           uint32_t flags)
{
    m_id = id;
    m_owner = owner;
    m_flags = flags;
    m_horizontal = (flags & kFaderHorizontal) != 0;
    m_maximum = maximum;
    m_minimum = 0;
    m_defaultPosition = defaultPosition;
    m_position = position;
    m_rememberedPosition = position;
    m_background = SkinPicture();
    m_thumb = SkinPicture();
    m_defaultThumb = SkinPicture();
}

// Cuts the pictures out of larger ones. The thumb is used only when a background is given as well.
// The widget needs its size beforehand, because SetThumbSize ignores a dimension larger than the
// client area.
void QV_Fader::Create(int id, int maximum, int defaultPosition, int position, MessageTarget* owner,
                      const SkinPicture* background, const SkinPicture* thumb, uint32_t flags, int left, int top,
                      int right, int bottom, int thumbWidth, int thumbHeight)
{
    ResetFields(id, maximum, defaultPosition, position, owner, flags);
    if (background) {
        ExtractDibRect(&m_background, background, left, top, right, bottom);
        if (thumb) {
            if (flags & kFaderBarThumb) {
                ExtractDibRect(&m_thumb, thumb, left, top, right, bottom);
            } else {
                ExtractDibRect(&m_thumb, thumb, left, top, left + thumbWidth, top + thumbHeight);
                // The default-position thumb is the neighbouring cell, to the right for a
                // horizontal fader and below for a vertical one: with left 0 and width 20, the
                // thumb takes 0 to 20 and the default thumb 20 to 40.
                if (m_horizontal)
                    ExtractDibRect(&m_defaultThumb, thumb, left + thumbWidth, top, left + 2 * thumbWidth,
                                   top + thumbHeight);
                else
                    ExtractDibRect(&m_defaultThumb, thumb, left, top + thumbHeight, left + thumbWidth,
                                   top + 2 * thumbHeight);
            }
            SetThumbSize(thumbWidth, thumbHeight);
            m_page = 10;
        }
    }
    UpdateThumbPixel();
    Invalidate();
}

// A resource number of 0 skips that picture. On failure the fields are already reset and the
// pictures loaded so far stay, but thumb size, page step and thumb pixel are not updated.
bool QV_Fader::CreateFromResources(int id, int maximum, int defaultPosition, int, int position,
                                   MessageTarget* owner, uint32_t thumbResource, uint32_t defaultThumbResource,
                                   uint32_t backgroundResource, uint32_t flags, uint32_t, int)
{
    ResetFields(id, maximum, defaultPosition, position, owner, flags);
    if (backgroundResource) {
        if (!LoadPictureFromResource(m_background, backgroundResource))
            return false;
        // The resize has to precede UpdateThumbPixel below, which measures the travel from the
        // client area.
        if (flags & kFaderSizeToBackground)
            resize(m_background.GetWidth(), m_background.GetHeight());
    }
    if (thumbResource && !LoadPictureFromResource(m_thumb, thumbResource))
        return false;
    if (defaultThumbResource && !LoadPictureFromResource(m_defaultThumb, defaultThumbResource))
        return false;
    // A vertical fader without kFaderThumbFromPicture takes 10 by 20 whatever the picture's size;
    // the other cases use the default thumb's size and fall back to fixed numbers only when there
    // is no such picture.
    const bool sizedByPicture = m_horizontal || (flags & kFaderThumbFromPicture);
    if (sizedByPicture && !m_defaultThumb.IsEmpty()) {
        m_thumbWidth = m_defaultThumb.GetWidth();
        m_thumbHeight = m_defaultThumb.GetHeight();
    } else if (m_horizontal) {
        m_thumbWidth = 30;
        m_thumbHeight = 18;
    } else if (flags & kFaderThumbFromPicture) {
        m_thumbWidth = 18;
        m_thumbHeight = 40;
    } else {
        m_thumbWidth = 10;
        m_thumbHeight = 20;
    }
    m_page = 10;
    UpdateThumbPixel();
    Invalidate();
    return true;
}

FaderTravel QV_Fader::Travel() const
{
    return ComputeFaderTravel(m_horizontal, GetClientRect(), m_thumbWidth, m_thumbHeight);
}

void QV_Fader::UpdateThumbPixel()
{
    m_thumbPixel = FaderPositionToPixel(m_horizontal, Travel(), m_minimum, m_maximum, m_position);
}

// Works from the position rather than the cached m_thumbPixel, so the rectangle is right even
// after a resize or a range change that left the cache behind.
win::RECT QV_Fader::ThumbRect() const
{
    int pixel = FaderPositionToPixel(m_horizontal, Travel(), m_minimum, m_maximum, m_position);
    return FaderThumbRect(m_horizontal, GetClientRect(), pixel, m_thumbWidth, m_thumbHeight);
}

// Positions out of range are refused, not clamped. The equality test also ends echoes: an owner
// that answers a notification by setting the same position again causes no further one. During a
// drag only `force` gets through.
void QV_Fader::SetPos(int position, bool notify, bool force)
{
    if (m_dragging && !force)
        return;
    if (position > m_maximum || position < m_minimum || position == m_position)
        return;
    m_position = position;
    UpdateThumbPixel();
    Invalidate();
    if (notify)
        NotifyChange(0);
}

// Takes effect during a drag too, and tells the owner nothing.
void QV_Fader::SetPosQuiet(int position)
{
    if (position > m_maximum || position < m_minimum || position == m_position)
        return;
    m_position = position;
    UpdateThumbPixel();
    Invalidate();
}

// Position and thumb pixel stay as they are; the next paint or press recomputes the pixel for the
// new range.
void QV_Fader::SetRange(int minimum, int maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
}

int QV_Fader::SetPageSize(int page)
{
    int previous = m_page;
    m_page = page;
    return previous;
}

void QV_Fader::SetThumbSize(int width, int height)
{
    win::RECT client = GetClientRect();
    // Each dimension is checked by itself, so one can be taken while the other is refused.
    if (width >= 0 && width <= client.right)
        m_thumbWidth = width;
    if (height >= 0 && height <= client.bottom)
        m_thumbHeight = height;
}

void QV_Fader::SetEnabledState(bool enabled)
{
    setEnabled(enabled);
    Invalidate();
    repaint();
}

MessageTarget* QV_Fader::ParentTarget() const
{
    return dynamic_cast<MessageTarget*>(parentWidget());
}

// Sends two messages per change: a scroll message with the code in the low word and the position's
// low 16 bits in the high word, then the fader's own message with the full position. Position
// 70000 shows as 4464 in the first, so large or negative positions have to be read from the
// second.
void QV_Fader::NotifyChange(int scrollCode)
{
    if (!m_owner)
        return;
    // The cast to QWidget* fixes which base class address travels in the message, for a receiver
    // that turns it back into a widget.
    m_owner->sendMessage(m_horizontal ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(scrollCode, m_position & 0xFFFF),
                         LPARAM(static_cast<QWidget*>(this)));
    m_owner->sendMessage(m_horizontal ? UM_FADER_HCHANGED : UM_FADER_VCHANGED, WPARAM(m_id), LPARAM(m_position));
}

bool QV_Fader::HitThumb(int x, int y) const
{
    win::RECT t = ThumbRect();
    if (m_horizontal && t.right - t.left <= 6) {
        t.left -= 3;
        t.right += 3;
    } else if (!m_horizontal && t.bottom - t.top <= 6) {
        t.top -= 3;
        t.bottom += 3;
    }
    return x >= t.left && x < t.right && y >= t.top && y < t.bottom;
}

void QV_Fader::PageTowards(int x, int y)
{
    // Half the thumb height in both orientations, as the fader always had.
    int h = m_thumbHeight / 2;
    int target = m_position;
    if (m_horizontal) {
        if (x > m_thumbPixel + h)
            target = m_position + m_page;
        else if (x < m_thumbPixel - h)
            target = m_position - m_page;
    } else {
        // The minimum is at the bottom of a vertical fader, so a press below the thumb steps down.
        if (y > m_thumbPixel + h)
            target = m_position - m_page;
        else if (y < m_thumbPixel - h)
            target = m_position + m_page;
    }
    // A step that would leave the range is dropped whole: at 95 with a page of 10 and a maximum of
    // 100, the fader stays at 95.
    if (target != m_position && target >= m_minimum && target <= m_maximum)
        SetPos(target, true, false);
}

void QV_Fader::OnButtonDown(int x, int y)
{
    // A resize or SetRange may have left the cached pixel behind, and both the start of a drag and
    // paging depend on it.
    UpdateThumbPixel();
    if (HitThumb(x, y)) {
        SetCapture();
        m_lastX = x;
        m_lastY = y;
        m_dragging = true;
        // Starting from the thumb's centre, not the pointer, keeps the thumb from jumping when it
        // is grabbed off centre.
        m_dragPixel = m_thumbPixel;
        if (m_owner)
            m_owner->sendMessage(UM_FADER_DRAGSTART, WPARAM(m_id), 0);
    } else {
        PageTowards(x, y);
    }
}

void QV_Fader::OnMouseMove(int x, int y)
{
    // The help comes before the drag test, so it also appears when the mouse merely passes over.
    ShowHelp();
    if (!m_dragging)
        return;
    // m_dragPixel runs on past the ends, so the thumb waits until the pointer has come back as far
    // as it overshot: with an end at 185 and an overshoot to 200, moving back 10 leaves the thumb
    // at 185. It is kept apart from m_thumbPixel because painting recomputes that one from the
    // truncated position, which would lose small movements.
    m_dragPixel += m_horizontal ? x - m_lastX : y - m_lastY;
    m_lastX = x;
    m_lastY = y;
    FaderTravel travel = Travel();
    m_thumbPixel = std::clamp(m_dragPixel, std::min(travel.start, travel.end), std::max(travel.start, travel.end));
    // The code tells the owner about an overshoot: SB_TOP beyond the travel's end, SB_BOTTOM
    // before its start, 0 in between.
    int code = m_dragPixel > travel.end ? SB_TOP : m_dragPixel < travel.start ? SB_BOTTOM : 0;
    int old = int16_t(m_position);
    m_position = FaderPixelToPosition(m_horizontal, travel, m_minimum, m_maximum, m_thumbPixel);
    Invalidate();
    if (m_flags & kFaderRepaintWhileDragging)
        repaint();
    if (!m_owner)
        return;
    if (!(m_flags & kFaderStepNotify)) {
        NotifyChange(code);
        return;
    }
    // One round goes out per unit moved, each with the final position: from 10 to 13 the owner
    // gets three rounds carrying 13. A move too small to change the position sends nothing here,
    // whereas the branch above notifies on each move.
    int steps = std::abs(m_position - old);
    for (int i = 0; i < steps; ++i) {
        if (!m_horizontal)
            m_owner->sendMessage(WM_VSCROLL, MAKEWPARAM(code, m_position & 0xFFFF), LPARAM(static_cast<QWidget*>(this)));
        m_owner->sendMessage(m_horizontal ? UM_FADER_HCHANGED : UM_FADER_VCHANGED, WPARAM(m_id), LPARAM(m_position));
    }
}

void QV_Fader::OnButtonUp(WPARAM keys, LPARAM point)
{
    if (!m_dragging)
        return;
    ReleaseCapture();
    if (MessageTarget* parent = ParentTarget())
        parent->sendMessage(m_horizontal ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, m_position & 0xFFFF),
                            LPARAM(static_cast<QWidget*>(this)));
    if (m_owner)
        m_owner->sendMessage(UM_FADER_DRAGEND, WPARAM(m_id), LPARAM(m_position));
    // The point is passed on unconverted, so its coordinates are still relative to the fader, not
    // the parent.
    if (MessageTarget* parent = ParentTarget())
        parent->postMessage(WM_LBUTTONUP, keys, point);
    // Cleared last, so that a handler running while the messages above are sent cannot move the
    // fader with an unforced SetPos.
    m_dragging = false;
}

void QV_Fader::OnDoubleClick(WPARAM keys, LPARAM point)
{
    if (m_flags & kFaderNoDoubleClick)
        return;
    if (!HitThumb(GET_X_LPARAM(point), GET_Y_LPARAM(point)))
        return;
    // Toggles between the default and the last other position: with a default of 50 and the fader
    // at 80, one double click goes to 50 and the next returns to 80. Right after setup the
    // remembered position is the initial one.
    if (m_position == m_defaultPosition) {
        SetPos(m_rememberedPosition, true, false);
    } else {
        m_rememberedPosition = m_position;
        SetPos(m_defaultPosition, true, false);
    }
    if (MessageTarget* parent = ParentTarget())
        parent->postMessage(WM_LBUTTONDBLCLK, keys, point);
}

LRESULT QV_Fader::WindowProc(win::UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        auto* dc = reinterpret_cast<gdi::DeviceContext*>(wParam);
        if (dc)
            DrawFader(*dc);
        return 0;
    }
    case WM_LBUTTONDOWN:
        OnButtonDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_LBUTTONUP:
        OnButtonUp(wParam, lParam);
        return 0;
    case WM_LBUTTONDBLCLK:
        OnDoubleClick(wParam, lParam);
        return 0;
    // The position does not react to keys; they are handed to the parent.
    case WM_KEYDOWN:
        // A held key's repeats (previous state set) stay here.
        if (!(lParam & kKeyWasDown))
            if (MessageTarget* parent = ParentTarget())
                parent->sendMessage(WM_KEYDOWN, wParam, lParam);
        return 0;
    case WM_KEYUP:
        if (MessageTarget* parent = ParentTarget())
            parent->sendMessage(WM_KEYUP, wParam, lParam);
        return 0;
    default:
        return MessageWindow<QWidget>::WindowProc(message, wParam, lParam);
    }
}

// Draws the groove as a shadow line beside a light line along the middle and, with
// kFaderDefaultMark, a frame where the thumb stands at the default position.
void QV_Fader::DrawSystemBackground(gdi::DeviceContext& dc, const win::RECT& d, const win::RECT& thumb)
{
    win::COLORREF face = gdi::ToColorRef(palette().color(QPalette::Button));
    win::COLORREF shadow = gdi::ToColorRef(palette().color(QPalette::Dark));
    win::COLORREF light = gdi::ToColorRef(palette().color(QPalette::Light));
    dc.FillSolidRect(d, face);
    if (m_horizontal) {
        int y = d.top + (d.bottom - d.top) / 2 - 1;
        dc.FillSolidRect(d.left, y, d.right - d.left, 1, shadow);
        dc.FillSolidRect(d.left, y + 1, d.right - d.left, 1, light);
    } else {
        int x = d.left + (d.right - d.left) / 2 - 1;
        dc.FillSolidRect(x, d.top, 1, d.bottom - d.top, shadow);
        dc.FillSolidRect(x + 1, d.top, 1, d.bottom - d.top, light);
    }
    if (!(m_flags & kFaderDefaultMark))
        return;
    int halfW = (thumb.right - thumb.left) / 2;
    int halfH = (thumb.bottom - thumb.top) / 2;
    // The thumb's centre stays half a thumb away from the edges, so the mark is measured within
    // that span: with width 120, thumb 20 and a default of 25 in 0 to 100, x is 0.25 * 100 + 10 =
    // 35.
    win::RECT inner { d.left + halfW, d.top + halfH, d.right - halfW, d.bottom - halfH };
    double share = m_maximum > m_minimum ? double(m_defaultPosition - m_minimum) / double(m_maximum - m_minimum) : 0.0;
    win::RECT box {};
    if (m_horizontal) {
        int x = m_maximum > m_minimum ? int(share * (inner.right - inner.left) + inner.left) : inner.left;
        box = { x - halfW, thumb.top, x + halfW, thumb.bottom };
    } else {
        int y = m_maximum > m_minimum ? int(inner.bottom - share * (inner.bottom - inner.top)) : inner.top;
        box = { thumb.left, y - halfH, thumb.right, y + halfH };
    }
    // The 3-pixel margin leaves the frame visible around a thumb resting on it, and the clipping
    // keeps it inside the drawing area.
    box = { std::max(d.left, box.left - 3), std::max(d.top, box.top - 3), std::min(d.right, box.right + 3),
            std::min(d.bottom, box.bottom + 3) };
    if (box.right <= box.left || box.bottom <= box.top)
        return;
    dc.FillSolidRect(box, shadow);
    // Refilling the inside leaves a one-pixel outline.
    dc.FillSolidRect({ box.left + 1, box.top + 1, box.right - 1, box.bottom - 1 }, face);
}

// Keeps 4 pixels at each end of the picture at their own length and stretches only the middle, so
// the ends do not distort as the thumb's length changes: a 30-pixel thumb from a 16-pixel picture
// stretches the middle 8 pixels to 22. Across the travel the picture fills the whole client area.
void QV_Fader::DrawBarThumb(gdi::DeviceContext& dc, const win::RECT& r, const win::RECT& t)
{
    if (m_thumb.IsEmpty() || !(m_flags & kFaderThreePartBar))
        return;
    const int w = m_thumb.GetWidth();
    const int h = m_thumb.GetHeight();
    dc.SetStretchBltMode(gdi::HALFTONE);
    // Source rows count from the picture's bottom row.
    if (m_horizontal) {
        const int height = r.bottom - r.top;
        m_thumb.StretchDraw(dc, t.left, r.top, 4, height, 0, 0, 4, h);
        m_thumb.StretchDraw(dc, t.right - 4, r.top, 4, height, w - 4, 0, 4, h);
        m_thumb.StretchDraw(dc, t.left + 4, r.top, t.right - t.left - 8, height, 4, 0, w - 8, h);
    } else {
        const int width = r.right - r.left;
        m_thumb.StretchDraw(dc, r.left, t.top, width, 4, 0, h - 4, w, 4);
        m_thumb.StretchDraw(dc, r.left, t.bottom - 4, width, 4, 0, 0, w, 4);
        m_thumb.StretchDraw(dc, r.left, t.top + 4, width, t.bottom - t.top - 8, 0, 4, w, h - 8);
    }
}

// Composes background and thumb in a memory context and copies the result in one go, so no
// half-drawn state appears on the screen.
void QV_Fader::DrawFader(gdi::DeviceContext& paint)
{
    win::RECT r = GetClientRect();
    if (r.right <= 0 || r.bottom <= 0)
        return;
    // WindowProc has no case for a resize, so the cached pixel is brought up to date at each
    // paint.
    UpdateThumbPixel();
    win::RECT thumb = FaderThumbRect(m_horizontal, r, m_thumbPixel, m_thumbWidth, m_thumbHeight);
    win::RECT d = r;
    if ((m_flags & kFaderBackgroundOwnSize) && !m_background.IsEmpty())
        d = { r.left, r.top, r.left + m_background.GetWidth(), r.top + m_background.GetHeight() };

    gdi::MemoryDC dc(r.right, r.bottom);
    if (m_flags & kFaderSystemColors) {
        DrawSystemBackground(dc, d, thumb);
    } else {
        dc.FillSolidRect(r, gdi::ToColorRef(palette().color(QPalette::Window)));
        dc.SetStretchBltMode(gdi::HALFTONE);
        StretchWhole(dc, m_background, d.left, d.top, d.right - d.left, d.bottom - d.top);
    }
    if (m_flags & kFaderBarThumb) {
        DrawBarThumb(dc, r, thumb);
    } else {
        // The default thumb shows only at exactly the default position; without such a picture the
        // normal thumb serves there too.
        const SkinPicture& picture =
            m_position == m_defaultPosition && !m_defaultThumb.IsEmpty() ? m_defaultThumb : m_thumb;
        if (!picture.IsEmpty()) {
            if (m_flags & kFaderSmoothThumb) {
                dc.SetStretchBltMode(gdi::HALFTONE);
                StretchWhole(dc, picture, thumb.left, thumb.top, thumb.right - thumb.left, thumb.bottom - thumb.top);
            } else {
                // Smooth stretching would blend the key colour into its neighbours, so this path
                // copies the picture at its own size, from the thumb rectangle's top left corner.
                gdi::MemoryDC source(picture.ToImage());
                dc.TransparentBlt(thumb.left, thumb.top, picture.GetWidth(), picture.GetHeight(), source, 0, 0,
                                  picture.GetWidth(), picture.GetHeight(), kKeyColour);
            }
        }
    }
    paint.BitBlt(0, 0, r.right, r.bottom, dc, 0, 0, gdi::SRCCOPY);
}

void QV_Fader::keyPressEvent(QKeyEvent* event)
{
    // A negative result means the key has no virtual key code, and Qt's own handling takes it;
    // other keys enter WindowProc in the form of a window message.
    const int32_t key = ui::VirtualKeyFromQt(event->key());
    if (key < 0) {
        MessageWindow<QWidget>::keyPressEvent(event);
        return;
    }
    WindowProc(WM_KEYDOWN, WPARAM(key), ui::KeyMessageLParam(event, true));
}

void QV_Fader::keyReleaseEvent(QKeyEvent* event)
{
    const int32_t key = ui::VirtualKeyFromQt(event->key());
    // Qt reports a held key as release and press pairs; only the last release counts.
    if (key < 0 || event->isAutoRepeat()) {
        MessageWindow<QWidget>::keyReleaseEvent(event);
        return;
    }
    WindowProc(WM_KEYUP, WPARAM(key), ui::KeyMessageLParam(event, false));
}

}  // namespace vistrel
