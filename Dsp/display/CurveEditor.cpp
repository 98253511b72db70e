/*
 * Turns mouse strokes into filter curve values. Rows are stored per window column in drawnPoints,
 * where 0 means that nothing was drawn, and ApplyCurveStroke later samples these rows and writes
 * gains and target levels per FFT bin. The last position and the stroke range live in the engine's
 * spectrumBuffers between calls, so a move continues from the one before. ApplyCurveStroke must
 * run before ClearDrawnPoints for a stroke to take effect.
 */
#include "Dsp/display/CurveEditor.h"

#include "Dsp/display/SpectrumScales.h"
#include "Dsp/restoration/FFTRestorationEngine.h"
#include "platform/ui/MessageWindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vistrel {

namespace {

    constexpr int kColumns = 1000;

    // A null window counts as not captured, so callers need no check of their own.
    bool Captured(const ui::MessageTarget* window) { return window && window->HasCapture(); }

    bool StrictlyInside(const GraphRect& r, int x, int y)
    {
        return r.left < x && x < r.right && r.top < y && y < r.bottom;
    }

} // namespace

void ClearDrawnPoints(CFFTRestorationEngine& engine)
{
    std::fill(std::begin(engine.spectrumGeometry->drawnPoints), std::end(engine.spectrumGeometry->drawnPoints), 0.0f);
}

void BeginCurveStroke(CFFTRestorationEngine& engine, const ui::MessageTarget* window, int y, int x)
{
    if (Captured(window))
        return;
    SpectrumBuffers& b = *engine.spectrumBuffers;
    if (StrictlyInside(*engine.graphRect, x, y))
        b.curveEdited = 1;
    ClearDrawnPoints(engine);
    b.strokeStartX = b.lastX;
    b.strokeX = int16_t(x);
}

void DrawCurveStroke(CFFTRestorationEngine& engine, const ui::MessageTarget* window, int y, int x)
{
    SpectrumBuffers& b = *engine.spectrumBuffers;
    if (b.drawing != 1 || Captured(window) || !StrictlyInside(*engine.graphRect, x, y))
        return;
    float* points = engine.spectrumGeometry->drawnPoints;
    b.curveEdited = 1;
    if (x >= 0 && x < kColumns)
        points[x] = float(y);
    if (x != b.lastX) {
        // The division is defined because x differs from lastX here. From (100, 50) to (104, 58)
        // the slope is 2, and the loop walks back from 104, giving columns 103, 102 and 101 the
        // rows 56, 54 and 52.
        float const slope = float(b.lastY - y) / float(b.lastX - x);
        if (b.hasLast == 1) {
            b.strokeStartX = b.lastX;
            b.strokeX = int16_t(x);
            int const dir = b.lastX > x ? 1 : -1;
            int column = x;
            for (; column != b.lastX; column += dir) {
                if (column >= 0 && column < kColumns)
                    points[column] = float(y) + slope * float(column - x);
            }
            // The column of the previous point: refilled from its neighbour
            // when the points were cleared since that move.
            if (column > 1 && column < kColumns && points[column] == 0.0f)
                points[column] = points[column - 1];
        }
        b.hasLast = 1;
    }
    b.lastX = int16_t(x);
    b.lastY = int16_t(y);
}

void EndCurveStroke(CFFTRestorationEngine& engine, ui::MessageTarget* window)
{
    if (!Captured(window))
        return;
    window->ReleaseCapture();
    window->Invalidate();
    SpectrumBuffers& b = *engine.spectrumBuffers;
    b.strokeStartX = 0;
    b.lastX = 0;
    b.strokeX = 0;
}

void ApplyCurveStroke(CFFTRestorationEngine& engine)
{
    SpectrumSettings const& s = *engine.spectrumSettings;
    SpectrumBuffers& b = *engine.spectrumBuffers;
    CFFTParameterStore& store = *engine.paramStore;
    // floorLevel is in dB, offset by 120: -120 gives a floor of 1, -60 gives 1000.
    float const floor = std::pow(10.0f, (float(s.floorLevel) + 120.0f) * 0.05f);
    float* target = nullptr;
    float const* analysis = nullptr;
    int targetEntries = b.bufferLength;
    int analysisEntries = b.bufferLength;
    switch (s.spectrumTarget) {
    case 2:
        target = b.spectrum2;
        analysis = b.analysis2;
        break;
    case 3:
        target = b.spectrum3;
        analysis = b.analysis3;
        break;
    default:
        target = b.spectrum1;
        analysis = store.GetDenoiserBufferByName("Analysebuffer");
        analysisEntries = store.GetDenoiserBufferEntries(13);
        break;
    }
    float* gain = store.GetFilterBuffer(10, 0);
    int const gainEntries = store.GetFilterBufferEntries(10);
    if (!target || !analysis || !gain)
        return;
    ComputeSpectrumView(engine);
    ComputeGainAxis(engine);
    SpectrumGeometry const& g = *engine.spectrumGeometry;
    GraphRect const& r = *engine.graphRect;
    float const w = float(r.right - r.left);
    int const half = DisplayFftSize(engine) / 2;
    // The shortest array sets the last bin that may be written, so arrays of differing length are
    // not overrun.
    int const limit = std::min({ half, targetEntries - 1, analysisEntries - 1, gainEntries - 1 });
    float const* p = g.drawnPoints;
    bool const logScale = s.frequencyScale == 2;
    for (int i = 0; i < kColumns; ++i) {
        if (p[i] == 0.0f)
            continue;
        // Rows between two drawn columns are interpolated; when the next column is empty or
        // outside the array, the row moves on by 1 pixel across the column.
        float const m = (i + 1 < kColumns && p[i + 1] != 0.0f) ? p[i + 1] - p[i] : 1.0f;
        float d;
        if (logScale)
            d = OffsetToBin(engine, float(i + 1 - r.left)) - OffsetToBin(engine, float(i - r.left));
        else
            d = w > 0.0f ? g.visibleBins / w : 0.0f;
        // Sampling five times per bin keeps bins from being skipped: with d = 4 bins per column
        // the step is 0.05, or 20 samples. A step above 1 still samples the column once, at its
        // left edge.
        float const step = d > 0.0f ? 0.2f / d : 0.4f;
        for (float v = float(i); v < float(i + 1); v += step) {
            int const a = int(OffsetToBin(engine, v - float(r.left)));
            float const e = p[i] + (v - float(i)) * m;
            if (a < 0 || a > half || a > limit)
                continue;
            if (s.filterApply == 3) {
                target[a] = YToLevel(engine, e);
                // The floor is a power of ten and so positive, which keeps the division below from
                // meeting a zero. Weaker bins keep their analysis level and unity gain.
                if (analysis[a] < floor) {
                    target[a] = analysis[a];
                    gain[a] = 1.0f;
                } else {
                    gain[a] = target[a] / analysis[a];
                }
            } else if (s.filterApply == 2) {
                // Rows above the zero line amplify: with zeroLine 100, pixelsPerDb 2 and row 60
                // the distance is 20 dB, a gain of 10.
                gain[a] = g.pixelsPerDb != 0.0f ? std::pow(10.0f, (g.zeroLine - e) / (g.pixelsPerDb * 20.0f)) : 1.0f;
                target[a] = gain[a] * analysis[a];
            }
        }
    }
}

} // namespace vistrel
