/*
 * Maps between FFT bins, levels and gains and their pixel places in the graph, and turns zoom
 * steps into stored zoom and scroll values. ComputeSpectrumView derives the visible bin range and
 * scale factors from the settings and the graph rectangle into the shared geometry, and
 * ComputeGainAxis does so for gains. The converters read that stored geometry, so it has to be
 * computed again after a change of zoom, scroll, FFT size or rectangle. The denoiser's zoom runs
 * through the same mappings by borrowing the display's state for a moment. Two helpers format
 * label text.
 */
#include "Dsp/display/SpectrumScales.h"

#include "Dsp/restoration/FFTRestorationEngine.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace vistrel {

namespace {

    float Width(const GraphRect& r) { return float(r.right - r.left); }
    float Height(const GraphRect& r) { return float(r.bottom - r.top); }

    /// The level range as the level axis takes it: a lowest level above 0
    /// and a top (highest x level factor) above it.
    void LevelRange(const CFFTRestorationEngine& e, double& low, double& top)
    {
        low = e.shownLevelRange ? e.shownLevelRange->low : 1.0;
        double const high = e.shownLevelRange ? e.shownLevelRange->high : 1.0;
        double const factor = e.spectrumBuffers && e.spectrumBuffers->levelFactor > 0 ? e.spectrumBuffers->levelFactor : 1.0;
        // Written as a negation so that NaN also becomes 1, like zero and negative values;
        // logarithms and divisions by the low level follow.
        if (!(low > 0.0))
            low = 1.0;
        // The factor stretches the top only. Without a shown range both ends are 1, a zero log
        // span that the mappings have to handle.
        top = high * factor;
    }

} // namespace

// The buffers' size wins if it is at least 2, then the settings' size. The minimum of 2 keeps half
// the size, the highest bin, at 1 or more.
int DisplayFftSize(const CFFTRestorationEngine& engine)
{
    int n = engine.spectrumBuffers ? engine.spectrumBuffers->displayFftSize : 0;
    if (n < 2 && engine.spectrumSettings)
        n = engine.spectrumSettings->fftSize;
    return std::max(n, 2);
}

// Settings, rectangle and geometry must exist, as they are used unchecked.
void ComputeSpectrumView(CFFTRestorationEngine& engine)
{
    SpectrumSettings const& s = *engine.spectrumSettings;
    GraphRect const& r = *engine.graphRect;
    SpectrumGeometry& g = *engine.spectrumGeometry;
    float const w = Width(r);
    float const h = Height(r);
    float const n = float(DisplayFftSize(engine));
    float const half = n / 2.0f;
    if (s.frequencyScale == 2) {
        float const zoom = s.zoomX == 0 ? 1.0f : float(s.zoomX);
        // Zoom 1 to 1000 becomes 0 to 95 percent of the octaves hidden. With size 4096 there are
        // 11 octaves, so full zoom leaves 0.55 of one.
        g.zoomPercent = std::log(zoom) * 95.0f / std::log(1000.0f);
        g.octaves = std::log2(half);
        g.visibleOctaves = (100.0f - g.zoomPercent) * g.octaves * 0.01f;
        g.visibleRatio = std::exp2(g.visibleOctaves);
        g.largestFirstBin = half / g.visibleRatio;
        // Amounts to (scrollX + 1) / 1000 * largestFirstBin + 1. The added 1 keeps the start above
        // bin 0, which has no logarithm; UpdateScrollForZoom inverts this formula, so change both
        // together.
        g.firstBin = (s.scrollX + 1.0f) * n * 0.0005f * g.largestFirstBin / half + 1.0f;
        g.firstShownBin = g.firstBin;
        // At full scroll the start lies slightly past largestFirstBin, so the end would overshoot
        // the highest bin without this limit.
        g.lastShownBin = std::min(g.visibleRatio * g.firstShownBin, half);
        g.visibleBins = g.lastShownBin - g.firstShownBin;
        float const lnHalf = std::log(half);
        // Both edges are pixel positions on the unzoomed axis, where bin 1 is at 0 and the highest
        // bin at w; logScale then stretches the part between them to the full width.
        g.logLeft = w * std::log(g.firstShownBin) / lnHalf;
        g.logRight = w * std::log(g.lastShownBin) / lnHalf;
        g.logSpan = w;
        float const span = g.logRight - g.logLeft;
        g.logScale = span > 0.0f ? w / span : 0.0f;
        g.pixelsPerBin = g.visibleBins > 0.0f ? w / g.visibleBins : 0.0f;
        g.scrollPercent = s.scrollX * 0.1f;
    } else {
        g.zoomPercent = float(s.zoomX) * 0.095f;
        g.scrollPercent = s.scrollX * 0.1f;
        // Size 4096 at zoomX 1000 shows 5 percent of 2048 bins, 102.4. The largest first bin is
        // then 1945.6, and scrollX 500 starts the view at 972.8.
        g.visibleBins = (n * 0.005f) * (100.0f - g.zoomPercent);
        g.pixelsPerBin = g.visibleBins > 0.0f ? w / g.visibleBins : 0.0f;
        g.largestFirstBin = half - g.visibleBins;
        g.firstBin = g.scrollPercent * g.largestFirstBin * 0.01f;
        g.firstShownBin = g.firstBin;
        g.lastShownBin = g.firstBin + g.visibleBins;
    }
    GraphRect const& gr = r;
    g.labelCount = s.labelMode == 2 ? gr.noteLabels : gr.hzLabels;

    double low = 1.0, top = 1.0;
    LevelRange(engine, low, top);
    if (s.levelScale == 2) {
        g.levelZoom = float(s.offsetY) + 300.0f;
        double const lowLog = std::log10(low);
        double const ratio = lowLog != 0.0 ? std::log10(top) / lowLog - 1.0 : 0.0;
        // On the log scale levelBase is a pixel distance, on the linear scale a level. With a low
        // level of 1 these log fields become 0; LevelToY and YToLevel don't use them there but
        // work from the range itself.
        g.levelBase = ratio != 0.0 ? float(h / ratio) : 0.0f;
        g.levelScaleFactor = lowLog != 0.0 ? float(g.levelBase * 790.0 / (20.0 * lowLog)) : 0.0f;
        g.levelShift = g.levelZoom != 0.0f ? float(20.0 * lowLog * g.levelScaleFactor / g.levelZoom - g.levelBase) : 0.0f;
    } else {
        g.levelZoom = float(s.offsetY) + 1.0f;
        g.levelScaleFactor = top > 0.0 ? float(500.0 * h / top) : 0.0f;
        g.levelBase = float(low);
        g.levelShift = 0.0f;
    }
}

// Gives pixels from the graph's left edge, not window coordinates. On the log scale bins before
// the view return 0, but bins beyond it give offsets past the right edge.
float BinToOffset(const CFFTRestorationEngine& engine, float bin)
{
    SpectrumGeometry const& g = *engine.spectrumGeometry;
    float const w = Width(*engine.graphRect);
    if (engine.spectrumSettings->frequencyScale == 2) {
        if (bin <= g.firstShownBin || bin <= 0.0f)
            return 0.0f;
        float const half = float(DisplayFftSize(engine)) / 2.0f;
        return g.logScale * (w * std::log(bin) / std::log(half) - g.logLeft);
    }
    float const span = g.lastShownBin - g.firstShownBin;
    return span > 0.0f ? (bin - g.firstShownBin) * w / span : 0.0f;
}

// Inverse of BinToOffset within the view. Linear example: bins 972.8 to 1075.2 over 512 pixels
// give 5 pixels per bin, so offset 136 is bin 1000.
float OffsetToBin(const CFFTRestorationEngine& engine, float offset)
{
    SpectrumGeometry const& g = *engine.spectrumGeometry;
    float const w = Width(*engine.graphRect);
    if (w <= 0.0f)
        return g.firstShownBin;
    if (engine.spectrumSettings->frequencyScale == 2) {
        float const half = float(DisplayFftSize(engine)) / 2.0f;
        if (g.logScale <= 0.0f)
            return g.firstShownBin;
        return std::pow(half, (g.logLeft + offset / g.logScale) / w);
    }
    return offset * (g.lastShownBin - g.firstShownBin) / w + g.firstShownBin;
}

float LevelToY(const CFFTRestorationEngine& engine, float level, bool clamp)
{
    GraphRect const& r = *engine.graphRect;
    SpectrumSettings const& s = *engine.spectrumSettings;
    SpectrumGeometry const& g = *engine.spectrumGeometry;
    double low = 1.0, top = 1.0;
    LevelRange(engine, low, top);
    double y;
    if (s.levelScale == 2) {
        // Zero and negative levels have no logarithm and are taken as 1, which can lie below the
        // graph unless clamp is set.
        double const l = level <= 0.0f ? 1.0 : double(level);
        double const span = std::log10(top / low);
        double const zoom = double(s.offsetY) + 300.0;
        // offsetY 490 makes the zoom factor 1, so the range fills the height exactly; smaller
        // values magnify. For 1 to 10000 over 200 pixels, level 100 then lies 100 pixels above the
        // bottom.
        y = (span != 0.0 && zoom != 0.0) ? r.bottom - Height(r) * (790.0 / zoom) * std::log10(l / low) / span : r.bottom;
    } else {
        y = g.levelZoom != 0.0f ? r.bottom - (double(level) - g.levelBase) * g.levelScaleFactor / g.levelZoom : r.bottom;
    }
    if (clamp)
        y = std::clamp(y, double(r.top), double(r.bottom));
    return float(y);
}

// Inverts the unclamped LevelToY, so a y outside the graph yields a level outside the range. Both
// must keep the same 790 and 300.
float YToLevel(const CFFTRestorationEngine& engine, float y)
{
    GraphRect const& r = *engine.graphRect;
    SpectrumSettings const& s = *engine.spectrumSettings;
    SpectrumGeometry const& g = *engine.spectrumGeometry;
    double low = 1.0, top = 1.0;
    LevelRange(engine, low, top);
    if (s.levelScale == 2) {
        double const span = std::log10(top / low);
        double const zoom = double(s.offsetY) + 300.0;
        double const per = Height(r) * (790.0 / zoom);
        if (per == 0.0)
            return float(low);
        return float(low * std::pow(10.0, (r.bottom - double(y)) * span / per));
    }
    if (g.levelScaleFactor == 0.0f)
        return g.levelBase;
    return float((r.bottom - double(y)) * g.levelZoom / g.levelScaleFactor + g.levelBase);
}

void ComputeGainAxis(CFFTRestorationEngine& engine)
{
    GraphRect const& r = *engine.graphRect;
    SpectrumSettings const& s = *engine.spectrumSettings;
    SpectrumGeometry& g = *engine.spectrumGeometry;
    float const h = Height(r);
    float const span = s.gainBottom - s.gainTop;
    // Rounded to a whole pixel. With gainTop 20, gainBottom -60 and height 400, the 0 dB line lies
    // 100 pixels below the top.
    g.zeroLine = span != 0.0f ? std::floor(float(r.top) - h / span * s.gainTop + 0.5f) : float(r.top);
    // Taken from the rounded zero line, so that at zoomY 0 gainTop falls exactly on the top edge:
    // 100 / 20 = 5 pixels per dB. zoomY 1000 doubles this while the zero line stays put.
    g.pixelsPerDb = s.gainTop != 0.0f ? (g.zeroLine - float(r.top)) / s.gainTop * (s.zoomY * 0.001f + 1.0f) : 0.0f;
}

// Takes a linear factor: 1 lies on the zero line, 2 about 6 dB above it. Zero or negative gain
// goes to the bottom edge, and the result never leaves the graph.
float GainToY(const CFFTRestorationEngine& engine, float gain)
{
    GraphRect const& r = *engine.graphRect;
    SpectrumGeometry const& g = *engine.spectrumGeometry;
    float y;
    if (gain <= 0.0f)
        y = float(r.bottom);
    else
        y = g.zeroLine - 20.0f * std::log10(gain) * g.pixelsPerDb;
    return std::clamp(y, float(r.top), float(r.bottom));
}

// Keeps recordedFirstBin at the left edge after a zoom change, so the caller must set that bin
// beforehand. Linear example: bin 972.8 with a largest first bin of 1945.6 gives scroll 500. The
// geometry still reflects the old scroll afterwards; run ComputeSpectrumView again before mapping
// with it.
void UpdateScrollForZoom(CFFTRestorationEngine& engine)
{
    SpectrumSettings& s = *engine.spectrumSettings;
    SpectrumGeometry const& g0 = *engine.spectrumGeometry;
    float const recorded = g0.recordedFirstBin;
    ComputeSpectrumView(engine);
    SpectrumGeometry const& g = *engine.spectrumGeometry;
    float scroll;
    if (s.frequencyScale == 2)
        scroll = g.largestFirstBin > 0.0f ? (recorded - 1.0f) / g.largestFirstBin * 1000.0f - 1.0f : 0.0f;
    else
        scroll = g.largestFirstBin > 0.0f ? recorded * 100.0f / g.largestFirstBin * 10.0f : 0.0f;
    if (s.zoomX == 0)
        scroll = 0.0f;
    s.scrollX = std::clamp(scroll, 0.0f, 1000.0f);
}

void ApplyZoomLevel(CFFTRestorationEngine& engine)
{
    SpectrumSettings& s = *engine.spectrumSettings;
    SpectrumGeometry& g = *engine.spectrumGeometry;
    g.zoomLevel = std::clamp(g.zoomLevel, 0.0f, 1000.0f);
    double zoom;
    if (s.frequencyScale == 2) {
        // The log scale doubles per step: level 3 gives 8, and level 10 gives 1024, limited to
        // 1000 below. Capping the exponent at 30 keeps the power finite.
        zoom = std::exp2(std::min(double(g.zoomLevel), 30.0));
        // Zoom 1 is stored as 0, the value on which UpdateScrollForZoom resets the scroll;
        // ComputeSpectrumView treats both alike.
        if (zoom == 1.0)
            zoom = 0.0;
    } else {
        zoom = double(g.zoomLevel) * 100.0;
    }
    s.zoomX = int16_t(std::clamp(zoom, 0.0, 1000.0));
}

void ApplyDenoiserZoomLevel(CFFTRestorationEngine& engine)
{
    if (!engine.denoiserSettings || !engine.spectrumSettings || !engine.spectrumGeometry || !engine.graphRect)
        return;
    DenoiserSettings& d = *engine.denoiserSettings;
    d.zoomLevel = int16_t(std::clamp<int>(d.zoomLevel, 0, 10));
    // The display's own mappings, run on the denoiser's values.
    SpectrumSettings const savedSettings = *engine.spectrumSettings;
    SpectrumGeometry const savedGeometry = *engine.spectrumGeometry;
    int32_t const savedDisplay = engine.spectrumBuffers ? engine.spectrumBuffers->displayFftSize : 0;
    SpectrumSettings& s = *engine.spectrumSettings;
    SpectrumGeometry& g = *engine.spectrumGeometry;
    s.frequencyScale = d.frequencyScale == 2 ? 2 : 1;
    s.zoomX = d.zoomX;
    s.scrollX = d.scrollX;
    if (engine.spectrumBuffers && d.fftSize >= 256)
        engine.spectrumBuffers->displayFftSize = d.fftSize;
    // The first bin has to be recorded while the old zoom still applies; only then may
    // ApplyZoomLevel replace zoomX and UpdateScrollForZoom find the scroll that keeps that bin.
    ComputeSpectrumView(engine);
    g.recordedFirstBin = s.frequencyScale == 2 ? OffsetToBin(engine, 0.0f) : g.firstBin;
    g.zoomLevel = float(d.zoomLevel);
    ApplyZoomLevel(engine);
    UpdateScrollForZoom(engine);
    // Copied out before the restore below, which overwrites s with the display's own values.
    d.zoomX = s.zoomX;
    d.scrollX = s.scrollX;
    *engine.spectrumSettings = savedSettings;
    *engine.spectrumGeometry = savedGeometry;
    if (engine.spectrumBuffers)
        engine.spectrumBuffers->displayFftSize = savedDisplay;
}

std::string FormatLabelNumber(double value)
{
    // The C library's general format in the C locale, whatever the
    // program's locale is.
    locale_t const c = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    // Switches the calling thread only, unlike setlocale.
    locale_t const old = c ? uselocale(c) : locale_t(0);
    char text[48];
    std::snprintf(text, sizeof text, "%.3g", value);
    if (c) {
        // The previous locale must be back in place before the temporary one is freed, since a
        // locale in use may not be freed.
        uselocale(old);
        freelocale(c);
    }
    std::string out = text;
    // Whole numbers get a trailing point: 100 becomes "100.", while 0.5 stays as it is. Exponent
    // forms such as "1e+03", and "inf" or "nan", are left alone.
    if (out.find_first_of(".eEn") == std::string::npos)
        out += '.';
    return out;
}

// Semitone 0 is A5, 3 is C6 and 1 is "A5#", the sharp following the octave. Text without a leading
// number or outside -87 to 72 gives an empty string; -87 to -70 gives two blanks.
std::string NoteNameOfSemitone(const std::string& text)
{
    char const* start = text.c_str();
    char* end = nullptr;
    long const n = std::strtol(start, &end, 10);
    if (end == start)
        return {};
    if (n < -87 || n > 72)
        return {};
    if (n < -69)
        return "  ";
    static char const* const kNames[12] = { "C", "C", "D", "D", "E", "F", "F", "G", "G", "A", "A", "B" };
    static bool const kSharp[12] = { false, true, false, true, false, false, true, false, true, false, true, false };
    // Counts from C0 at -69. The checks above keep it from going negative, so the remainder is a
    // valid table index.
    int const index = int(n) + 69;
    int const octave = index / 12;
    int const note = index % 12;
    std::string name = kNames[note];
    name += std::to_string(octave);
    if (kSharp[note])
        name += '#';
    return name;
}

} // namespace vistrel
