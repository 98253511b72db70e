/*
 * Measures a noise print into per-channel buffers and a displayed print, and tracks when that
 * result or the dialog's view of it is out of date. CaptureNoisePrint is the widest entry: it
 * chooses the span, allocates the buffers, has AnalyseNoisePrintChannels estimate the print, and
 * then measures the same material into the analysis buffer. UpdateNoisePrintChangedFlag compares
 * the current settings with those recorded by the last channel analysis, so unchanged prints are
 * not estimated again. The settings snapshot does the same kind of comparison for the denoiser
 * view.
 */
#include "Dsp/restoration/NoisePrintAnalysis.h"

#include <algorithm>
#include <cstring>

#include "Dsp/restoration/EngineBuffers.h"
#include "Dsp/restoration/FFTRestorationEngine.h"
#include "Dsp/restoration/RangeAnalysis.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"

namespace vistrel {

namespace {

    constexpr int64_t kLongestSkipCapture = 7938000; // 180 s at 44100 Hz
    constexpr int64_t kLongPrint = 100000;
    constexpr int64_t kLongPrintAnalysed = 20000;

    // Half the FFT size, but at most 2500 bins: 2048 gives 1024, while 8192 gives 2500 rather than
    // 4096.
    int32_t HalfBins(const CFFTRestorationEngine& engine)
    {
        return std::min(engine.spectrumSettings->fftSize / 2, 2500);
    }

    // The result can be null, and the code that reads or fills these buffers tests for it.
    float* PrintBuffer(CFFTRestorationEngine& engine, int32_t id)
    {
        return engine.paramStore->GetDenoiserBuffer(id, 0);
    }

    // A bin count the channel print buffer holds.
    int32_t PrintBins(CFFTRestorationEngine& engine, int32_t id)
    {
        return std::min(HalfBins(engine), engine.paramStore->GetDenoiserBufferEntries(id));
    }

    // Gathers everything the view depends on into one value. Width and level come from outside the
    // denoiser settings and fall back to 0 when their owner is missing. A field added here also
    // needs a comparison in DenoiserSettingsChanged, or its changes go unnoticed.
    DenoiserSettingsSnapshot CurrentDenoiserView(const CFFTRestorationEngine& e)
    {
        DenoiserSettings const& d = *e.denoiserSettings;
        DenoiserSettingsSnapshot t {};
        t.taken = 1;
        t.fftSize = d.fftSize;
        t.width = e.smoothingSettings ? e.smoothingSettings->width : int16_t(0);
        t.level = e.paramStore ? e.paramStore->GetDenoiserValue("ampfaktor") : 0.0f;
        t.analysisHop = d.analysisHop;
        t.dynamicMode = d.dynamicMode;
        t.drawMode = d.drawMode;
        t.frequencyScale = d.frequencyScale;
        t.levelScale = d.levelScale;
        // Scroll positions are compared as integers, because the stored and the current snapshot
        // both pass through this cast.
        t.scrollX = int32_t(d.scrollX);
        t.scrollY = int32_t(d.scrollY);
        t.zoomY = d.zoomY;
        t.zoomX = d.zoomX;
        t.offsetY = d.offsetY;
        t.labelMode = d.labelMode;
        t.floorLevel = d.floorLevel;
        t.filterApply = d.filterApply;
        t.gainTop = d.gainTop;
        t.gainBottom = d.gainBottom;
        t.analysisChannels = d.analysisChannels;
        t.grid = d.grid;
        t.curveDisplay = d.curveDisplay;
        t.windowMode = d.windowMode;
        t.analysisWindowShape = d.analysisWindowShape;
        t.spectrumTarget = d.spectrumTarget;
        return t;
    }

} // namespace

void SnapshotDenoiserSettings(CFFTRestorationEngine& engine)
{
    if (engine.denoiserSettings && engine.noiseProfile)
        engine.noiseProfile->shown = CurrentDenoiserView(engine);
}

int DenoiserSettingsChanged(const CFFTRestorationEngine& engine)
{
    // Without settings or a profile there is nothing to show, so this counts as unchanged.
    if (!engine.denoiserSettings || !engine.noiseProfile)
        return 0;
    DenoiserSettingsSnapshot const& t = engine.noiseProfile->shown;
    DenoiserSettingsSnapshot const c = CurrentDenoiserView(engine);
    // A snapshot never taken always counts as changed. The level is compared exactly, so even a
    // tiny step is a change.
    bool const same = t.taken && t.fftSize == c.fftSize && t.width == c.width && t.level == c.level
        && t.analysisHop == c.analysisHop && t.dynamicMode == c.dynamicMode && t.drawMode == c.drawMode
        && t.frequencyScale == c.frequencyScale && t.levelScale == c.levelScale && t.scrollX == c.scrollX
        && t.scrollY == c.scrollY && t.zoomY == c.zoomY && t.zoomX == c.zoomX && t.offsetY == c.offsetY
        && t.labelMode == c.labelMode && t.floorLevel == c.floorLevel && t.filterApply == c.filterApply
        && t.gainTop == c.gainTop && t.gainBottom == c.gainBottom && t.analysisChannels == c.analysisChannels
        && t.grid == c.grid && t.curveDisplay == c.curveDisplay && t.windowMode == c.windowMode
        && t.analysisWindowShape == c.analysisWindowShape && t.spectrumTarget == c.spectrumTarget;
    return same ? 0 : 1;
}

// A null buffer is ignored; any other must hold at least HalfBins entries.
void ClearNoisePrintBuffer(CFFTRestorationEngine& engine, float* buffer)
{
    if (buffer)
        std::fill(buffer, buffer + HalfBins(engine), 0.0f);
}

void AverageNoisePrintChannels(CFFTRestorationEngine& engine)
{
    const float* a = PrintBuffer(engine, kNoisePrint1Id);
    const float* b = PrintBuffer(engine, kNoisePrint2Id);
    if (!a || !b)
        return;
    // The smaller of the two buffers sets the count, and displayed bins beyond it keep their old
    // values. Values of 0.2 and 0.4 average to 0.3.
    int32_t const bins = std::min(PrintBins(engine, kNoisePrint1Id), PrintBins(engine, kNoisePrint2Id));
    for (int32_t k = 0; k < bins; ++k)
        engine.noiseProfile->displayedPrint[k] = (a[k] + b[k]) * 0.5f;
}

void CopyNoisePrintToChannels(CFFTRestorationEngine& engine)
{
    // Each buffer is filled only as far as its own size allows, so the two copies may differ in
    // length.
    for (int32_t id : { kNoisePrint1Id, kNoisePrint2Id })
        if (float* p = PrintBuffer(engine, id))
            std::copy_n(engine.noiseProfile->displayedPrint, PrintBins(engine, id), p);
}

// Must run once before the channels are analysed. AnalyseNoisePrintChannel overwrites the recorded
// values with the current ones, so a check made between two channels would find the second
// unchanged and skip it.
void UpdateNoisePrintChangedFlag(CFFTRestorationEngine& engine)
{
    NoiseProfile& p = *engine.noiseProfile;
    int32_t const mode = DenoiserWindowMode(engine);
    bool const same = !p.force && mode == p.lastWindowMode[0] && mode == p.lastWindowMode[1]
        && DenoiserFftSize(engine) == p.lastFftSize && p.printIndex == p.lastPrintIndex;
    p.analysisChanged = same ? 0 : 1;
}

int AnalyseNoisePrintChannel(CFFTRestorationEngine& engine, int32_t kind, SampleInfo* track, int64_t start,
    int64_t length, int64_t noisePrintLength, int32_t channelIndex, float* output, int32_t step, int32_t offset)
{
    NoiseProfile& p = *engine.noiseProfile;
    if (kind == 1) {
        // Either the channel index or the interleave offset can mark the second channel, so
        // separate tracks and interleaved stereo are both recognised.
        p.secondChannelFirst = channelIndex == 1 || offset == 1 ? 1 : 0;
        p.lastFftSize = DenoiserFftSize(engine);
        p.lastWindowMode[0] = p.lastWindowMode[1] = DenoiserWindowMode(engine);
        p.lastPrintIndex = p.printIndex;
        // The array starts zeroed and is copied whole, so no characters of a longer earlier name
        // remain.
        char name[256] = {};
        engine.paramStore->GetDenoiserText("NoisePrintName", name);
        std::memcpy(p.lastPrintName, name, sizeof name);
    }
    engine.denoiserRunState->busy = 1;
    engine.controlState->busy = 1;
    engine.denoiserRunState->fftSize = DenoiserFftSize(engine);
    // When nothing changed and nothing is forced, the output keeps its earlier print and the call
    // still returns 1, so the caller goes on to average or copy it.
    if (kind == 1 && (p.analysisChanged || p.forceA || p.forceB)) {
        ClearNoisePrintBuffer(engine, output);
        // A print length of 0 or less sets no limit; otherwise the shorter length wins.
        int64_t const analysed = noisePrintLength > 0 ? std::min(length, noisePrintLength) : length;
        if (!EstimateNoisePrint(engine, track, start, analysed, step, offset, output))
            return 0;
    }
    engine.denoiserRunState->busy = 0;
    engine.controlState->busy = 0;
    return 1;
}

void AnalyseNoisePrintChannels(CFFTRestorationEngine& engine, ProjektInfo* source, ProjektInfo* noisePrint,
    int64_t first, int64_t last)
{
    if (!source || !noisePrint)
        return;
    NoiseProfile& p = *engine.noiseProfile;
    int64_t start = first;
    int64_t length = last - first;
    // In range mode the source's marked range replaces the span passed in.
    if (p.rangeMode) {
        start = source->markedRange.start;
        length = int64_t(source->markedRange.end) - source->markedRange.start;
    }
    UpdateNoisePrintChangedFlag(engine);
    int64_t printLength = noisePrint->length;
    // A print of 150000 samples is cut to 20000, while one of exactly 100000 is used in full.
    if (printLength > kLongPrint)
        printLength = kLongPrintAnalysed;
    engine.denoiserRunState->frameCount = 0;
    // The changed flag and the frame count have already been updated here, even when analysis is
    // disabled.
    if (!p.analysisEnabled)
        return;
    SampleInfo* a = FirstTrack(noisePrint);
    if (!a)
        return;
    float* one = PrintBuffer(engine, kNoisePrint1Id);
    float* two = PrintBuffer(engine, kNoisePrint2Id);
    // Mono is estimated straight into the displayed print and then copied to both channel buffers.
    // Stereo goes the other way: each channel fills its own buffer and the displayed print becomes
    // their average, made only when both succeeded.
    if (a->channels != 2 && noisePrint->trackCount < 2) {
        if (AnalyseNoisePrintChannel(engine, 1, a, start, length, printLength, 0, p.displayedPrint, 1, 0))
            CopyNoisePrintToChannels(engine);
    } else if (a->channels != 2) {
        if (AnalyseNoisePrintChannel(engine, 1, a, start, length, printLength, 0, one, 1, 0)
            && AnalyseNoisePrintChannel(engine, 1, TrackAt(noisePrint, 1), start, length, printLength, 1, two, 1, 0))
            AverageNoisePrintChannels(engine);
    } else {
        // Interleaved channels come from one track with step 2, at offsets 0 and 1.
        if (AnalyseNoisePrintChannel(engine, 1, a, start, length, printLength, 0, one, 2, 0)
            && AnalyseNoisePrintChannel(engine, 1, a, start, length, printLength, 1, two, 2, 1))
            AverageNoisePrintChannels(engine);
    }
}

void CaptureNoisePrint(CFFTRestorationEngine& engine, ProjektInfo* source, ProjektInfo* noisePrint, float seconds,
    int32_t skip, int64_t start, int64_t end)
{
    if (!source || !noisePrint)
        return;
    int64_t length;
    // The span is used only when it is non-empty and lies inside the print. Otherwise, for
    // instance with a start of -1, the whole print is taken.
    if (start >= 0 && start < end && end <= noisePrint->length) {
        length = end - start;
    } else {
        start = 0;
        length = noisePrint->length;
    }
    if (skip == 1)
        length = std::min(length, kLongestSkipCapture);
    double const rate = source->rate > 0 ? source->rate : 44100;
    int64_t n;
    // The span for the analysis buffer depends on the spectrum target. At 44100 Hz with 1 second
    // and a length of 60000, target 2 takes 30000, half the length. The default doubles the
    // seconds to 88200 and is held to 60000.
    switch (engine.spectrumSettings->spectrumTarget) {
    case 2:
        n = seconds == 0.0f ? length : std::min(int64_t(rate * seconds), int64_t(length * 0.5));
        break;
    case 3: {
        n = std::min(int64_t(rate * seconds), int64_t(length * 0.5));
        int64_t const rangeEnd = source->markedRange.end;
        start = rangeEnd - n;
        break;
    }
    default: n = seconds == 0.0f ? length : std::min(int64_t(2.0 * rate * seconds), length); break;
    }
    // Allocation comes before the buffers are looked up below, and it happens even when skip
    // suppresses the analysis.
    AllocateEngineBuffers(engine);
    if (skip == 0)
        AnalyseNoisePrintChannels(engine, source, noisePrint, start, start + length);
    if (!engine.noiseProfile->analysisEnabled || skip != 0)
        return;
    float* analysis = engine.paramStore->GetDenoiserBuffer(kAnalysisBufferId, 0);
    SampleInfo* a = FirstTrack(noisePrint);
    if (!analysis || !a || n <= 0)
        return;
    int32_t const hopMode = engine.denoiserSettings->analysisHop;
    DenoiserRunState& run = *engine.denoiserRunState;
    int32_t const entries = engine.paramStore->GetDenoiserBufferEntries(kAnalysisBufferId);
    // An FFT size of 2048 needs 1025 entries, one more than half; a smaller buffer would be
    // overrun.
    if (entries < engine.spectrumSettings->fftSize / 2 + 1)
        return;
    if (a->channels != 2 && noisePrint->trackCount < 2) {
        AnalyseRangeSpectrum(engine, a, start, n, 1, 0, hopMode, analysis, true, false);
    } else if (a->channels != 2) {
        // The first channel clears the analysis buffer and the second adds to it, which is what
        // the last two arguments of each call select. If the first fails, the second is not run.
        run.firstPass = 1;
        if (AnalyseRangeSpectrum(engine, a, start, n, 1, 0, hopMode, analysis, true, true)) {
            run.firstPass = 0;
            AnalyseRangeSpectrum(engine, TrackAt(noisePrint, 1), start, n, 1, 0, hopMode, analysis, false, false);
        }
    } else {
        run.firstPass = 1;
        if (AnalyseRangeSpectrum(engine, a, start, n, 2, 0, hopMode, analysis, true, true)) {
            run.firstPass = 0;
            AnalyseRangeSpectrum(engine, a, start, n, 2, 1, hopMode, analysis, false, false);
        }
    }
    // Clears the flag on every path through the branches above, including a failed first channel.
    run.firstPass = 0;
}

} // namespace vistrel
