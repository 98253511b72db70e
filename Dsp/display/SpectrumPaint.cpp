/*
 * Paints the spectrum in three forms: the filter display, the dehisser display and the denoiser
 * view. The first two draw into a memory bitmap with its own origin, so they move the engine's
 * shared graph rectangle there, draw axes and curves through helpers that read it, put it back and
 * copy the bitmap to the window. The denoiser view draws straight onto its target and borrows the
 * shared settings instead, restoring them at the end. In all three, ComputeSpectrumView has to run
 * after the rectangle and settings are in place and before anything is drawn.
 */
#include "Dsp/display/SpectrumPaint.h"

#include "Dsp/display/SpectrumScales.h"
#include "Dsp/restoration/FFTRestorationEngine.h"
#include "Dsp/restoration/NoisePrintAnalysis.h"
#include "platform/gdi/DeviceContext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <locale.h>
#include <string>

namespace vistrel {

namespace {

    constexpr win::COLORREF kLevelTextColour = 0xFF0000; // blue

    // Formats with a decimal point whatever the user's locale is. uselocale changes the calling
    // thread alone, so other threads keep their number format. If the "C" locale cannot be
    // created, the text is formatted in the current one.
    std::string FormatC(const char* format, double value)
    {
        locale_t const c = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
        locale_t const old = c ? uselocale(c) : locale_t(0);
        char text[48];
        std::snprintf(text, sizeof text, format, value);
        if (c) {
            // The old locale goes back first, because a locale object must not be freed while a
            // thread still uses it.
            uselocale(old);
            freelocale(c);
        }
        return text;
    }

    std::string FormatInt(int value) { return std::to_string(value); }

    // A pen without a positive width counts as absent. PaintSpectrum asks this before drawing a
    // curve, because Select would raise such a width to 1 and draw it anyway.
    bool PenExists(const DisplayPen& pen) { return pen.width > 0; }

    void Select(gdi::DeviceContext& dc, const DisplayPen& pen)
    {
        dc.SelectPen(gdi::Pen { gdi::PS_SOLID, std::max(pen.width, 1), gdi::ToColorRef(pen.colour) });
    }

    // Halves go away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
    int Round(float v) { return int(std::lround(v)); }

    /// Draws the segment (x0, y0) - (x1, y1) cut to fromX .. toX.
    void ClippedSegment(gdi::DeviceContext& dc, float x0, float y0, float x1, float y1, int fromX, int toX)
    {
        // The ends are put in rising x order, so that the two cuts below can treat (x0, y0) as the
        // left end.
        if (x1 < x0) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        if (x1 < fromX || x0 > toX)
            return;
        // Cutting (0, 0) - (10, 20) to 4 .. 7 first moves the left end to (4, 8); the right cut
        // then works from that point and ends at (7, 14), still on the same line. The test x1 > x0
        // keeps a vertical segment from dividing by zero.
        if (x0 < fromX && x1 > x0) {
            y0 = y0 + (y1 - y0) * (fromX - x0) / (x1 - x0);
            x0 = float(fromX);
        }
        if (x1 > toX && x1 > x0) {
            y1 = y0 + (y1 - y0) * (toX - x0) / (x1 - x0);
            x1 = float(toX);
        }
        dc.MoveTo(Round(x0), Round(y0));
        dc.LineTo(Round(x1), Round(y1));
    }

    /// The bins a curve walks: from one left of the first shown bin to two
    /// right of the last, within 0 .. last entry.
    void CurveBins(const CFFTRestorationEngine& e, int entries, int& from, int& to)
    {
        SpectrumGeometry const& g = *e.spectrumGeometry;
        int const half = DisplayFftSize(e) / 2;
        // With a first shown bin of 100.4 and a last of 200.2 the walk covers bins 99 to 203, so
        // line segments reach past both edges and are cut there. When the arrays are too short,
        // from can exceed to, and the callers' loops then do nothing.
        from = std::max(0, int(std::floor(g.firstShownBin)) - 1);
        // The arrays hold the bins below N/2 (noise prints have no more).
        to = std::min({ int(std::ceil(g.lastShownBin)) + 2, half - 1, entries - 1 });
    }

} // namespace

// Styles other than 2 share the first lock. The mutexes are function statics, created once in a
// thread-safe way, so the returned reference stays valid for later calls.
std::mutex& DisplayPaintLock(int style)
{
    static std::mutex styleOne;
    static std::mutex styleTwo;
    return style == 2 ? styleTwo : styleOne;
}

void DrawFrequencyAxis(CFFTRestorationEngine& engine, gdi::DeviceContext& dc, int fromX, int toX)
{
    SpectrumSettings const& s = *engine.spectrumSettings;
    GraphRect const& r = *engine.graphRect;
    SpectrumGeometry const& g = *engine.spectrumGeometry;
    // The range limits the grid lines only; labels are written for the full width even when a
    // strip is repainted.
    fromX = std::clamp(fromX, int(r.left), int(r.right));
    toX = std::clamp(toX, int(r.left), int(r.right));
    float const w = float(r.right - r.left);
    // At least one division is kept, because the width is divided by this count.
    int const n = std::max<int>(s.labelMode == 2 ? r.noteLabels : r.hzLabels, 1);
    float const spacing = w / float(n);
    float const rate = float(g.sampleRate > 0 ? g.sampleRate : 1);
    float const fftSize = float(DisplayFftSize(engine));
    bool const grid = s.grid == 2;
    bool const labels = r.noLabels == 0;
    int const half = r.left / 2;
    int const labelY = r.top - 16;
    Select(dc, engine.displayPens->grid);

    auto gridLine = [&](int x) {
        if (grid && x >= fromX && x <= toX) {
            dc.MoveTo(x, r.top);
            dc.LineTo(x, r.bottom);
        }
    };
    // At 44100 Hz and an FFT size of 2048, 1000 Hz lies at bin 46.4; the fraction is kept for
    // exact placement.
    auto binOfFrequency = [&](double f) { return float(f * fftSize / rate); };

    if (s.labelMode != 2) {
        for (int k = 0; k <= n; ++k) {
            int const x = Round(float(r.left) + float(k) * spacing);
            // Marks are evenly spaced in pixels and their frequency is read back from the scale,
            // so the same loop serves linear and logarithmic views.
            float const bin = OffsetToBin(engine, float(k) * spacing);
            double const f = double(bin) * rate / fftSize;
            gridLine(x);
            if (!labels)
                continue;
            // From 1000 Hz on the fraction is cut off: 2756.25 is written as 2756, while 689.06 is
            // written as 689.1.
            std::string const text = f == 0.0 ? "0" : f >= 1000.0 ? FormatInt(int(f)) : FormatC("%#.1f", f);
            // With left 37 and a spacing of 40, mark 3 has its line at 157 and its text at 18 +
            // 120 + 10 = 148, so the text straddles the line. The first label starts at the left
            // edge, and the last one goes without the extra 10 to stay further in.
            int const lx = k == 0 ? r.left : k == n ? half + Round(float(n) * spacing) : half + Round(float(k) * spacing) + 10;
            dc.TextOut(lx, labelY, text);
        }
        return;
    }

    // Note names.
    auto noteAt = [&](int semitone, bool last) {
        // Semitones are counted from 880 Hz: 12 gives 1760 Hz and -12 gives 440 Hz.
        double const f = 880.0 * std::exp2(double(semitone) / 12.0);
        float const offset = BinToOffset(engine, binOfFrequency(f));
        int const x = r.left + Round(offset);
        if (x < r.left || x > r.right)
            return;
        // A note slightly below the first shown bin can round onto the left edge; on the
        // logarithmic scale it is dropped instead of being drawn there.
        if (s.frequencyScale == 2 && offset <= 0.0f && binOfFrequency(f) < g.firstShownBin)
            return;
        gridLine(x);
        if (!labels)
            return;
        int const o = x - r.left;
        std::string const name = NoteNameOfSemitone(FormatLabelNumber(double(semitone)));
        dc.TextOut(last ? half + o + 9 : half + o + 20, labelY, name);
    };
    if (s.frequencyScale == 2) {
        // The logarithms below need a positive first bin and a ratio above 1.
        if (g.firstShownBin <= 0.0f || g.lastShownBin <= g.firstShownBin)
            return;
        // The shown range is measured in semitones: bins 20 to 20480 span a ratio of 1024, or 120
        // semitones, which with 12 labels gives a step of 10. When zoomed in far, the step stays
        // at one semitone so that the loop still advances.
        double const span = 12.0 * std::log2(double(g.lastShownBin) / double(g.firstShownBin));
        int const step = std::max(1, int(span / double(n)));
        int const s0 = int(12.0 * std::log2(double(g.firstShownBin) * rate / fftSize / 880.0));
        int count = int(span);
        // The loop may run well past the right edge; noteAt discards the notes that fall outside
        // the graph.
        if (count <= 150)
            count = 150;
        for (int k = 1; k <= count + 1; ++k)
            noteAt(s0 + k * step, k == count + 1);
    } else {
        for (int k = 0; k <= n; ++k) {
            double const f = double(OffsetToBin(engine, float(k) * spacing)) * rate / fftSize;
            if (f <= 0.0)
                continue;
            // On the linear scale the nearest semitone to an evenly spaced mark is taken, and
            // noteAt draws it at its own position. A mark at 1000 Hz gives semitone 2, so line and
            // name move to 987.8 Hz.
            noteAt(int(std::lround(12.0 * std::log2(f / 880.0))), k == n);
        }
    }
}

void DrawLevelAxis(CFFTRestorationEngine& engine, gdi::DeviceContext& dc, int fromX, int toX)
{
    // In filter mode 2 the horizontal grid comes from the gain scale, in modes 1 and 3 from the
    // level scale, so the two do not draw competing lines.
    DrawLevelScale(engine, dc, fromX, toX);
    DrawGainScale(engine, dc, fromX, toX);
}

void DrawLevelScale(CFFTRestorationEngine& engine, gdi::DeviceContext& dc, int fromX, int toX)
{
    SpectrumSettings const& s = *engine.spectrumSettings;
    GraphRect const& r = *engine.graphRect;
    fromX = std::clamp(fromX, int(r.left), int(r.right));
    toX = std::clamp(toX, int(r.left), int(r.right));
    float const h = float(r.bottom - r.top);
    bool const grid = s.grid == 2;
    bool const labels = r.noLabels == 0;
    Select(dc, engine.displayPens->grid);

    dc.SetTextColor(kLevelTextColour);
    int const n = std::max<int>(r.levelLabels, 1);
    float const step = h / float(n);
    for (int k = 0; k <= n; ++k) {
        float const y = float(r.top) + float(k) * step;
        // Rows are evenly spaced in pixels and the level is read back from the scale, so the
        // labels fit whichever level scale is chosen.
        float const level = YToLevel(engine, y);
        // The label is relative to a level of 1000000: that level reads 0 dB and a level of 1000
        // reads -60 dB. The lower bound keeps the logarithm finite for a zero or negative level.
        double const e = 20.0 * std::log10(std::max(double(level), 1e-30)) - 120.0;
        if ((s.filterApply == 1 || s.filterApply == 3) && grid) {
            dc.MoveTo(fromX, Round(y));
            dc.LineTo(toX, Round(y));
        }
        if (!labels)
            continue;
        std::string const text = e > -100.0 ? FormatC("%.1f", e) : FormatInt(int(e));
        // The text is moved left by its expected width: -60.0 starts 29 pixels before the graph,
        // -6.0 starts 23 before it, and values without a minus sign need 3 less, so 0.0 starts 19
        // before it.
        int t = e == 0.0 ? 22 : std::fabs(e) >= 10.0 ? 29 : 23;
        if (e >= 0.0)
            t -= 3;
        // The top label hangs below its row and the bottom one stands above it, which keeps both
        // within the height of the graph; those between are centred on their row.
        int const ty = k == 0 ? Round(y) : k == n ? Round(y) - 15 : Round(y) - 5;
        dc.TextOut(r.left - t, ty, text);
    }

}

void DrawGainScale(CFFTRestorationEngine& engine, gdi::DeviceContext& dc, int fromX, int toX)
{
    SpectrumSettings const& s = *engine.spectrumSettings;
    GraphRect const& r = *engine.graphRect;
    fromX = std::clamp(fromX, int(r.left), int(r.right));
    toX = std::clamp(toX, int(r.left), int(r.right));
    float const h = float(r.bottom - r.top);
    bool const grid = s.grid == 2;
    bool const labels = r.noLabels == 0;
    Select(dc, engine.displayPens->grid);
    // The zero line and the pixels per dB are read below, so the gain axis is brought up to date
    // first.
    ComputeGainAxis(engine);
    SpectrumGeometry const& g = *engine.spectrumGeometry;
    dc.SetTextColor(gdi::ToColorRef(r.gainTextColour));
    int const gn = std::max<int>(r.gainLabels, 1);
    // The distance between rows is a whole number of pixels, at least 1: a height of 200 with 8
    // labels gives 25.
    int const gstep = std::max(1, int(std::floor(h / float(gn) + 0.5f)));
    // The zero line need not lie in the middle of the graph, so grid rows are tried up to 30
    // beyond the label count on both sides. Labels stay within the count itself.
    for (int k = -(gn + 30); k <= gn + 30; ++k) {
        int const y = Round(g.zeroLine + float(k * gstep));
        if (y < r.top || y > r.bottom)
            continue;
        // Rows grow downwards, so positive k means attenuation: with 2 pixels per dB and a row
        // distance of 25, k = 2 is 50 pixels down and reads -25 dB.
        double const gain = g.pixelsPerDb != 0.0f ? -double(k * gstep) / g.pixelsPerDb : 0.0;
        if (s.filterApply == 2 && grid) {
            dc.MoveTo(fromX, y);
            dc.LineTo(toX, y);
        }
        if (!labels || k < -gn || k > gn)
            continue;
        // The zero row has a fixed text, because negating 0.0 gives a negative zero, which printf
        // writes as -0.0.
        if (k == 0) {
            dc.TextOut(r.right + 8, y - 5, "0.0");
            continue;
        }
        std::string const text = (gain <= -10.0 || gain >= 10.0) ? FormatInt(int(gain)) : FormatC("%.1f", gain);
        dc.TextOut(r.right + 7, y - 5, text);
    }
}

void DrawLevelCurve(CFFTRestorationEngine& engine, gdi::DeviceContext& dc, const float* levels, int entries,
    int fromX, int toX)
{
    // Missing curves are accepted and draw nothing, so painters can pass a set's arrays without
    // checking them.
    if (!levels || entries <= 0)
        return;
    SpectrumSettings const& s = *engine.spectrumSettings;
    GraphRect const& r = *engine.graphRect;
    SpectrumGeometry const& g = *engine.spectrumGeometry;
    int from = 0, to = 0;
    CurveBins(engine, entries, from, to);
    bool const lines = s.drawMode != 2;
    auto point = [&](int bin, float& x, float& y) {
        // On the linear scale, line points beyond the last shown bin are pinned to it, so the
        // curve ends at the right edge. On the logarithmic scale they keep their place and
        // ClippedSegment cuts them.
        float b = float(bin);
        if (lines && s.frequencyScale != 2 && b >= g.lastShownBin)
            b = g.lastShownBin;
        x = float(r.left) + BinToOffset(engine, b);
        // Levels below the axis stay on the bottom edge.
        y = std::clamp(LevelToY(engine, levels[bin], !lines), float(r.top), float(r.bottom));
    };
    if (!lines) {
        // Each bar stands on the bottom edge and takes one pixel column; bins sharing a column
        // draw over one another, so the tallest one shows.
        for (int bin = from; bin <= to; ++bin) {
            float x = 0, y = 0;
            point(bin, x, y);
            int const ix = Round(x);
            if (ix < fromX || ix > toX)
                continue;
            dc.MoveTo(ix, r.bottom);
            dc.LineTo(ix, Round(y));
        }
        return;
    }
    // The last bin is left out as a start, because every segment also reads bin + 1.
    for (int bin = from; bin < to; ++bin) {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        point(bin, x0, y0);
        point(bin + 1, x1, y1);
        ClippedSegment(dc, x0, y0, x1, y1, fromX, toX);
    }
}

void DrawGainCurve(CFFTRestorationEngine& engine, gdi::DeviceContext& dc, const float* gains, int entries, int fromX,
    int toX)
{
    if (!gains || entries <= 0)
        return;
    ComputeGainAxis(engine);
    GraphRect const& r = *engine.graphRect;
    int from = 0, to = 0;
    CurveBins(engine, entries, from, to);
    // Unlike levels, gains are not held between top and bottom here; the painters set a clip
    // rectangle around the graph before calling, and other callers need to do the same.
    for (int bin = from; bin < to; ++bin) {
        float const x0 = float(r.left) + BinToOffset(engine, float(bin));
        float const x1 = float(r.left) + BinToOffset(engine, float(bin + 1));
        ClippedSegment(dc, x0, GainToY(engine, gains[bin]), x1, GainToY(engine, gains[bin + 1]), fromX, toX);
    }
}

void PaintSpectrum(CFFTRestorationEngine& engine, int fromX, int toX, gdi::DeviceContext& window, int32_t repeat,
    const float* analysis, int analysisEntries, const float* spectrum, int spectrumEntries)
{
    // When another paint holds the lock, this one is dropped instead of waiting, so the caller is
    // not blocked and the window keeps its present picture.
    std::unique_lock<std::mutex> lock(DisplayPaintLock(1), std::try_to_lock);
    if (!lock.owns_lock())
        return;
    SpectrumSettings const& s = *engine.spectrumSettings;
    GraphRect& r = *engine.graphRect;
    DisplayPens const& pens = *engine.displayPens;
    bool const labels = r.noLabels == 0;
    // The margins hold the axis labels and vanish when labels are off, which lets the graph fill
    // the copied area.
    int const ml = labels ? 37 : 0, mt = labels ? 20 : 0, mr = labels ? 32 : 0, mb = labels ? 20 : 0;
    fromX = std::clamp(fromX, int(r.left), int(r.right));
    toX = std::clamp(toX, int(r.left), int(r.right));
    // A range narrower than the graph means a strip repaint, in which the rest of the picture is
    // taken over from the window.
    bool const strip = fromX != r.left || toX != r.right;
    int const w = r.right - r.left;
    int const h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return;

    gdi::MemoryDC mem(w + 69, h + 40);
    int const originX = r.left - ml;
    int const originY = r.top - mt;
    // From here until the rectangle is put back it holds bitmap coordinates, so no return may be
    // added in between, or later paints and mouse handling would work with a shifted graph.
    r.savedLeft = r.left;
    r.savedTop = r.top;
    r.savedRight = r.right;
    r.savedBottom = r.bottom;
    r.left = int16_t(ml);
    r.top = int16_t(mt);
    r.right = int16_t(ml + w);
    r.bottom = int16_t(mt + h);
    // Window positions become bitmap positions: with the graph at left 100 and a margin of 37 the
    // origin is 63, so column 150 becomes 87.
    fromX -= originX;
    toX -= originX;
    int const copyW = w + ml + mr + 1;
    int const copyH = h + mt + mb + 1;
    // The old picture comes first, so that the columns outside the strip survive the copy back at
    // the end.
    if (strip)
        mem.BitBlt(0, 0, copyW, copyH, window, originX, originY, gdi::SRCCOPY);

    win::COLORREF const background = gdi::ToColorRef(pens.backgroundBrush);
    if (!strip) {
        win::COLORREF const margin = gdi::ToColorRef(pens.marginBrush);
        mem.FillSolidRect(0, 0, copyW, mt, margin);
        mem.FillSolidRect(0, mt + h + 1, copyW, mb, margin);
        mem.FillSolidRect(0, 0, ml, copyH, margin);
        mem.FillSolidRect(ml + w + 1, 0, mr, copyH, margin);
        mem.FillSolidRect(ml, mt, w + 1, h + 1, background);
        Select(mem, pens.frame);
        mem.MoveTo(r.left, r.top);
        mem.LineTo(r.right, r.top);
        mem.LineTo(r.right, r.bottom);
        mem.LineTo(r.left, r.bottom);
        mem.LineTo(r.left, r.top);
    } else {
        // The fill covers the rows strictly between top and bottom, so the horizontal frame lines
        // taken over from the window remain.
        mem.FillSolidRect(fromX, r.top + 1, toX - fromX + 1, h - 1, background);
    }

    gdi::LogFont font;
    font.height = -11;
    font.faceName = "MS Sans Serif";
    mem.SelectFont(gdi::MakeFont(font));
    mem.SetBkMode(gdi::TRANSPARENT);
    ComputeSpectrumView(engine);

    CFFTParameterStore& store = *engine.paramStore;
    // Callers may pass null for either curve; the engine's own analysis and first spectrum then
    // stand in, together with their lengths.
    if (!analysis) {
        analysis = store.GetDenoiserBufferByName("Analysebuffer");
        analysisEntries = store.GetDenoiserBufferEntries(13);
    }
    SpectrumBuffers& b = *engine.spectrumBuffers;
    if (!spectrum) {
        spectrum = b.spectrum1;
        spectrumEntries = b.spectrum1 ? b.bufferLength : 0;
    }
    float const* gain = store.GetFilterBuffer(10, 0);
    int const gainEntries = store.GetFilterBufferEntries(10);
    int const setEntries = b.bufferLength;

    int const cd = s.curveDisplay;
    int const fa = s.filterApply;
    // The three flags together choose the curves. With filterApply 1 the analysis is shown alone
    // at every curveDisplay. With 2, curveDisplay 1 shows the gain, 2 adds the spectrum and 3 adds
    // the analysis. With 3, curveDisplay 1 shows the spectrum, 2 adds the analysis and 3 adds the
    // gain.
    bool const showAnalysis = (cd == 3 && fa >= 1 && fa <= 3) || (cd == 2 && (fa == 1 || fa == 3)) || (cd == 1 && fa == 1);
    bool const showSpectrum = ((cd == 2 || cd == 3) && (fa == 2 || fa == 3)) || (cd == 1 && fa == 3);
    bool const showGain = (cd == 3 && (fa == 2 || fa == 3)) || ((cd == 1 || cd == 2) && fa == 2);
    // Out-of-range targets fall back to the nearest set, which keeps the index within the
    // three-entry tables below.
    int const set = std::clamp(s.spectrumTarget, 1, 3) - 1;
    // The passed arrays serve the first set alone; sets 2 and 3 read the engine's buffers, whose
    // common length is bufferLength.
    float const* setAnalysis[3] = { analysis, b.analysis2, b.analysis3 };
    int const setAnalysisEntries[3] = { analysisEntries, setEntries, setEntries };
    float const* setSpectrum[3] = { spectrum, b.spectrum2, b.spectrum3 };
    int const setSpectrumEntries[3] = { spectrumEntries, setEntries, setEntries };
    float const* setGain[3] = { gain, b.curve2, b.curve3 };
    int const setGainEntries[3] = { gainEntries, setEntries, setEntries };

    // With a repeat of 0 the axes and curves are left out, and the background is still copied to
    // the window.
    for (int32_t pass = 0; pass < repeat; ++pass) {
        DrawFrequencyAxis(engine, mem, fromX, toX);
        // The axes come before the clip rectangle is set, because their labels lie outside the
        // graph.
        DrawLevelAxis(engine, mem, fromX, toX);
        // Curves stay inside the graph.
        mem.Painter().setClipRect(QRect(r.left, r.top, w + 1, h + 1));
        if (showAnalysis && PenExists(pens.curves[set][0])) {
            Select(mem, pens.curves[set][0]);
            DrawLevelCurve(engine, mem, setAnalysis[set], setAnalysisEntries[set], fromX, toX);
        }
        if (showSpectrum && PenExists(pens.curves[set][1])) {
            Select(mem, pens.curves[set][1]);
            DrawLevelCurve(engine, mem, setSpectrum[set], setSpectrumEntries[set], fromX, toX);
        }
        if (showGain && PenExists(pens.curves[set][2])) {
            Select(mem, pens.curves[set][2]);
            DrawGainCurve(engine, mem, setGain[set], setGainEntries[set], fromX, toX);
        }
        // Clipping is lifted again for the next pass, which writes labels in the margins.
        mem.Painter().setClipping(false);
    }

    r.left = r.savedLeft;
    r.top = r.savedTop;
    r.right = r.savedRight;
    r.bottom = r.savedBottom;
    mem.Flush();
    window.BitBlt(originX, originY, copyW, copyH, mem, 0, 0, gdi::SRCCOPY);

    SpectrumGeometry& g = *engine.spectrumGeometry;
    // The view is computed again with the window's own rectangle, so the geometry left behind fits
    // mouse positions. On the logarithmic scale the first bin is read back from offset 0 instead
    // of being taken from firstBin.
    if (g.zoomLevel != 0.0f) {
        ComputeSpectrumView(engine);
        g.recordedFirstBin = s.frequencyScale == 2 ? OffsetToBin(engine, 0.0f) : g.firstBin;
    }
    TakeSettingsSnapshot(engine);
}

void PaintEngineDisplay(CFFTRestorationEngine& engine, int fromX, int toX, gdi::DeviceContext& window, int32_t repeat,
    const float* analysis, int analysisEntries, const float* spectrum, int spectrumEntries)
{
    // Without its settings, rectangle, geometry or pens the display is skipped. The spectrum
    // buffers and the parameter store are used without a check, so they must exist by the time a
    // paint arrives.
    if (!engine.spectrumSettings || !engine.graphRect || !engine.spectrumGeometry || !engine.displayPens)
        return;
    if (engine.spectrumSettings->editorKind == 1) {
        PaintSpectrum(engine, fromX, toX, window, repeat, analysis, analysisEntries, spectrum, spectrumEntries);
    } else if (engine.spectrumSettings->editorKind == 2) {
        CFFTParameterStore& store = *engine.paramStore;
        // PaintDehisserDisplay uses the arrays as they are passed, so the defaults are filled in
        // here; PaintSpectrum does this for itself.
        if (!analysis) {
            analysis = store.GetDenoiserBufferByName("Analysebuffer");
            analysisEntries = store.GetDenoiserBufferEntries(kAnalysisBufferId);
        }
        if (!spectrum) {
            spectrum = engine.spectrumBuffers->spectrum1;
            spectrumEntries = spectrum ? engine.spectrumBuffers->bufferLength : 0;
        }
        PaintDehisserDisplay(engine, fromX, toX, window, repeat, analysis, analysisEntries, spectrum, spectrumEntries);
    }
}

void DeleteDisplayPens(CFFTRestorationEngine& engine)
{
    // The pens go back to their default values while the object itself stays, so pointers to it
    // remain valid.
    if (engine.displayPens)
        *engine.displayPens = DisplayPens {};
}

} // namespace vistrel

namespace vistrel {

void PaintDenoiserView(CFFTRestorationEngine& engine, gdi::DeviceContext& dc, const QRect& area)
{
    // This check comes before anything is saved or changed, so leaving here needs no restoring.
    // The view holds no paint lock while it swaps shared settings, so it has to run when no other
    // paint of the same engine is under way.
    if (!engine.spectrumSettings || !engine.denoiserSettings || !engine.graphRect || !engine.displayPens)
        return;
    // The view draws with the display's machinery on the denoiser's own
    // settings: the whole spectrum, its level range, no gain axis.
    SpectrumSettings const savedSettings = *engine.spectrumSettings;
    GraphRect const savedRect = *engine.graphRect;
    ShownLevelRange const savedRange = *engine.shownLevelRange;
    float const savedFactor = engine.spectrumBuffers->levelFactor;
    int32_t const savedDisplay = engine.spectrumBuffers->displayFftSize;

    DenoiserSettings const& d = *engine.denoiserSettings;
    CFFTParameterStore& store = *engine.paramStore;
    SpectrumSettings& s = *engine.spectrumSettings;
    s.frequencyScale = d.frequencyScale == 2 ? 2 : 1;
    s.levelScale = d.levelScale == 1 ? 1 : 2;
    // Note names are accepted on the logarithmic scale only; on the linear one the view falls back
    // to frequencies.
    s.labelMode = d.labelMode == 2 && s.frequencyScale == 2 ? 2 : 1;
    s.zoomX = 0;
    s.scrollX = 0.0f;
    s.offsetY = 500; // level zoom 800
    s.grid = 2;
    s.drawMode = d.drawMode == 2 ? 2 : 1;
    // Mode 3 is one of the two in which DrawLevelScale draws its horizontal grid lines.
    s.filterApply = 3;
    // A denoiser FFT size below 256 is taken as not set, and the display's own size is used.
    engine.spectrumBuffers->displayFftSize = d.fftSize >= 256 ? d.fftSize : s.fftSize;
    float const low = store.GetDenoiserValue("SpektrMin") + 2.0f;
    float const high = store.GetDenoiserValue("SpektrMax");
    // The range is kept usable for a logarithmic scale: the low end must be positive and the high
    // end above it. A low of 12 with a high of 5 becomes 12 .. 12000, a span of 60 dB.
    engine.shownLevelRange->low = low > 0.0f ? low : 1.0f;
    engine.shownLevelRange->high = high > engine.shownLevelRange->low ? high : engine.shownLevelRange->low * 1000.0f;
    engine.spectrumBuffers->levelFactor = 20.0f * (engine.shownLevelRange->high + 1.0f) / engine.shownLevelRange->high;
    GraphRect& r = *engine.graphRect;
    r.left = int16_t(area.left());
    r.top = int16_t(area.top());
    r.right = int16_t(area.left() + area.width());
    r.bottom = int16_t(area.top() + area.height());
    r.noLabels = 0;

    DisplayPens const& pens = *engine.displayPens;
    win::COLORREF const margin = gdi::ToColorRef(pens.marginBrush);
    // The margins are painted outside the given area: 36 pixels to the left, 22 above, 5 to the
    // right and 69 below for labels and legend, so the caller has to leave that room around it.
    dc.FillSolidRect(r.left - 36, r.top - 22, area.width() + 42, 22, margin);
    dc.FillSolidRect(r.left - 36, r.top, 36, area.height() + 70, margin);
    dc.FillSolidRect(r.left, r.bottom + 1, area.width() + 6, 69, margin);
    dc.FillSolidRect(r.right + 1, r.top - 22, 5, area.height() + 23, margin);
    dc.FillSolidRect(r.left, r.top, area.width() + 1, area.height() + 1, gdi::ToColorRef(pens.backgroundBrush));
    Select(dc, pens.frame);
    dc.MoveTo(r.left, r.top);
    dc.LineTo(r.right, r.top);
    dc.LineTo(r.right, r.bottom);
    dc.LineTo(r.left, r.bottom);
    dc.LineTo(r.left, r.top);
    gdi::LogFont font;
    font.height = -11;
    font.faceName = "MS Sans Serif";
    dc.SelectFont(gdi::MakeFont(font));
    dc.SetBkMode(gdi::TRANSPARENT);
    // The geometry is derived from the borrowed settings and the new rectangle, so this call
    // cannot move above them.
    ComputeSpectrumView(engine);
    DrawFrequencyAxis(engine, dc, r.left, r.right);
    DrawLevelScale(engine, dc, r.left, r.right);

    float const* analysis = store.GetDenoiserBufferByName("Analysebuffer");
    int const analysisEntries = store.GetDenoiserBufferEntries(kAnalysisBufferId);
    SpectrumBuffers const& b = *engine.spectrumBuffers;
    float const* spectrum = b.spectrum1;
    int const spectrumEntries = spectrum ? b.bufferLength : 0;
    // From an amplification of 1 on, the spectrum is drawn first and the analysis over it; below 1
    // the order is reversed.
    bool const spectrumFirst = store.GetDenoiserValue("ampfaktor") >= 1.0f;
    struct Curve {
        const float* levels;
        int entries;
        DisplayPen pen;
    } const curves[2] = { { spectrum, spectrumEntries, pens.curves[0][1] }, { analysis, analysisEntries, pens.curves[0][0] } };
    // The axis labels are already written, so the clip rectangle now confines just the curves.
    dc.Painter().setClipRect(QRect(r.left, r.top, area.width() + 1, area.height() + 1));
    for (int i = 0; i < 2; ++i) {
        // Index 0 is the spectrum and index 1 the analysis; 1 - i swaps the order without a second
        // table.
        Curve const& c = curves[spectrumFirst ? i : 1 - i];
        Select(dc, c.pen);
        DrawLevelCurve(engine, dc, c.levels, c.entries, r.left, r.right);
    }
    dc.Painter().setClipping(false);
    // Legend strokes under the graph, the curve drawn first on top.
    for (int i = 0; i < 2; ++i) {
        Curve const& c = curves[spectrumFirst ? i : 1 - i];
        Select(dc, c.pen);
        // The two legend rows lie 18 and 32 pixels below the graph, inside the margin painted
        // above.
        int const y = r.bottom + (i == 0 ? 48 : 62) - 30;
        dc.MoveTo(r.left - 18, y);
        dc.LineTo(r.left + 50, y);
        dc.SetTextColor(gdi::ToColorRef(QColor(Qt::black)));
        // The name follows the curve and not the row: in either order the spectrum is called the
        // noise curve and the analysis the noise print.
        dc.TextOut(r.left + 56, y - 7, (spectrumFirst ? i == 0 : i == 1) ? "Noise curve" : "Noise print");
    }

    *engine.spectrumSettings = savedSettings;
    *engine.graphRect = savedRect;
    *engine.shownLevelRange = savedRange;
    // At this call the settings, rectangle and range are restored already, while the level factor
    // and the display FFT size still belong to the view.
    SnapshotDenoiserSettings(engine);
    engine.spectrumBuffers->levelFactor = savedFactor;
    engine.spectrumBuffers->displayFftSize = savedDisplay;
}

} // namespace vistrel

namespace vistrel {

namespace {

    constexpr win::COLORREF kGainTextColour = 0x008000; // green

    /// The left labels of the dehisser display: levels in the level view,
    /// gains in the gain view; a line across the graph on every label row
    /// while the grid is on (gains: with the gain curve shown).
    void DrawDehisserLevelAxis(CFFTRestorationEngine& engine, gdi::DeviceContext& dc, bool gainView)
    {
        SpectrumSettings const& s = *engine.spectrumSettings;
        GraphRect const& r = *engine.graphRect;
        float const h = float(r.bottom - r.top);
        bool const grid = s.grid == 2;
        Select(dc, engine.displayPens->grid);
        if (!gainView) {
            dc.SetTextColor(kLevelTextColour);
            int const n = std::max<int>(r.levelLabels, 1);
            float const step = h / float(n);
            for (int k = 0; k <= n; ++k) {
                // The last row takes the bottom edge itself, so that rounding the steps cannot
                // leave it a pixel off.
                int const y = k == n ? r.bottom : Round(float(r.top) + float(k) * step);
                float level = YToLevel(engine, float(y));
                // Levels of 1 and below are raised slightly, which ends the scale just above -120
                // dB and keeps the logarithm defined.
                if (level <= 1.0f)
                    level = 1.0001f;
                double const e = 20.0 * std::log10(double(level)) - 120.0;
                if (grid) {
                    dc.MoveTo(r.left, y);
                    dc.LineTo(r.right, y);
                }
                if (r.noLabels)
                    continue;
                // From -10 dB downwards the fraction is cut off, so -45.7 is written as -45 and
                // fits the narrow left margin.
                std::string const text = e > -10.0 ? FormatC("%#.1f", e) : FormatInt(int(e));
                // The text offset follows the length: 19 for 0.0, 23 for -5.0 or -45, and 29 below
                // -100, with one more pixel taken off when drawing.
                int t = e == 0.0 ? 22 : 23;
                if (e >= 0.0)
                    t -= 3;
                if (e < -100.0)
                    t += 6;
                dc.TextOut(r.left - t - 1, k == 0 ? y - 2 : k == n ? y - 8 : y - 3, text);
            }
            return;
        }
        dc.SetTextColor(kGainTextColour);
        // The zero line and scale used by the rows below are brought up to date first.
        ComputeGainAxis(engine);
        SpectrumGeometry const& g = *engine.spectrumGeometry;
        int const gn = std::max<int>(r.gainLabels, 1);
        int const gstep = std::max(1, int(std::floor(h / float(gn) + 0.5f)));
        for (int k = -(gn + 30); k <= gn + 30; ++k) {
            int const y = Round(g.zeroLine + float(k * gstep));
            // Rows up to 5 pixels under the graph are kept, since the rounded row distance can
            // overshoot: a height of 100 with 8 labels gives 13, which puts the eighth row below a
            // zero line at the top at 104.
            if (y < r.top || y > r.bottom + 5)
                continue;
            double const gain = g.pixelsPerDb != 0.0f ? -double(k * gstep) / g.pixelsPerDb : 0.0;
            if (s.filterApply == 2 && grid) {
                dc.MoveTo(r.left, y);
                dc.LineTo(r.right, y);
            }
            if (r.noLabels || k < -gn || k > gn)
                continue;
            // The zero row has its own text, since the computed gain is a negative zero and would
            // be written with a minus sign.
            std::string const text = k == 0 ? std::string("0.0")
                : (gain <= -10.0 || gain >= 10.0) ? FormatInt(int(gain))
                                                  : FormatC("%.1f", gain);
            dc.TextOut(r.left - 22, y - 8, text);
        }
    }

    /// The frequency axis of the dehisser display, in kilohertz; the note
    /// label mode draws nothing.
    void DrawDehisserFrequencyAxis(CFFTRestorationEngine& engine, gdi::DeviceContext& dc, bool gainView)
    {
        SpectrumSettings const& s = *engine.spectrumSettings;
        if (s.labelMode == 2)
            return;
        GraphRect const& r = *engine.graphRect;
        SpectrumGeometry const& g = *engine.spectrumGeometry;
        float const rate = float(g.sampleRate > 0 ? g.sampleRate : 1);
        float const n = float(DisplayFftSize(engine));
        int const labels = std::max<int>(r.hzLabels, 1);
        float const spacing = float(r.right - r.left) / float(labels);
        Select(dc, engine.displayPens->grid);
        dc.SetTextColor(0x000000);
        for (int k = 0; k <= labels; ++k) {
            // The last line is placed on the right edge directly, free of rounding in the spacing.
            int const x = k == labels ? r.right : r.left + Round(float(k) * spacing);
            if (s.grid == 2) {
                dc.MoveTo(x, gainView ? r.top + 3 : r.top);
                dc.LineTo(x, r.bottom);
            }
            if (r.noLabels)
                continue;
            double const f = double(OffsetToBin(engine, float(x - r.left))) * rate / n;
            // Below 1 kHz two decimals are written and above it one: 689 Hz reads 0.69 and 2756 Hz
            // reads 2.8.
            std::string const text = f == 0.0 ? "0" : FormatC(f < 1000.0 ? "%#.2f" : "%#.1f", f * 0.001);
            // The bound moves the rightmost label inwards, because the margin on that side is just
            // 10 pixels wide.
            dc.TextOut(std::min(x - 8, r.right - 24), r.top - 16, text);
        }
    }

} // namespace

void PaintDehisserDisplay(CFFTRestorationEngine& engine, int fromX, int toX, gdi::DeviceContext& window,
    int32_t repeat, const float* analysis, int analysisEntries, const float* spectrum, int spectrumEntries)
{
    // This display has a lock of its own, so it does not hold up PaintSpectrum; a second dehisser
    // paint arriving meanwhile is dropped.
    std::unique_lock<std::mutex> lock(DisplayPaintLock(2), std::try_to_lock);
    if (!lock.owns_lock())
        return;
    SpectrumSettings& s = *engine.spectrumSettings;
    GraphRect& r = *engine.graphRect;
    DisplayPens const& pens = *engine.displayPens;
    CFFTParameterStore& store = *engine.paramStore;
    // The view preset chooses zoom and scroll, for the face as well.
    switch (s.displayExtraA) {
    case 1: s.zoomX = 1; s.scrollX = 1.0f; break;
    case 2: s.zoomX = 69; s.scrollX = 4.0f; break;
    case 3: s.zoomX = 26; s.scrollX = 1000.0f; break;
    default: break;
    }
    // The preset is written before the settings are copied below, so unlike the three borrowed
    // fields it stays in force after the paint.
    if (s.displayExtraA >= 1 && s.displayExtraA <= 3) {
        store.SetValue(kFilterZoomXId, float(s.zoomX), false);
        store.SetValue(kFilterScrollXId, s.scrollX, false);
    }
    int const w = r.right - r.left;
    int const h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return;
    // While the dehisser editor is open, its face decides the label mode,
    // the frequency scale and the draw mode of the picture.
    SpectrumSettings const saved = s;
    if (engine.controlState && engine.controlState->dehisserEditorOpen) {
        s.labelMode = int16_t(store.GetValue(kFilterNoteLabelsId));
        s.frequencyScale = int16_t(store.GetValue(kFilterFrequencyScaleId));
        s.drawMode = int16_t(store.GetValue(kFilterDrawModeId));
    }
    bool const gainView = s.gainView != 0;
    int const ml = 25, mt = 20, mr = 10, mb = 5;
    int const copyW = w + ml + mr + 2;
    int const copyH = h + mt + mb + 2;
    gdi::MemoryDC mem(copyW, copyH);
    int const originX = r.left - ml;
    int const originY = r.top - mt;
    // The rectangle holds bitmap coordinates until it is restored after the drawing, so the code
    // in between must not return early.
    GraphRect const savedRect = r;
    r.left = int16_t(ml);
    r.top = int16_t(mt);
    r.right = int16_t(ml + w);
    r.bottom = int16_t(mt + h);
    mem.FillSolidRect(0, 0, copyW, copyH, gdi::ToColorRef(pens.marginBrush));
    mem.FillSolidRect(ml, mt, w + 1, h + 1, gdi::ToColorRef(pens.backgroundBrush));
    Select(mem, pens.frame);
    mem.MoveTo(r.left, r.top);
    mem.LineTo(r.right, r.top);
    mem.LineTo(r.right, r.bottom);
    mem.LineTo(r.left, r.bottom);
    mem.LineTo(r.left, r.top);
    gdi::LogFont font;
    font.height = -11;
    font.faceName = "MS Sans Serif";
    mem.SelectFont(gdi::MakeFont(font));
    mem.SetBkMode(gdi::TRANSPARENT);
    // This follows the borrowed scale settings and the moved rectangle, since the positions of all
    // curves and labels come from them.
    ComputeSpectrumView(engine);

    SpectrumBuffers const& b = *engine.spectrumBuffers;
    int const cd = s.curveDisplay;
    int const fa = s.filterApply;
    int const set = std::clamp<int>(s.spectrumTarget, 1, 3) - 1;
    float const* setAnalysis[3] = { analysis, b.analysis2, b.analysis3 };
    int const setAnalysisEntries[3] = { analysisEntries, b.bufferLength, b.bufferLength };
    float const* setSpectrum[3] = { spectrum, b.spectrum2, b.spectrum3 };
    int const setSpectrumEntries[3] = { spectrumEntries, b.bufferLength, b.bufferLength };
    bool const showAnalysis = (cd == 3 && fa >= 1 && fa <= 3) || (cd == 2 && (fa == 1 || fa == 3)) || (cd == 1 && fa == 1);
    bool const showSpectrum = ((cd == 2 || cd == 3) && (fa == 2 || fa == 3)) || (cd == 1 && fa == 3);
    bool const showThreshold = (cd == 3 && (fa == 2 || fa == 3)) || ((cd == 1 || cd == 2) && fa == 2);
    // The threshold the dehisser works against (sets 1 and 2: curve2).
    float const* threshold = set == 2 ? b.curve3 : b.curve2;
    for (int32_t pass = 0; pass < repeat; ++pass) {
        DrawDehisserFrequencyAxis(engine, mem, gainView);
        DrawDehisserLevelAxis(engine, mem, gainView);
        mem.Painter().setClipRect(QRect(r.left, r.top, w + 1, h + 1));
        // The gain view shows the filter curve alone, with the first set's gain pen whichever set
        // is chosen; the other view puts up to three curves on the level axis.
        if (gainView) {
            Select(mem, pens.curves[0][2]);
            DrawGainCurve(engine, mem, store.GetFilterBuffer(kFilterCurveBufferId, 0),
                store.GetFilterBufferEntries(kFilterCurveBufferId), r.left, r.right);
        } else {
            if (showAnalysis) {
                Select(mem, pens.curves[set][0]);
                DrawLevelCurve(engine, mem, setAnalysis[set], setAnalysisEntries[set], r.left, r.right);
            }
            if (showSpectrum) {
                Select(mem, pens.curves[set][1]);
                DrawLevelCurve(engine, mem, setSpectrum[set], setSpectrumEntries[set], r.left, r.right);
            }
            if (showThreshold && threshold) {
                Select(mem, pens.curves[set][2]);
                // The threshold array holds levels, as PrepareThresholdDisplay fills it, so it is
                // drawn on the level scale and not as a gain.
                DrawLevelCurve(engine, mem, threshold, b.bufferLength, r.left, r.right);
            }
        }
        mem.Painter().setClipping(false);
    }
    r = savedRect;
    // Just the three borrowed fields are put back, so that the zoom and scroll of a preset are
    // kept.
    s.labelMode = saved.labelMode;
    s.frequencyScale = saved.frequencyScale;
    s.drawMode = saved.drawMode;
    mem.Flush();
    // The complete picture is copied every time, whatever column range the caller asked for.
    window.BitBlt(originX, originY, copyW, copyH, mem, 0, 0, gdi::SRCCOPY);
    (void)fromX;
    (void)toX;
}

} // namespace vistrel
