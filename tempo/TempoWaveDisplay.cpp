/*
 * Draws the waveform of a project's first track as one lowest and one highest sample value for
 * each pixel column, and turns mouse clicks into frame positions. A new source, view or widget
 * size only clears m_measured; the next paint then reads the samples again. XOf and PositionAt
 * convert between frames and columns over the same span, so the waveform and the mouse share one
 * scale.
 */
#include "tempo/TempoWaveDisplay.h"

#include "Dsp/SampleBlockIO.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace vistrel {

TempoWaveDisplay::TempoWaveDisplay(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
}

void TempoWaveDisplay::SetSource(ProjektInfo* project)
{
    // The measurement is dropped even for the same project, so a repeated call picks up changed
    // samples.
    m_project = project;
    m_measured = false;
    update();
}

void TempoWaveDisplay::SetView(int32_t start, int32_t end)
{
    start = std::max(start, 0);
    // Keeps the span at least one frame long, because XOf divides by m_end - m_start. A view of
    // 500 to 500 becomes 500 to 501.
    end = std::max(end, start + 1);
    if (start == m_start && end == m_end)
        return;
    m_start = start;
    m_end = end;
    m_measured = false;
    update();
}

void TempoWaveDisplay::SetMarkerStrip(int height)
{
    m_strip = std::max(height, 0);
    // The columns depend on the width and not on the height, so they stay valid here.
    update();
}

QRect TempoWaveDisplay::ViewRect() const { return QRect(0, m_strip, width(), std::max(height() - m_strip, 1)); }

int TempoWaveDisplay::XOf(int64_t position) const
{
    return int(double(position - m_start) * double(width()) / double(m_end - m_start));
}

int32_t TempoWaveDisplay::PositionAt(int x) const
{
    return m_start + int32_t(double(x) * double(m_end - m_start) / double(std::max(width(), 1)));
}

void TempoWaveDisplay::MeasureColumns()
{
    m_measured = true;
    int const w = std::max(width(), 1);
    m_columns.assign(size_t(w), { 0.0f, 0.0f });
    SampleInfo* track = FirstTrack(m_project);
    if (!track)
        return;
    // A view may reach past the project's end: 900 to 2000 in a project of 1000 frames reads 100
    // frames, and the columns after them stay at zero.
    int32_t const frames = std::min(m_end, m_project->length) - m_start;
    if (frames <= 0)
        return;
    bool const stereo = track->channels == 2;
    std::vector<float> buffer(size_t(frames) * 2);
    BlockIoArgs args;
    args.workBuffer = buffer.data();
    args.trackA = track;
    args.sourceLength = m_project->length;
    args.end = frames;
    args.trackPosition = m_start;
    args.singleChannelOrSkipFloor = stereo ? 0 : 1;
    args.floatScaleOrSingleChannel = 1;
    ReadSampleBlockAsFloat(args);
    int const stride = stereo ? 2 : 1;
    for (int32_t j = 0; j < frames; ++j) {
        int const x = std::clamp(XOf(int64_t(m_start) + j), 0, w - 1);
        for (int c = 0; c < stride; ++c) {
            float const v = buffer[size_t(j) * size_t(stride) + size_t(c)] / 32768.0f;
            auto& column = m_columns[size_t(x)];
            // Both values start at 0, so low stays at or below the middle line and high at or
            // above it.
            column.first = std::min(column.first, v);
            column.second = std::max(column.second, v);
        }
    }
}

QImage TempoWaveDisplay::Picture() { return grab().toImage(); }

void TempoWaveDisplay::paintEvent(QPaintEvent*)
{
    if (!m_measured || int(m_columns.size()) != std::max(width(), 1))
        MeasureColumns();
    QPainter p(this);
    QRect const view = ViewRect();
    p.fillRect(rect(), QColor(0x16, 0x18, 0x1C));
    int const half = view.height() / 2;
    int const mid = view.top() + half;
    p.setPen(QColor(0x3A, 0x3E, 0x46));
    p.drawLine(0, mid, width(), mid);
    p.setPen(QColor(0x6C, 0xC4, 0x8A));
    for (int x = 0; x < int(m_columns.size()); ++x) {
        auto const [low, high] = m_columns[size_t(x)];
        if (low == 0.0f && high == 0.0f)
            continue;
        // y grows downwards, so values are subtracted from mid. In a view 100 pixels high, 0.5
        // ends 24 pixels above the middle.
        p.drawLine(x, mid - int(high * float(half - 2)), x, mid - int(low * float(half - 2)));
    }
    if (overlay)
        overlay(p);
    p.setPen(QColor(0x50, 0x54, 0x5C));
    p.setBrush(Qt::NoBrush);
    p.drawRect(view.adjusted(0, 0, -1, -1));
}

void TempoWaveDisplay::resizeEvent(QResizeEvent* event)
{
    m_measured = false;
    QWidget::resizeEvent(event);
}

void TempoWaveDisplay::mousePressEvent(QMouseEvent* event)
{
    if (onMouse)
        onMouse(event->button() == Qt::RightButton ? 2 : 1, PositionAt(int(event->position().x())));
}

void TempoWaveDisplay::mouseMoveEvent(QMouseEvent* event)
{
    if (onMouse && (event->buttons() & Qt::LeftButton))
        onMouse(0, PositionAt(int(event->position().x())));
}

} // namespace vistrel
