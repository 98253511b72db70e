/*
 * Edits the denoiser's noise curves and measures a marked range into the analysis they are built
 * on. A curve set ties three arrays together: the spectrum is meant to equal the divisor (the
 * analysis) times the gain, and most edits here recompute one of them from the other two.
 * CurrentSet picks the arrays and a bin count that fits them, and the editing functions return
 * without change when an array they need is missing. For range analysis, AnalyseRangeChannels
 * settles the range and channels, and AnalyseChannel runs one pass at a time, with the engine's
 * firstPass flag telling it whether to start afresh or add.
 */
#include "Dsp/restoration/NoiseCurveOperations.h"

#include "Dsp/restoration/EngineBuffers.h"
#include "Dsp/restoration/FFTRestorationEngine.h"
#include "Dsp/restoration/RangeAnalysis.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"

#include <algorithm>
#include <atomic>

namespace vistrel {

namespace {

    std::atomic<DenoiserRepaintFunction> g_repaint { nullptr };

    /// The arrays of the current curve set with the bins they can hold.
    struct NoiseCurveSet {
        float* spectrum = nullptr;
        float* gain = nullptr;
        float* divisor = nullptr;
        int bins = 0;
    };

    // Values other than 2 and 3 select set 1, whose gain and divisor live in the parameter store,
    // so their entry counts limit the bins too. With an FFT size and buffer length of 2048 the
    // limit is 1024; a store buffer of 800 entries lowers it to 800. The pointers may be null and
    // callers must test them.
    NoiseCurveSet CurrentSet(CFFTRestorationEngine& e, int32_t set)
    {
        NoiseCurveSet c;
        SpectrumBuffers& b = *e.spectrumBuffers;
        CFFTParameterStore& store = *e.paramStore;
        int const half = e.spectrumSettings->fftSize / 2;
        int limit = std::min(half, b.bufferLength);
        switch (set) {
        case 2:
            c.spectrum = b.spectrum2;
            c.gain = b.curve2;
            c.divisor = b.analysis2;
            break;
        case 3:
            c.spectrum = b.spectrum3;
            c.gain = b.curve3;
            c.divisor = b.analysis3;
            break;
        default:
            c.spectrum = b.spectrum1;
            c.gain = store.GetFilterBuffer(kFilterCurveBufferId, 0);
            c.divisor = store.GetDenoiserBufferByName("Analysebuffer");
            limit = std::min({ limit, store.GetFilterBufferEntries(kFilterCurveBufferId),
                store.GetDenoiserBufferEntries(kAnalysisBufferId) });
            break;
        }
        c.bins = std::max(limit, 0);
        return c;
    }

    /// Frames of the range to analyse, by the curve set.
    int64_t AnalysisLength(int32_t set, int64_t range, int32_t rate, float seconds)
    {
        // At 44100 Hz, 0.5 seconds is 22050 samples. For a range of 30000, set 1 takes 22050,
        // while set 2 is held to half the range, 15000.
        int64_t const timed = int64_t(double(rate) * double(seconds));
        if (set == 1)
            return seconds == 0.0f ? range : std::min(range, timed);
        if (seconds == 0.0f && set == 2)
            return range;
        return std::min(range / 2, timed);
    }

    /// A range analysis of one channel as the offline range's analysis
    /// mode runs it, with the channel's sample offset.
    int AnalyseChannel(CFFTRestorationEngine& e, SampleInfo* track, int64_t start, int64_t length, int32_t step,
        int32_t offset)
    {
        SpectrumSettings const& s = *e.spectrumSettings;
        int32_t const n = s.fftSize;
        if (!RangeLongEnoughForAnalysis(e, s.analysisHop, length))
            return 0;
        // The store is asked for half the FFT size plus one entry, so that the bin at half the
        // sample rate fits as well.
        float* target = e.paramStore->GetDenoiserBuffer(kAnalysisBufferId, n / 2 + 1);
        if (s.spectrumTarget == 2)
            target = e.spectrumBuffers->analysis2;
        else if (s.spectrumTarget == 3)
            target = e.spectrumBuffers->analysis3;
        if (!target)
            return 0;
        bool const firstPass = e.spectrumBuffers->firstPass == 1;
        // With both channels selected, the second pass must keep what the first one wrote, or the
        // sum would hold only the second channel.
        bool const clear = firstPass || s.analysisChannels != 3;
        e.controlState->busy = 1;
        e.spectrumBuffers->frameCounter = 1.0f;
        int const result = AnalyseRangeSpectrum(e, track, start, length, step, offset, s.analysisHop, target, clear, firstPass);
        e.controlState->busy = 0;
        return result;
    }

} // namespace

void SetDenoiserRepaint(DenoiserRepaintFunction repaint) { g_repaint = repaint; }

void RepaintDenoiserViewIfChanged(CFFTRestorationEngine& engine)
{
    // The pointer is loaded once into a local, so the test and the call use the same function even
    // if the dialog removes it in between.
    if (DenoiserRepaintFunction const repaint = g_repaint.load())
        repaint(engine);
}

void ApplyUserCurveToNoisePrint(CFFTRestorationEngine& engine)
{
    // This works on set 1 whatever set is currently selected.
    NoiseCurveSet const c = CurrentSet(engine, 1);
    if (!c.spectrum || !c.gain || !c.divisor)
        return;
    // The dialog's own settings take precedence when they exist; the engine's general settings are
    // the fallback.
    int32_t const apply = engine.denoiserSettings ? engine.denoiserSettings->filterApply : engine.spectrumSettings->filterApply;
    for (int k = 0; k < c.bins; ++k) {
        if (apply == 2) {
            // A divisor of 0.5 and a gain of 0.8 give a spectrum value of 0.4.
            c.spectrum[k] = c.divisor[k] * c.gain[k];
        } else if (apply == 3) {
            // Here the gain follows the spectrum: 0.3 over a divisor of 0.5 gives 0.6. A gain of
            // exactly 1.0 marks an untouched bin, which takes the analysis value instead. A zero
            // divisor leaves the gain as it was.
            if (c.gain[k] == 1.0f)
                c.spectrum[k] = c.divisor[k];
            else if (c.divisor[k] != 0.0f)
                c.gain[k] = c.spectrum[k] / c.divisor[k];
        }
    }
}

void LimitNoiseCurveEnergy(CFFTRestorationEngine& engine)
{
    int32_t const set = engine.denoiserSettings ? engine.denoiserSettings->spectrumTarget : engine.spectrumSettings->spectrumTarget;
    NoiseCurveSet const c = CurrentSet(engine, set);
    float const* analysis = engine.paramStore->GetDenoiserBufferByName("Analysebuffer");
    if (!c.spectrum || !c.gain || !c.divisor || !analysis)
        return;
    // For sets 2 and 3 the bin count does not cover "Analysebuffer", which is read in the same
    // loop, so its size is applied here.
    int const bins = std::min(c.bins, engine.paramStore->GetDenoiserBufferEntries(kAnalysisBufferId));
    double spectrumSum = 0.0, analysisSum = 0.0, thirdSum = 0.0;
    float const* third = engine.spectrumBuffers->analysis3;
    for (int k = 0; k < bins; ++k) {
        spectrumSum += c.spectrum[k];
        analysisSum += analysis[k];
        if (third)
            thirdSum += third[k];
    }
    // This also keeps the division below from dividing by zero.
    if (spectrumSum <= 0.0)
        return;
    // With a spectrum sum of 100, an analysis sum of 80 and a third sum of 60, the factor is 0.6.
    // A factor of 1 or more means the curve is already within the limit, and nothing is raised.
    double const f = (third ? std::min(analysisSum, thirdSum) : analysisSum) / spectrumSum;
    if (f >= 1.0)
        return;
    for (int k = 0; k < bins; ++k) {
        c.spectrum[k] = float(c.spectrum[k] * f);
        // The gain is recomputed so that it still matches the scaled spectrum.
        if (c.divisor[k] != 0.0f)
            c.gain[k] = c.spectrum[k] / c.divisor[k];
    }
}

void ApplyNoiseLevelToCurve(CFFTRestorationEngine& engine)
{
    CFFTParameterStore& store = *engine.paramStore;
    float const* analysis = store.GetDenoiserBufferByName("Analysebuffer");
    SpectrumBuffers& b = *engine.spectrumBuffers;
    if (!analysis || !b.spectrum1)
        return;
    int const n = engine.spectrumSettings->fftSize;
    int const bins = std::min({ n / 2, b.bufferLength, store.GetDenoiserBufferEntries(kAnalysisBufferId) });
    float const level = store.GetDenoiserValue("ampfaktor");
    // The spectrum is rebuilt from the analysis each time, so repeated level changes do not
    // accumulate.
    for (int k = 0; k < bins; ++k)
        b.spectrum1[k] = level * analysis[k];
    // Smoothing is given the full FFT size, not half of it, so the buffer has to hold that many
    // values.
    if (engine.smoothingSettings && engine.smoothingSettings->width > 0 && b.bufferLength >= n
        && SmoothingArraysFit(engine, n))
        SmoothSpectrumFrame(engine, b.spectrum1, n);
    if (engine.noiseProfile && engine.noiseProfile->analysisEnabled)
        RepaintDenoiserViewIfChanged(engine);
}

void ResetCurveFromAnalysis(CFFTRestorationEngine& engine)
{
    int32_t const set = engine.spectrumSettings->spectrumTarget;
    NoiseCurveSet c = CurrentSet(engine, set);
    if (!c.spectrum || !c.gain || !c.divisor)
        return;
    // A display size below 2 counts as unset and falls back to the engine's FFT size. A display
    // size of 4096 still cannot exceed the bins the set holds.
    int32_t const display = engine.spectrumBuffers->displayFftSize;
    int const half = (display >= 2 ? display : engine.spectrumSettings->fftSize) / 2;
    int const bins = std::min(half, c.bins);
    for (int k = 0; k < bins; ++k) {
        c.spectrum[k] = c.divisor[k];
        c.gain[k] = 1.0f;
    }
}

int AnalyseRangeChannels(CFFTRestorationEngine& engine, ProjektInfo* source, ProjektInfo* destination, float seconds)
{
    (void)destination;
    if (!source)
        return 0;
    SampleInfo* first = FirstTrack(source);
    if (!first)
        return 0;
    SpectrumSettings const& s = *engine.spectrumSettings;
    int64_t const rangeStart = source->markedRange.start;
    int64_t const rangeEnd = source->markedRange.end;
    int64_t const range = rangeEnd - rangeStart;
    if (range <= 0)
        return 0;
    int64_t const length = AnalysisLength(s.spectrumTarget, range, source->rate, seconds);
    // Set 3 measures the tail of the range. For 10000 to 50000 and a length of 11025 it starts at
    // 38975, where the other sets start at 10000.
    int64_t const start = s.spectrumTarget == 3 ? rangeEnd - length : rangeStart;
    if (length <= 0)
        return 0;
    bool const interleaved = first->channels == 2;
    // In an interleaved track both channels share one sample array, so the second is reached with
    // step 2 and offset 1. Otherwise it is the project's second track, and null means the material
    // is mono.
    SampleInfo* second = interleaved ? first : (source->trackCount >= 2 ? TrackAt(source, 1) : nullptr);
    int32_t const step = interleaved ? 2 : 1;
    int16_t& firstPass = engine.spectrumBuffers->firstPass;
    int result = 1;
    if (!second) {
        result = AnalyseChannel(engine, first, start, length, 1, 0);
    } else if (s.analysisChannels == 1) {
        result = AnalyseChannel(engine, first, start, length, step, 0);
    } else if (s.analysisChannels == 2) {
        result = AnalyseChannel(engine, second, start, length, step, interleaved ? 1 : 0);
    } else {
        // The flag is a reference into the engine, which AnalyseChannel reads to decide on
        // clearing. It must be 1 for the first channel and 0 for the second, and the second runs
        // only if the first succeeded.
        firstPass = 1;
        result = AnalyseChannel(engine, first, start, length, step, 0);
        firstPass = 0;
        if (result)
            result = AnalyseChannel(engine, second, start, length, step, interleaved ? 1 : 0);
    }
    return result;
}

} // namespace vistrel
