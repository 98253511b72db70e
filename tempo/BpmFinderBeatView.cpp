/*
 * Paints from state that is kept elsewhere: the open finder dialog supplies the range, the play
 * position and the taps, and the stretch core's BeatTracker supplies a ring of clicked beats. Ring
 * positions count from the start of the finder's range, while the view and the taps use wave
 * positions, so the range start is added before a beat is drawn. Painting also writes back to the
 * dialog, which collects bar starts as the ring is walked.
 */
#include "tempo/BpmFinderBeatView.h"

#include "tempo/BeatTracker.h"
#include "tempo/BpmFinderDialog.h"
#include "tempo/GlobalStretchCore.h"
#include "tempo/TempoWaveDisplay.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>

namespace vistrel {

namespace {

    /// The strip behind the markers of a track view.
    const QColor kMarkerStripColour(0x2A, 0x2E, 0x36);
    /// How far the strip reaches past the view on either side.
    constexpr int kStripOverhang = 11;

    void DrawPlayTriangle(QPainter& p, const TempoWaveDisplay& view, const QRect& r, int32_t position)
    {
        int const x = view.XOf(position);
        // Only the base corners are held inside the view; the tip stays on the position. With the
        // view's left edge at 0 and x at 2, the base runs from 0 to 6 instead of from -2.
        int const left = std::clamp(x - 4, r.left(), r.right());
        int const right = std::clamp(x + 4, r.left(), r.right());
        QPolygon triangle;
        triangle << QPoint(x, r.top() - 2) << QPoint(left, r.top() - 8) << QPoint(right, r.top() - 8);
        p.setPen(Qt::black);
        p.setBrush(QColor(255, 0, 0));
        p.drawPolygon(triangle);
        p.setBrush(Qt::NoBrush);
    }

} // namespace

void DrawBpmFinderView(QPainter& p, ProjektInfo* project, const TempoWaveDisplay& view)
{
    QRect const r = view.ViewRect();
    p.fillRect(QRect(r.left() - kStripOverhang, r.top() - kBpmFinderMarkerStrip,
                   r.width() + 2 * kStripOverhang, kBpmFinderMarkerStrip),
        kMarkerStripColour);
    CFindBPMNew* dialog = OpenBpmFinder();
    if (!dialog || !project || dialog->WaveProjekt() != project)
        return;
    int32_t const rangeStart = dialog->RangeStart();
    if (dialog->PlayPosition() >= 0)
        DrawPlayTriangle(p, view, r, std::max(dialog->PlayPosition(), rangeStart));

    p.setFont(dialog->font());
    BeatTracker const& t = TheGlobalStretchCore().core.tracker;
    // Two zero positions at the head of the ring mean that there are no clicked beats to draw.
    if (!(t.clickedPositions[0] == 0 && t.clickedPositions[1] == 0)) {
        // Beats ahead of the first bar start in the ring keep number 0, since counting begins at a
        // beat of kind 1.
        int32_t beatNumber = 0;
        bool barStarted = false;
        for (int32_t i = 0; i < kBeatRingSize; ++i) {
            int32_t const kind = t.clickedKinds[i];
            if (kind == 0)
                continue;
            if (kind == 1) {
                beatNumber = 1;
                barStarted = true;
                // The dialog gets the position relative to the range, and before the visibility
                // test, so bar starts scrolled out of view are collected too.
                dialog->LowerEarliestBeat(t.clickedPositions[i]);
                dialog->AddSplitPosition(t.clickedPositions[i]);
            } else if (barStarted) {
                ++beatNumber;
            }
            int32_t const position = t.clickedPositions[i] + rangeStart;
            if (position < view.ViewStart() || position >= view.ViewEnd())
                continue;
            int const x = view.XOf(position);
            p.setPen(QPen(kind == 1 ? QColor(255, 0, 0) : QColor(0, 255, 0), t.clickedSources[i] ? 2 : 1));
            p.drawLine(x, r.top(), x, r.bottom());
            if (t.clickedBars[i] > 0) {
                p.setPen(Qt::white);
                p.drawText(QPoint(x + 2, r.top() + 2 + p.fontMetrics().ascent()),
                    QStringLiteral(" %1:%2").arg(t.clickedBars[i]).arg(beatNumber));
            }
        }
    }

    std::vector<int32_t> const& taps = dialog->TapMarks();
    for (size_t k = 0; k < taps.size(); ++k) {
        int32_t const position = taps[k];
        if (position < view.ViewStart() || position >= view.ViewEnd())
            continue;
        int const x = view.XOf(position);
        p.setPen(QPen(QColor(0, 0, 255), 1, Qt::DotLine));
        p.drawLine(x, r.top(), x, r.bottom());
        p.drawText(QPoint(x + 2, r.bottom() - 12 + p.fontMetrics().ascent()), QStringLiteral(" %1").arg(k + 1));
    }
}

} // namespace vistrel
