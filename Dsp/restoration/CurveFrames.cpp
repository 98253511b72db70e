/*
 * Filters one frame of samples in place with a real gain per frequency bin, taken from curves or
 * from the ratio of two spectra. SpectralFilterFrame advances the run's frame counter and passes
 * the frame to one of the curve functions, which check the size, work out their gains and
 * transform the frame there and back. The counter divided by the run's frame total is the time
 * position that moves the gains from curve set 2 towards set 3. It has to advance before the gains
 * are computed. Gains and work arrays belong to the engine and are overwritten by each filtered
 * frame.
 */
#include <algorithm>
#include <cmath>

#include "Dsp/FftPrimitives.h"
#include "Dsp/SquareRoots.h"
#include "Dsp/restoration/EngineBuffers.h"
#include "Dsp/restoration/FFTRestorationEngine.h"
#include "Dsp/restoration/SpectralFrames.h"

namespace vistrel {

namespace {

    // The two values of filterApply that change sound; Applies turns down the rest, so a frame
    // then returns without even being transformed.
    enum : int32_t { kApplyGains = 2, kApplyMatch = 3 };

    // Callers test this before the first transform, so a refused size leaves the samples as they
    // came. The lower limit also gives PeakBin a real range: at n = 256 it scans bins 1 to 122.
    bool FitsSize(const CFFTRestorationEngine& engine, int n)
    {
        return n >= 256 && n <= kMaxEngineFftSize && SmoothingArraysFit(engine, n)
            && SpectrumArraysFit(engine, n);
    }

    // f / F of the spectral filter's frame counter; 0 before the run knows F.
    float Progress(const CFFTRestorationEngine& engine)
    {
        SpectrumBuffers const& b = *engine.spectrumBuffers;
        // The counter is raised before this is read, so a run of 100 frames goes from 0.01 on its
        // first frame to 1.0 on its hundredth.
        return b.framesTotal > 0.0f ? b.frameCounter / b.framesTotal : 0.0f;
    }

    // An absent curve is flat.
    inline float CurveAt(const float* curve, int k) { return curve ? curve[k] : 1.0f; }

    // The match ratio spectrum / analysis; 1 where an array is absent or the
    // divisor is not above 0.
    inline float RatioAt(const float* spectrum, const float* analysis, int k)
    {
        // Written as a negated comparison so that a NaN divisor also ends in the ratio 1.
        if (!spectrum || !analysis || !(analysis[k] > 0.0f))
            return 1.0f;
        return spectrum[k] / analysis[k];
    }

    // The first bin of the largest value among bins 1 .. n/2 - 6; 0 for an
    // absent array.
    int PeakBin(const float* values, int n)
    {
        if (!values)
            return 0;
        int peak = 1;
        // The strict comparison keeps the lowest bin among equal values, so a flat curve reports
        // bin 1. Bin 0 is never a candidate.
        for (int k = 2; k <= n / 2 - 6; ++k)
            if (values[k] > values[peak])
                peak = k;
        return peak;
    }

    // The shift v in bins: the peak distance of sets 2 and 3 scaled by f / F.
    int ShiftBins(const CFFTRestorationEngine& engine, int n)
    {
        SpectrumBuffers const& b = *engine.spectrumBuffers;
        bool const match = engine.spectrumSettings->filterApply == kApplyMatch;
        int const p2 = PeakBin(match ? b.spectrum2 : b.curve2, n);
        int const p3 = PeakBin(match ? b.spectrum3 : b.curve3, n);
        // Equal peaks would make the divisor below zero, and an unknown run length has no progress
        // to scale by.
        if (p2 == p3 || b.framesTotal <= 0.0f)
            return 0;
        // Rounds to the nearest bin, for negative shifts too. With peaks at 100 and 60, F = 200
        // and f = 50, this is 50 / (200 / 40) = 10 bins; at f = 200 it reaches the full 40.
        return int(std::floor(b.frameCounter / (b.framesTotal / float(p2 - p3)) + 0.5f));
    }

    // Multiplies bins 0 .. n/2 by `gains`.
    void ApplyGains(float* frame, const float* gains, int n)
    {
        // The spectrum is n/2 + 1 pairs of real and imaginary parts, so the frame needs room for n
        // + 2 floats. One real factor for both parts changes the level and keeps the phase.
        for (int k = 0; k <= n / 2; ++k) {
            frame[2 * k] *= gains[k];
            frame[2 * k + 1] *= gains[k];
        }
    }

    // Forward transform, gains of bin k from `gainOf`, inverse transform.
    template <typename GainOf> void FilterWith(CFFTRestorationEngine& engine, float* frame, int n, GainOf gainOf)
    {
        // This array is filled while gainOf is being called, so gainOf must not read from it;
        // curves that need a work array use another one.
        float* const gains = engine.smoothingBuffers->gains;
        ForwardRealFft(frame, n);
        for (int k = 0; k <= n / 2; ++k)
            gains[k] = gainOf(k);
        ApplyGains(frame, gains, n);
        InverseCcsFft(frame, n);
    }

    bool Applies(const CFFTRestorationEngine& engine)
    {
        int32_t const apply = engine.spectrumSettings->filterApply;
        return apply == kApplyGains || apply == kApplyMatch;
    }

    // The peak of `curve` and, above and below it, the first bins where the
    // curve falls under 0.707 of the peak, with the curve's values there
    // (bin 0 gets 0 when no bin below qualifies).
    void MarkPeak(const float* curve, float* marks, int n)
    {
        // Clearing first means an absent curve leaves no marks. The marks must not share memory
        // with the curve, which is read afterwards.
        std::fill(marks, marks + n / 2 + 1, 0.0f);
        if (!curve)
            return;
        int const peak = PeakBin(curve, n);
        // About 3 dB under the peak: a peak of 2.0 puts the limit at 1.414.
        float const level = curve[peak] * 0.707f;
        marks[peak] = curve[peak];
        // Stops at the first bin under the limit, so later dips are not marked. If the curve stays
        // above it up to n/2, the upper side has no mark.
        for (int k = peak + 1; k <= n / 2; ++k)
            if (curve[k] < level) {
                marks[k] = curve[k];
                break;
            }
        int below = -1;
        for (int k = peak - 1; k >= 0; --k)
            if (curve[k] < level) {
                below = k;
                break;
            }
        if (below >= 0)
            marks[below] = curve[below];
        else
            marks[0] = 0.0f;
    }

} // namespace

void SpectralFilterFrame(CFFTRestorationEngine& engine, float* frame, int n)
{
    SpectrumBuffers& b = *engine.spectrumBuffers;
    SpectrumSettings const& s = *engine.spectrumSettings;
    // Counts every frame that arrives, including one that the chosen function then turns down for
    // its size.
    b.frameCounter += 1.0f;
    if (StreamState const* stream = engine.streamState.get(); stream && stream->realtime) {
        // A looping preview moved back to its start: the run starts over.
        if ((s.windowMode == 0 || s.windowMode == 2) && stream->positionWord < b.recordedPosition)
            b.frameCounter = 1.0f;
        // Stored after the comparison, so the next frame is measured against this one. A position
        // going from 5000 to 200 restarts the count at 1 in window modes 0 and 2.
        b.recordedPosition = stream->positionWord;
    }
    // Curve set 1 is fixed over the run: it ignores the dynamic mode and the counter.
    if (s.spectrumTarget == 1) {
        CurveFilterFrame(engine, frame, n);
        return;
    }
    switch (s.dynamicMode) {
    case 1:
        CurveMorphFrame(engine, frame, n);
        break;
    case 2:
        CurveShiftFrame(engine, frame, n);
        break;
    case 3:
        CurveSlideFrame(engine, frame, n);
        break;
    case 4:
        PeakTrackFrame(engine, frame, n);
        break;
    default:
        PassFrame(engine, frame, n);
        break;
    }
}

void CurveFilterFrame(CFFTRestorationEngine& engine, float* frame, int n)
{
    if (!FitsSize(engine, n) || !Applies(engine))
        return;
    CFFTParameterStore& store = *engine.paramStore;
    SmoothingBuffers& work = *engine.smoothingBuffers;
    int const bins = n / 2 + 1;
    if (engine.spectrumSettings->filterApply == kApplyGains) {
        // The stored curve is used directly if it has a value for each bin; a shorter one is
        // stretched into gainCopy. Without a curve the pointer is null and the gains are all 1.
        const float* const curve = PerBinValues(store.GetFilterBuffer(kFilterCurveBufferId, 0),
            store.GetFilterBufferEntries(kFilterCurveBufferId), bins, work.gainCopy);
        FilterWith(engine, frame, n, [&](int k) { return CurveAt(curve, k); });
    } else {
        const float* const spectrum = engine.spectrumBuffers->spectrum1;
        // The stretched analysis goes to printWork, away from the gains that FilterWith fills
        // while this is read.
        const float* const analysis = PerBinValues(store.GetDenoiserBuffer(kAnalysisBufferId, 0),
            store.GetDenoiserBufferEntries(kAnalysisBufferId), bins, work.printWork);
        FilterWith(engine, frame, n, [&](int k) { return RatioAt(spectrum, analysis, k); });
    }
}

void CurveMorphFrame(CFFTRestorationEngine& engine, float* frame, int n)
{
    if (!FitsSize(engine, n) || !Applies(engine))
        return;
    SpectrumBuffers const& b = *engine.spectrumBuffers;
    float const t = Progress(engine);
    if (engine.spectrumSettings->filterApply == kApplyGains) {
        // Straight line between the two curves: 1.0 and 0.5 at t = 0.25 give 0.875. If one curve
        // is absent, the gain moves from or to 1.
        FilterWith(engine, frame, n, [&](int k) {
            float const c2 = CurveAt(b.curve2, k);
            return c2 + (CurveAt(b.curve3, k) - c2) * t;
        });
    } else {
        // The two finished ratios are blended, not their spectra, so a set without a usable
        // divisor counts as 1.
        FilterWith(engine, frame, n, [&](int k) {
            float const r2 = RatioAt(b.spectrum2, b.analysis2, k);
            return r2 + (RatioAt(b.spectrum3, b.analysis3, k) - r2) * t;
        });
    }
}

void CurveShiftFrame(CFFTRestorationEngine& engine, float* frame, int n)
{
    if (!FitsSize(engine, n) || !Applies(engine))
        return;
    SpectrumBuffers const& b = *engine.spectrumBuffers;
    float const t = Progress(engine);
    // Worked out once per frame, because it searches two whole arrays for their peaks.
    int const v = ShiftBins(engine, n);
    bool const match = engine.spectrumSettings->filterApply == kApplyMatch;
    FilterWith(engine, frame, n, [&](int k) {
        float const from = match ? RatioAt(b.spectrum2, b.analysis2, k) : CurveAt(b.curve2, k);
        int const j = k + v;
        // The shifted index can leave the arrays at either end. Those bins fade towards gain 1
        // instead: 0.4 at t = 0.5 becomes 0.7.
        if (j > 0 && j < n / 2) {
            float const to = match ? RatioAt(b.spectrum3, b.analysis3, j) : CurveAt(b.curve3, j);
            return from + (to - from) * t;
        }
        return from + (1.0f - from) * t;
    });
}

void CurveSlideFrame(CFFTRestorationEngine& engine, float* frame, int n)
{
    if (!FitsSize(engine, n) || !Applies(engine))
        return;
    SpectrumBuffers const& b = *engine.spectrumBuffers;
    int const v = ShiftBins(engine, n);
    bool const match = engine.spectrumSettings->filterApply == kApplyMatch;
    FilterWith(engine, frame, n, [&](int k) {
        int const j = k + v;
        // Set 3 only supplies the target peak; the shape is always that of set 2. With peaks at
        // 100 and 60 the shift ends at 40, so bin 60 then reads the value of bin 100. An index
        // outside the range falls back to the bin itself.
        int const at = j > 0 && j < n / 2 ? j : k;
        return match ? RatioAt(b.spectrum2, b.analysis2, at) : CurveAt(b.curve2, at);
    });
}

void PeakTrackFrame(CFFTRestorationEngine& engine, float* frame, int n)
{
    // Applies is not asked here, so the transforms and the marks also happen when filterApply is
    // neither gains nor match; the gains are then 1.
    if (!FitsSize(engine, n))
        return;
    SpectrumBuffers& b = *engine.spectrumBuffers;
    SmoothingBuffers& work = *engine.smoothingBuffers;
    int const bins = n / 2 + 1;
    float const t = Progress(engine);
    bool const match = engine.spectrumSettings->filterApply == kApplyMatch;

    ForwardRealFft(frame, n);
    // The match ratios first: the markers below overwrite the analysis
    // arrays they divide by (a divisor of 0 gives the ratio 1).
    float* const gains = work.gains;
    for (int k = 0; k < bins; ++k) {
        float const r2 = RatioAt(b.spectrum2, b.analysis2, k);
        gains[k] = match ? r2 + (RatioAt(b.spectrum3, b.analysis3, k) - r2) * t : 1.0f;
    }
    float* const magnitude = work.magnitudes;
    // Squares are gathered for the whole frame first, so that the roots are taken in one call.
    for (int k = 0; k < bins; ++k)
        magnitude[k] = frame[2 * k] * frame[2 * k] + frame[2 * k + 1] * frame[2 * k + 1];
    SquareRootsInPlace(magnitude, bins);
    for (int k = 0; k < bins; ++k) {
        float const re = frame[2 * k];
        float const im = frame[2 * k + 1];
        // An empty bin gets phase 0; its magnitude is 0, so the rebuilt bin stays empty.
        float const phase = re == 0.0f && im == 0.0f ? 0.0f : std::atan2(im, re);
        float const m = magnitude[k] * gains[k];
        frame[2 * k] = m * std::cos(phase);
        frame[2 * k + 1] = m * std::sin(phase);
    }
    InverseCcsFft(frame, n);

    // The marks come from the curves and not from the frame. The check is needed because MarkPeak
    // writes to its target without testing it.
    if (b.analysis2)
        MarkPeak(b.curve2, b.analysis2, n);
    if (b.analysis3)
        MarkPeak(b.curve3, b.analysis3, n);
}

} // namespace vistrel
