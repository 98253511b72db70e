/*
 * Turns mouse input into a bounded integer value and draws the thumb where that value puts it.
 * ThumbPosition maps value to pixels and OnMouseMove maps pixels back, both over the travel from
 * LowestPosition to HighestPosition, so the two formulas must stay inverse to each other. Changes
 * are painted first and then sent to the owner, which runs its handler before the fader goes on.
 * Setup has to come before use, as it supplies the range, owner and orientation.
 */
#include "controls/tool/TU_Fader.h"

#include "controls/tool/SpacePlayback.h"
#include "controls/tool/ToolPictures.h"

#include <algorithm>
#include <cstdlib>

namespace vistrel {

using namespace ui;

namespace {

QRect ToQRect(const win::RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

}  // namespace

TU_Fader::TU_Fader(QWidget* parent)
    : MessageWindow<QWidget>(parent)
{
    setFocusPolicy(Qt::ClickFocus);
}

TU_Fader::~TU_Fader() = default;

void TU_Fader::Create(int id, int maximum, int defaultValue, int, int value, MessageTarget* owner,
                      const std::string& thumb, const std::string& thumbAtDefault, const std::string& background,
                      uint32_t options)
{
    // Setup does not touch the pictures, so it can be called again alone to change the range or
    // the owner.
    SetPictures(LoadToolPicture(thumb), LoadToolPicture(thumbAtDefault), LoadToolPicture(background));
    Setup(id, maximum, defaultValue, value, owner, options);
}

void TU_Fader::Setup(int id, int maximum, int defaultValue, int value, MessageTarget* owner, uint32_t options)
{
    m_id = id;
    // Values are kept in 16 bits, so maximum, default and value must fit in that range.
    m_maximum = int16_t(maximum);
    m_default = int16_t(defaultValue);
    m_value = int16_t(value);
    m_saved = int16_t(value);
    m_owner = owner;
    m_options = options;
    m_minimum = 0;
    // Makes the next transparent paint take the parent's pixels again; nothing else clears this
    // flag.
    m_copied = false;
    m_backgroundCopy = QImage();
    if (IsHorizontal()) {
        m_thumbHeight = 18;
        m_thumbWidth = 30;
    } else {
        m_thumbHeight = 20;
        m_thumbWidth = 10;
    }
    m_page = 2;
    Invalidate();
}

void TU_Fader::SetPictures(std::shared_ptr<const QImage> thumb, std::shared_ptr<const QImage> thumbAtDefault,
                           std::shared_ptr<const QImage> background)
{
    m_thumb = std::move(thumb);
    m_thumbAtDefault = std::move(thumbAtDefault);
    m_background = std::move(background);
    Invalidate();
}

void TU_Fader::SetThumbSize(int width, int height)
{
    m_thumbWidth = int16_t(width);
    m_thumbHeight = int16_t(height);
    Invalidate();
}

// The thumb's centre stops half a thumb from either end. A vertical fader 120 high with a thumb of
// 20 travels from 10 to 110.
int TU_Fader::LowestPosition() const { return IsHorizontal() ? m_thumbWidth / 2 : m_thumbHeight / 2; }

int TU_Fader::HighestPosition() const
{
    const win::RECT r = GetClientRect();
    return IsHorizontal() ? r.right - m_thumbWidth / 2 : r.bottom - m_thumbHeight / 2;
}

int TU_Fader::ThumbPosition() const
{
    const int lowest = LowestPosition();
    const int highest = HighestPosition();
    const int range = m_maximum - m_minimum;
    // The range tests avoid a division by zero. Vertically the maximum is at the top, so the value
    // is counted from the far end: with travel 10 to 110 and maximum 100, value 25 gives 75 * 100
    // / 100 + 10 = 85.
    if (IsHorizontal())
        return range > 0 ? (highest - lowest) * m_value / range + lowest : lowest;
    return range != 0 ? (range - m_value) * (highest - lowest) / range + lowest : lowest;
}

win::RECT TU_Fader::ThumbRect() const
{
    const win::RECT r = GetClientRect();
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    const int position = ThumbPosition();
    win::RECT t {};
    // Along the travel the thumb is placed around its centre; across it, the same margin is taken
    // off both sides. A height of 22 and a thumb height of 18 give a margin of 2, so top 2 and
    // bottom 20.
    if (IsHorizontal()) {
        t.left = r.left + position - m_thumbWidth / 2;
        t.right = t.left + m_thumbWidth;
        t.top = r.top + (h - m_thumbHeight) / 2;
        t.bottom = r.bottom - (h - m_thumbHeight) / 2;
    } else {
        t.left = r.left + (w - m_thumbWidth) / 2;
        t.right = r.right - (w - m_thumbWidth) / 2;
        t.top = r.top + position - m_thumbHeight / 2;
        t.bottom = t.top + m_thumbHeight;
    }
    t.top = std::max(t.top, 0);
    t.bottom = std::min(t.bottom, h);
    return t;
}

void TU_Fader::RepaintNow()
{
    // Painting at once shows the new value before the owner's handler, which may take time, is
    // run.
    Invalidate();
    repaint();
}

void TU_Fader::Notify()
{
    if (m_owner)
        m_owner->sendMessage(IsHorizontal() ? UM_TUFADER_HCHANGED : UM_TUFADER_VCHANGED, WPARAM(m_id),
                             LPARAM(m_value));
}

void TU_Fader::SetValue(int value, bool notify)
{
    // Capping comes before the comparison, so asking for more than the maximum while already there
    // neither repaints nor notifies.
    if (value > m_maximum)
        value = m_maximum;
    if (value == m_value)
        return;
    m_value = int16_t(value);
    RepaintNow();
    if (notify)
        Notify();
}

void TU_Fader::SetValueQuiet(int value)
{
    if (value == m_value)
        return;
    m_value = int16_t(std::clamp(value, int(m_minimum), int(m_maximum)));
    RepaintNow();
}

void TU_Fader::Page(int x, int y)
{
    int value = m_value;
    const int position = ThumbPosition();
    // Half the thumb's height serves both orientations. For the default horizontal thumb that is
    // 9, less than its half width of 15, so a click past either end still pages. A click level
    // with the thumb but to its side changes nothing.
    const int d = m_thumbHeight / 2;
    if (IsHorizontal()) {
        if (x > position + d)
            value += m_page;
        else if (x < position - d)
            value -= m_page;
    } else {
        // y grows downwards while the value grows upwards, so a click below the thumb lowers the
        // value.
        if (y > position + d)
            value -= m_page;
        else if (y < position - d)
            value += m_page;
    }
    // A step past either end is dropped whole, not shortened: at 99 of 100 a step of 2 leaves the
    // fader at 99.
    if (value < m_minimum || value > m_maximum)
        return;
    SetValue(value, true);
}

static bool Inside(const win::RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

void TU_Fader::OnButtonDown(int x, int y)
{
    if (Inside(ThumbRect(), x, y)) {
        // Capture keeps the moves coming when the cursor leaves the fader during a drag.
        SetCapture();
        m_lastX = x;
        m_lastY = y;
        m_dragging = true;
        // Starting from the thumb's centre rather than the cursor keeps the thumb from jumping
        // when it is grabbed off centre.
        m_accumulator = int16_t(ThumbPosition());
    } else {
        Page(x, y);
    }
}

void TU_Fader::OnMouseMove(int x, int y)
{
    if (!m_dragging)
        return;
    // The sum itself is not clamped, only the position derived from it. A cursor dragged 20 pixels
    // past the end must therefore come back 20 pixels before the thumb moves again.
    m_accumulator = int16_t(m_accumulator + (IsHorizontal() ? x - m_lastX : y - m_lastY));
    m_lastX = x;
    m_lastY = y;
    const int lowest = LowestPosition();
    const int highest = HighestPosition();
    const int position = std::clamp(int(m_accumulator), std::min(lowest, highest), std::max(lowest, highest));
    const int old = m_value;
    const int range = m_maximum - m_minimum;
    // A travel of no length (a fader no longer than its thumb) leaves the
    // value alone in both orientations.
    int value = old;
    // The inverse of ThumbPosition: vertically, with travel 10 to 110 and maximum 100, position 35
    // gives 100 - 100 * 25 / 100 = 75.
    if (highest != lowest)
        value = IsHorizontal() ? range * (position - lowest) / (highest - lowest)
                               : m_maximum - range * (position - lowest) / (highest - lowest) - m_minimum;
    m_value = int16_t(value);
    RepaintNow();
    if (m_value == old)
        return;
    // Per unit, a move from 10 to 14 notifies four times. The value is stored before the loop, so
    // the messages carry 14 and not the steps between.
    const int times = (m_options & kTUFaderNotifyPerUnit) ? std::abs(m_value - old) : 1;
    for (int i = 0; i < times; ++i)
        Notify();
}

void TU_Fader::OnButtonUp()
{
    // The drag is ended before the owner is told, so its handler already sees IsDragging as false.
    // The message also goes out when the press only paged.
    if (m_dragging) {
        ReleaseCapture();
        m_dragging = false;
    }
    if (m_owner)
        m_owner->sendMessage(UM_TUFADER_RELEASED, WPARAM(m_id), LPARAM(m_value));
}

void TU_Fader::OnDoubleClick(int x, int y)
{
    // The second press of a quick pair arrives here and not in OnButtonDown, so fast clicking
    // beside the thumb has to page here too.
    if (!Inside(ThumbRect(), x, y)) {
        Page(x, y);
        return;
    }
    int target;
    // With default 50 and value 80, the first double click saves 80 and goes to 50, the next
    // returns to 80.
    if (m_value == m_default) {
        target = m_saved;
    } else {
        m_saved = m_value;
        target = m_default;
    }
    // SetValue stays silent when nothing changes, so the owner is notified directly. This happens,
    // for instance, when Setup was given a value equal to the default and saved it too.
    if (std::min(target, int(m_maximum)) == m_value)
        Notify();
    else
        SetValue(target, true);
}

void TU_Fader::CopyParentBackground()
{
    m_backgroundCopy = GrabParentBackground(*this);
    m_copied = true;
}

void TU_Fader::DrawThumb(gdi::DeviceContext& dc, const win::RECT& t)
{
    const bool stretch = (m_options & kTUFaderStretch) != 0;
    const QRect thumb = ToQRect(t);
    if (m_options & kTUFaderCappedThumb) {
        const QImage* picture = m_thumb.get();
        if (!picture || picture->isNull())
            return;
        const int pw = picture->width();
        const int ph = picture->height();
        // The 4-pixel caps keep their length and only the middle stretches: a picture 20 wide on a
        // thumb 30 wide has its middle 12 pixels spread over 22.
        if (stretch) {
            if (IsHorizontal()) {
                DrawToolPicture(dc, picture, QRect(thumb.left(), thumb.top(), 4, thumb.height()), QRect(0, 0, 4, ph), true);
                DrawToolPicture(dc, picture, QRect(t.right - 4, thumb.top(), 4, thumb.height()), QRect(pw - 4, 0, 4, ph),
                                true);
                DrawToolPicture(dc, picture, QRect(thumb.left() + 4, thumb.top(), thumb.width() - 8, thumb.height()),
                                QRect(4, 0, pw - 8, ph), true);
            } else {
                DrawToolPicture(dc, picture, QRect(thumb.left(), thumb.top(), thumb.width(), 4), QRect(0, 0, pw, 4), true);
                DrawToolPicture(dc, picture, QRect(thumb.left(), t.bottom - 4, thumb.width(), 4), QRect(0, ph - 4, pw, 4),
                                true);
                DrawToolPicture(dc, picture, QRect(thumb.left(), thumb.top() + 4, thumb.width(), thumb.height() - 8),
                                QRect(0, 4, pw, ph - 8), true);
            }
        } else if (IsHorizontal()) {
            DrawToolPicture(dc, picture, thumb, QRect(0, ph - thumb.height(), thumb.width(), thumb.height()), false);
        } else {
            // The top of the picture is drawn first, then its last 8 rows over the thumb's lower
            // end. With a thumb of 20 and a picture 40 high, thumb rows 12 to 19 show picture rows
            // 32 to 39.
            DrawToolPicture(dc, picture, thumb, QRect(0, 0, thumb.width(), thumb.height()), false);
            DrawToolPicture(dc, picture, QRect(thumb.left(), t.bottom - 8, thumb.width(), 8),
                            QRect(0, ph - 8, thumb.width(), 8), false);
        }
        return;
    }
    // The choice follows the value alone, however it was reached; without a default picture the
    // normal thumb is used.
    const QImage* picture = m_value == m_default && m_thumbAtDefault ? m_thumbAtDefault.get() : m_thumb.get();
    if (!picture)
        return;
    if (stretch)
        DrawToolPicture(dc, picture, thumb, picture->rect(), true);
    else
        DrawToolPicture(dc, picture, QRect(thumb.topLeft(), picture->size()), picture->rect(), false);
}

void TU_Fader::Draw(gdi::DeviceContext& dc)
{
    const win::RECT r = GetClientRect();
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    const QRect client = ToQRect(r);
    // Fills what the pictures may leave uncovered, such as when no background is set or an
    // unstretched one is smaller than the client.
    dc.FillSolidRect(r, gdi::ToColorRef(palette().color(QPalette::Window)));
    if (m_options & kTUFaderTransparent) {
        // The grab waits for the first paint and is then reused, so later changes in the parent do
        // not show until Setup is called again.
        if (!m_copied)
            CopyParentBackground();
        DrawToolPicture(dc, &m_backgroundCopy, QRect(client.topLeft(), m_backgroundCopy.size()),
                        m_backgroundCopy.rect(), false);
    } else if (m_background) {
        if (m_options & kTUFaderStretch)
            DrawToolPicture(dc, m_background.get(), client, m_background->rect(), true);
        else
            DrawToolPicture(dc, m_background.get(), QRect(client.topLeft(), m_background->size()),
                            m_background->rect(), false);
    }
    DrawThumb(dc, ThumbRect());
}

LRESULT TU_Fader::WindowProc(win::UINT message, WPARAM wParam, LPARAM lParam)
{
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    switch (message) {
    // Reports the background as erased, because Draw fills the whole client area itself.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        // The message carries the drawing context as a pointer in wParam; null draws nothing.
        if (auto* dc = reinterpret_cast<gdi::DeviceContext*>(wParam))
            Draw(*dc);
        return 0;
    case WM_LBUTTONDOWN:
        OnButtonDown(x, y);
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(x, y);
        return 0;
    case WM_LBUTTONUP:
        OnButtonUp();
        return 0;
    case WM_LBUTTONDBLCLK:
        OnDoubleClick(x, y);
        return 0;
    case WM_KEYDOWN:
        if (HandleSpacePlayback(wParam, lParam))
            return 0;
        return MessageWindow<QWidget>::WindowProc(message, wParam, lParam);
    case WM_KEYUP:
        // Swallowed, as the fader always did.
        return 0;
    default:
        return MessageWindow<QWidget>::WindowProc(message, wParam, lParam);
    }
}

}  // namespace vistrel
