/*
 * Paints a recorded take and edits its marked range with the mouse. Reload copies the samples of
 * the take's first track; painting reads that copy, while the mouse handlers write straight into
 * the take's markedRange. The range is kept in frames, and FramesPerPixel, derived from the width
 * and the zoom, is the one scale between frames and x, so a resize or zoom needs only a repaint. A
 * drag runs press, move, release: the press fixes an anchor frame, moves span the range between it
 * and the pointer, and the release reports the change.
 */
#include "audio/TakeView.h"

#include "engine/core/Lists.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/samples/VPointer.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace vistrel {

namespace {
    const QColor kBackground(0x38, 0x39, 0x67);
    const QColor kWave(0xFF, 0xA4, 0x3E);
    const QColor kRange(0x60, 0x62, 0xA0);
    const QColor kMarker(0xFF, 0xFF, 0xFF);
}

TakeView::TakeView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QString::number(kTakeViewControl));
    setMinimumSize(360, 110);
    // Without tracking, move events arrive only while a button is held, and the sizing cursor
    // could not show on hovering.
    setMouseTracking(true);
}

void TakeView::SetTake(ProjektInfo* take)
{
    m_take = take;
    m_zoom = 1;
    Reload();
}

void TakeView::Reload()
{
    m_values.clear();
    m_channels = 1;
    SampleInfo* track = m_take ? FirstTrack(m_take) : nullptr;
    if (track && track->length > 0) {
        m_channels = std::max<int32_t>(1, track->channels);
        m_values.resize(size_t(track->length));
        if (VPointer* p = CreateShortPointer(track, 0, kPointerRead, __FILE__, __LINE__)) {
            int64_t const got = ReadShortSamples(p, m_values.data(), int64_t(m_values.size()));
            FreeVPointer(p, __FILE__, __LINE__);
            // The copy shrinks to the samples actually delivered, so paintEvent does not draw the
            // unread rest as silence; a negative result empties it.
            m_values.resize(size_t(std::max<int64_t>(0, got)));
        } else {
            m_values.clear();
        }
    }
    update();
}

int32_t TakeView::FramesPerPixel() const
{
    int64_t const length = m_take ? m_take->length : 0;
    // Rounds up so that the whole take fits: 100000 frames in 360 pixels give 278, and zoom 4
    // makes that 69. The floor of 1 below keeps the division in XOf defined.
    int64_t const whole = std::max<int64_t>(1, (length + width() - 1) / std::max(1, width()));
    return int32_t(std::max<int64_t>(1, whole / m_zoom));
}

void TakeView::ZoomIn()
{
    // Doubling ends once a pixel is a single frame, which also bounds m_zoom.
    if (FramesPerPixel() > 1)
        m_zoom *= 2;
    update();
}

void TakeView::ZoomOut()
{
    m_zoom = std::max(1, m_zoom / 2);
    update();
}

int32_t TakeView::FrameAt(int x) const
{
    int64_t const length = m_take ? m_take->length : 0;
    return int32_t(std::clamp<int64_t>(int64_t(x) * FramesPerPixel(), 0, length));
}

int TakeView::XOf(int32_t frame) const { return int(frame / FramesPerPixel()); }

void TakeView::resizeEvent(QResizeEvent*) { update(); }

void TakeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    if (!m_take) {
        painter.setPen(QColor(0xC0, 0xC0, 0xD0));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("The take appears here after a recording."));
        return;
    }
    BlockRange const& range = m_take->markedRange;
    // The second corner of a QRect built from two points is inclusive, hence the - 1.
    if (range.end > range.start)
        painter.fillRect(QRect(QPoint(XOf(range.start), 0), QPoint(XOf(range.end) - 1, height() - 1)), kRange);
    int const mid = height() / 2;
    painter.setPen(kWave);
    int64_t const frames = int64_t(m_values.size()) / m_channels;
    int64_t const step = FramesPerPixel();
    for (int x = 0; x < width(); ++x) {
        int64_t const from = int64_t(x) * step;
        int64_t const to = std::min<int64_t>(frames, from + step);
        if (from >= frames)
            break;
        // Starting both at 0 makes each column touch the centre line. At height 110 mid is 55: a
        // sample of 32767 reaches up to y 3, one of -32768 down to y 108.
        int low = 0;
        int high = 0;
        for (int64_t f = from; f < to; ++f)
            for (int32_t c = 0; c < m_channels; ++c) {
                int const v = m_values[size_t(f * m_channels + c)];
                low = std::min(low, v);
                high = std::max(high, v);
            }
        painter.drawLine(x, mid - high * (mid - 2) / 32768, x, mid - low * (mid - 2) / 32768);
    }
    painter.setPen(kMarker);
    painter.drawLine(0, mid, width(), mid);
    for (int32_t edge : { range.start, range.end }) {
        // An edge at the take's end or beyond the zoomed span is held on the last column.
        int const x = std::min(XOf(edge), width() - 1);
        painter.drawLine(x, 0, x, height());
    }
    painter.drawText(4, 14, QStringLiteral("S"));
    painter.drawText(std::min(XOf(m_take->length), width()) - 12, 14, QStringLiteral("E"));
}

// For edges at x 100 and 200 the grips are 99..102 and 198..201. A range under 8 pixels wide has
// no grips, so a press there starts a new range. `edge` becomes 0 for the start or 1 for the end
// and is untouched on false.
bool TakeView::NearEdge(int x, int32_t& edge) const
{
    if (!m_take)
        return false;
    int const start = XOf(m_take->markedRange.start);
    int const end = XOf(m_take->markedRange.end);
    if (end - start < 8)
        return false;
    if (x >= start - 1 && x <= start + 2) {
        edge = 0;
        return true;
    }
    if (x >= end - 2 && x <= end + 1) {
        edge = 1;
        return true;
    }
    return false;
}

void TakeView::mousePressEvent(QMouseEvent* event)
{
    if (!m_take)
        return;
    int const x = int(event->position().x());
    BlockRange& range = m_take->markedRange;
    if (event->button() == Qt::RightButton) {
        // The nearer range edge moves to the click.
        int32_t const frame = FrameAt(x);
        if (std::abs(frame - range.start) <= std::abs(frame - range.end))
            range.start = frame;
        else
            range.end = frame;
        // Matters for an empty range: with both edges at 50 and a click at 80, the tie moves the
        // start to 80, and the swap gives 50..80.
        if (range.start > range.end)
            std::swap(range.start, range.end);
        update();
        if (onRangeChanged)
            onRangeChanged();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    int32_t edge = 0;
    // Grabbing an edge anchors the opposite one; a press elsewhere collapses the range to the
    // clicked frame.
    if (NearEdge(x, edge))
        m_anchor = edge == 0 ? range.end : range.start;
    else
        m_anchor = range.start = range.end = FrameAt(x);
    m_dragging = true;
    update();
}

void TakeView::mouseMoveEvent(QMouseEvent* event)
{
    int const x = int(event->position().x());
    if (!m_dragging) {
        int32_t edge = 0;
        setCursor(NearEdge(x, edge) ? Qt::SizeHorCursor : Qt::ArrowCursor);
        return;
    }
    setCursor(Qt::SizeHorCursor);
    int32_t const frame = FrameAt(x);
    // Ordering by min and max keeps start <= end when the pointer crosses the anchor.
    m_take->markedRange.start = std::min(m_anchor, frame);
    m_take->markedRange.end = std::max(m_anchor, frame);
    update();
}

void TakeView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    // Takes in the release position; this must run while m_dragging is still set, or it would only
    // update the cursor.
    mouseMoveEvent(event);
    m_dragging = false;
    if (onRangeChanged)
        onRangeChanged();
}

} // namespace vistrel
