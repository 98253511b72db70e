/*
 * Maps the spectral editor's graph between pixels and bins, gains and levels, and turns a freehand
 * stroke into curve values. ComputeSpectralGraphView condenses zoom, scroll and axis settings into
 * one view, which the conversion functions only read, so it has to be computed again when a
 * setting changes. FreehandDrawMove collects one y per column, and TransferDrawnCurve sends those
 * columns through XToBin and YToGain or YToLevel into the current curve set. A column value of 0
 * means "not drawn" throughout.
 */
#include "Dsp/spectral/SpectralGraphView.h"

#include <algorithm>
#include <cmath>

#include "Dsp/spectral/SpectralEditSettings.h"

namespace vistrel {

namespace {

    double SafeLog10(double v) { return std::log10(std::max(v, 1e-30)); }

} // namespace

SpectralGraphView ComputeSpectralGraphView(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    const SpectralEditorState& editor = SpectralEditor();
    const SpectralEditSettings& s = editor.settings;
    SpectralGraphView v;
    v.L = left;
    v.T = top;
    v.R = right;
    v.B = bottom;
    v.curveSize = editor.curveSize > 0 ? editor.curveSize : s.Resolution;
    double const nb = std::max(v.curveSize, 1);
    double const half = nb / 2.0;
    double const x = s.Scrollx;
    v.logFrequency = s.Freq_lin_vs_log == 2;
    if (v.logFrequency) {
        double const z = std::max<double>(s.Zoomx, 1.0);
        // Zoom 1 shows all octaves and zoom 1000 only 5 % of them. For 2048 points (10 octaves),
        // zoom 1 and scroll 0 give r = 1024 and bins 1.001 to 1024; zoom 1000 gives r = 1.41, and
        // scroll 999 then shows bins 725 to 1024.
        double const zp = 95.0 * std::log(z) / std::log(1000.0);
        double const octaves = std::log2(half);
        double const vo = (100.0 - zp) * octaves * 0.01;
        double const r = std::pow(2.0, vo);
        double const m = half / r;
        v.first = (x + 1.0) * nb * 0.0005 * m / half + 1.0;
        v.last = std::min(r * v.first, half);
        v.visible = v.last - v.first;
    } else {
        // Zoom 0 shows the whole half spectrum, zoom 1000 a twentieth: 51.2 of 1024 bins. Scroll
        // 1000 puts the last bin at the right edge.
        double const zp = 0.095 * s.Zoomx;
        v.visible = (100.0 - zp) * nb * 0.005;
        double const hidden = half - v.visible;
        v.first = hidden * (x * 0.1) * 0.01;
        v.last = v.first + v.visible;
    }
    v.logLevel = s.dB_lin_vs_log == 2;
    double const amax = std::max<double>(editor.analysisMax, 1e-6);
    double const amin = std::max<double>(editor.analysisMin, 1e-6);
    double const height = double(bottom - top);
    if (v.logLevel) {
        v.levelZoom = s.Zoomy + 300.0;
        double const lmin = SafeLog10(amin);
        double ratio = std::abs(lmin) > 1e-9 ? SafeLog10(amax) / lmin - 1.0 : 0.0;
        // Keeps the division below defined when minimum and maximum coincide or the minimum is 1,
        // whose logarithm is 0.
        if (std::abs(ratio) < 1e-9)
            ratio = -1.0;
        v.levelC = height / ratio;
        double const dbMin = 20.0 * lmin;
        v.levelA = std::abs(dbMin) > 1e-9 ? v.levelC * 790.0 / dbMin : 1.0;
        // At Zoomy 490 the zoom is 790 and levelD becomes 0. With levels 10 to 10000 and height
        // 300, levelC is 100 and levelA 3950, so LevelToY puts 10 on the bottom edge and 10000 on
        // the top edge.
        v.levelD = v.levelA * dbMin / v.levelZoom - v.levelC;
    } else {
        v.levelZoom = s.Zoomy + 1.0;
        v.levelC = amin;
        v.levelA = (height * 500.0) / amax;
    }
    double const range = double(s.Min_Range - s.Max_Range);
    // With Min_Range -60, Max_Range 20 and height 400, 0 dB lies 100 pixels below the top, which
    // makes 5 pixels per dB at Zoomy_Filter 0 and 10 at 1000. y0 ignores that zoom, so the gain
    // axis stretches around 0 dB.
    v.y0 = std::round(top - height / (range != 0.0 ? range : -1.0) * s.Max_Range);
    double const max = s.Max_Range != 0 ? s.Max_Range : 1.0;
    v.pixelsPerDb = (s.Zoomy_Filter * 0.001 + 1.0) * (v.y0 - top) / max;
    // Written as a negation so that NaN is caught too; a Max_Range of 0 also ends here, as y0 then
    // equals top.
    if (!(v.pixelsPerDb > 0.0))
        v.pixelsPerDb = 1.0;
    return v;
}

// The logarithmic axis spaces octaves evenly: with bins 1 to 1024 over 1000 pixels, bin 32 lies at
// 500. The result is not clamped, so bins outside the view fall outside L .. R.
double BinToX(const SpectralGraphView& v, double bin)
{
    double const w = v.R - v.L;
    if (v.logFrequency) {
        double const lf = std::log(std::max(v.first, 1e-9)), ll = std::log(std::max(v.last, 1e-9));
        return v.L + w * (std::log(std::max(bin, 1e-9)) - lf) / (ll - lf != 0.0 ? ll - lf : 1.0);
    }
    return v.L + (bin - v.first) * w / (v.visible != 0.0 ? v.visible : 1.0);
}

double XToBin(const SpectralGraphView& v, double x)
{
    double const w = v.R - v.L != 0 ? double(v.R - v.L) : 1.0;
    if (v.logFrequency) {
        double const lf = std::log(std::max(v.first, 1e-9)), ll = std::log(std::max(v.last, 1e-9));
        return std::exp(lf + (x - v.L) / w * (ll - lf));
    }
    return v.first + (x - v.L) * v.visible / w;
}

double GainToY(const SpectralGraphView& v, double gain)
{
    // Gain 0 counts as 1e-30, or -600 dB, and normally ends at the bottom edge. After clamping,
    // YToGain gives back the edge's gain, not the original one.
    double const y = v.y0 - v.pixelsPerDb * 20.0 * SafeLog10(gain);
    return std::clamp(y, double(v.T), double(v.B));
}

double YToGain(const SpectralGraphView& v, double y) { return std::pow(10.0, ((v.y0 - y) / v.pixelsPerDb) / 20.0); }

double LevelToY(const SpectralGraphView& v, double level)
{
    double y;
    if (v.logLevel) {
        double const value = level > 0.0 ? level : 1.0;
        y = v.B - ((20.0 * SafeLog10(value) * v.levelA) / v.levelZoom - v.levelC) - v.levelD;
    } else {
        y = v.B - (level - v.levelC) * v.levelA / v.levelZoom;
    }
    // Checked before the clamp, which would let NaN through.
    if (!std::isfinite(y))
        y = v.B;
    return std::clamp(y, double(v.T), double(v.B));
}

double YToLevel(const SpectralGraphView& v, double y)
{
    if (v.logLevel) {
        double const a = v.levelA != 0.0 ? v.levelA : 1.0;
        return std::pow(10.0, (v.B - y + v.levelC - v.levelD) * v.levelZoom / a / 20.0);
    }
    double const a = v.levelA != 0.0 ? v.levelA : 1.0;
    return (v.B - y) * v.levelZoom / a + v.levelC;
}

// Leaves havePrevious alone; unless the caller clears it, the next move draws a line from the old
// point.
void ClearDrawBuffer(FreehandStroke& stroke) { std::fill(stroke.columns.begin(), stroke.columns.end(), 0.0f); }

std::pair<int32_t, int32_t> FreehandDrawMove(FreehandStroke& stroke, const SpectralGraphView& v, int32_t x, int32_t y)
{
    int32_t const columns = int32_t(stroke.columns.size());
    // A rejected point leaves the previous one in place, so a pointer that comes back in is joined
    // to the last stored point. With T at 0 or more, a stored y is at least 1 and cannot be
    // mistaken for an empty column.
    if (x <= v.L || x >= v.R || y <= v.T || y >= v.B || x < 0 || x >= columns)
        return { -1, -1 };
    stroke.columns[size_t(x)] = float(y);
    int32_t first = x, last = x;
    if (stroke.havePrevious && stroke.previousX != x && stroke.previousX >= 0 && stroke.previousX < columns) {
        int32_t const a = std::min(stroke.previousX, x), b = std::max(stroke.previousX, x);
        // Either end may be the new point, since strokes run both ways. From (10, 50) to (14, 70)
        // the columns between become 55, 60 and 65.
        float const ya = a == x ? float(y) : stroke.previousY;
        float const yb = b == x ? float(y) : stroke.previousY;
        for (int32_t c = a; c <= b; ++c)
            stroke.columns[size_t(c)] = ya + (yb - ya) * float(c - a) / float(b - a);
        for (int32_t c = a + 1; c <= b; ++c)
            if (stroke.columns[size_t(c)] == 0.0f)
                stroke.columns[size_t(c)] = stroke.columns[size_t(c - 1)];
        first = a;
        last = b;
    }
    stroke.havePrevious = true;
    stroke.previousX = x;
    stroke.previousY = float(y);
    return { first, last };
}

std::vector<std::pair<int32_t, int32_t>> StrokeRepaintSpans(const SpectralGraphView& v, int32_t previousX, int32_t x)
{
    std::vector<std::pair<int32_t, int32_t>> spans;
    auto add = [&](int32_t a, int32_t b) {
        a = std::max(a, v.L);
        b = std::min(b, v.R);
        if (a <= b)
            spans.emplace_back(a, b);
    };
    int32_t const low = std::min(previousX, x), high = std::max(previousX, x);
    if (v.logFrequency && v.visible >= 300.0) {
        // With R = 1000 the split is 625: a segment from 700 to 720 repaints 680 to 740, one from
        // 600 to 640 repaints L to 655 and 605 to 660.
        int32_t const split = int32_t(0.625 * v.R);
        if (low > split) {
            add(low - 20, high + 20);
        } else {
            add(v.L, split + 30);
            if (high > split)
                add(split - 20, high + 20);
        }
    } else if (!v.logFrequency && v.visible >= 200.0) {
        if (x >= previousX)
            add(previousX - 10, x + 10);
        else
            add(x - 30, previousX + 30);
    } else {
        add(v.L, v.R);
    }
    return spans;
}

void TransferDrawnCurve(const FreehandStroke& stroke, const SpectralGraphView& v)
{
    SpectralEditorState& editor = SpectralEditor();
    if (!editor.curvesAllocated)
        return;
    const SpectralEditSettings& s = editor.settings;
    SpectralCurveSet& set = CurrentCurveSet();
    int32_t const half = editor.curveSize / 2;
    // A Threshold of -60 gives 1000, one of -120 gives 1.
    float const threshold = float(std::pow(10.0, (s.Threshold + 120) * 0.05));
    int32_t const columns = int32_t(stroke.columns.size());
    for (int32_t c = 0; c < columns; ++c) {
        float const yc = stroke.columns[size_t(c)];
        if (yc == 0.0f)
            continue;
        float const next = c + 1 < columns ? stroke.columns[size_t(c + 1)] : 0.0f;
        double const slope = next != 0.0f ? double(next - yc) : 1.0;
        double const k = XToBin(v, c + 1) - XToBin(v, c);
        // Takes about five samples per bin, so that a column covering several bins skips none: at
        // 4 bins per column the step is 0.05. Where a column covers less than 0.2 bins, one sample
        // is enough. If several samples hit a bin, the last one wins.
        double const step = k > 0.0 ? 0.2 / k : 0.4;
        for (double at = c; at < c + 1; at += std::max(step, 1e-4)) {
            int32_t const b = int32_t(std::lround(XToBin(v, at)));
            if (b < 0 || b >= half)
                continue;
            double const y = yc + (at - c) * slope;
            size_t const i = size_t(b);
            if (s.Edit_Mode == 3) {
                float target = float(YToLevel(v, y));
                // Bins analysed below the threshold keep their level, so noise between the
                // partials is not pulled up to the drawn line.
                if (set.analysis[i] < threshold)
                    target = set.analysis[i];
                set.target[i] = target;
                // Gain and target are always stored together, so that both describe the same
                // curve. A bin without analysed level gets gain 1 instead of a division by zero.
                set.gain[i] = set.analysis[i] > 0.0f ? target / set.analysis[i] : 1.0f;
            } else {
                set.gain[i] = float(YToGain(v, y));
                set.target[i] = set.analysis[i] * set.gain[i];
            }
        }
    }
}

} // namespace vistrel
