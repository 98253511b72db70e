/*
 * Removes noise from one frame by subtracting a scaled noise print from its bin magnitudes, then
 * runs the dehisser and the FFT filter on the same spectrum. ProcessFrame chooses the path by
 * processing type. DenoiseFrame and DehissFrame share DehissAndFilter, which expects a frame that
 * is already transformed and leaves the inverse transform to its caller. The work arrays belong to
 * the engine, so its frames have to be processed one after another, while the gain history between
 * frames is in the caller's timeState.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Dsp/FftPrimitives.h"
#include "Dsp/SquareRoots.h"
#include "Dsp/restoration/EngineBuffers.h"
#include "Dsp/restoration/FFTRestorationEngine.h"
#include "Dsp/restoration/SpectralFrames.h"

namespace vistrel {

namespace {

    // A real or imaginary part that is exactly 0 becomes 0.0001 before
    // magnitudes are taken.
    inline float NonZero(float x) { return x == 0.0f ? 0.0001f : x; }

    // |X| of bins 0 .. bins - 1 into `out`, zero parts replaced in the frame.
    void BinMagnitudes(float* frame, float* out, int bins)
    {
        for (int k = 0; k < bins; ++k) {
            // The replacement is also written to the frame, so an empty bin has the magnitude
            // 0.00014 and not 0, which matters for the divisions by magnitude that follow.
            float const re = frame[2 * k] = NonZero(frame[2 * k]);
            float const im = frame[2 * k + 1] = NonZero(frame[2 * k + 1]);
            out[k] = re * re + im * im;
        }
        SquareRootsInPlace(out, bins);
    }

    // Lets DenoiseFrame and DehissFrame read the values through different store calls and still
    // share one routine.
    struct DehissSettings {
        float strength; ///< s
        float residualDb; ///< qd
        bool dehisserBypassed;
        bool inversion;
        bool filterBypassed;
    };

    // The dehisser and the FFT filter on the spectrum in `frame`.
    void DehissAndFilter(CFFTRestorationEngine& engine, float* frame, int n, const DehissSettings& s)
    {
        if (s.dehisserBypassed && s.filterBypassed)
            return;
        int const bins = n / 2 + 1;
        SmoothingBuffers& b = *engine.smoothingBuffers;
        CFFTParameterStore& store = *engine.paramStore;
        const float* curve = nullptr;
        if (!s.filterBypassed) {
            curve = PerBinValues(store.GetFilterBuffer(kFilterCurveBufferId, 0),
                store.GetFilterBufferEntries(kFilterCurveBufferId), bins, b.gainCopy);
            // No curve means a flat filter. With the dehisser bypassed nothing is left to do;
            // otherwise the loop below runs without the curve factor.
            if (!curve) {
                if (s.dehisserBypassed)
                    return;
            }
        }
        // The curve is not null here: a bypassed filter has returned at the top and a missing
        // curve just above.
        if (s.dehisserBypassed) {
            for (int k = 0; k < bins; ++k) {
                frame[2 * k] *= curve[k];
                frame[2 * k + 1] *= curve[k];
            }
            return;
        }
        // Strength 0 gives the threshold 0, and strength 50 gives (10 - 1) * 0.7 = 6.3.
        float const th = (std::pow(10.0f, s.strength * 0.02f) - 1.0f) * 0.7f;
        // The share that stays in a fully suppressed bin: a residual of 20 dB gives 0.1.
        float const wd = std::pow(10.0f, -s.residualDb * 0.05f);
        float* const magnitude = b.power;
        BinMagnitudes(frame, magnitude, bins);
        for (int k = 0; k < bins; ++k) {
            // Bins at or below the threshold get 0. With the threshold 6.3, a magnitude of 12.6
            // gives 0.5; with wd = 0.1 the factor is then 0.1 + 0.9 * 0.5 = 0.55. Inversion uses 1
            // - g, so only the removed hiss is heard.
            float const g = std::max(0.0f, 1.0f - th / magnitude[k]);
            float factor = s.inversion ? 1.0f - g : wd + (1.0f - wd) * g;
            if (curve)
                factor *= curve[k];
            frame[2 * k] *= factor;
            frame[2 * k + 1] *= factor;
        }
    }

    bool DenoiseFitsSize(const CFFTRestorationEngine& engine, int n)
    {
        return n >= 256 && n <= kMaxEngineFftSize && SmoothingArraysFit(engine, n);
    }

} // namespace

// Returns the source itself, the filled work array, or null when there is no data. Callers have to
// treat the result as read-only and must not reuse `work` while they read it.
const float* PerBinValues(const float* array, int32_t entries, int bins, float* work)
{
    if (!array || entries <= 0)
        return nullptr;
    if (entries >= bins)
        return array;
    // A print of 1024 entries passes through here even at n = 2048, since 1025 bins are needed
    // there.
    RescaleCurve(array, std::min<int32_t>(entries, kNoisePrintBins), work, bins);
    return work;
}

void DenoiseFrame(CFFTRestorationEngine& engine, float* frame, int n, const float* noisePrint,
    int32_t printEntries, float* timeState)
{
    if (!DenoiseFitsSize(engine, n))
        return;
    CFFTParameterStore& store = *engine.paramStore;
    SmoothingBuffers& b = *engine.smoothingBuffers;
    SmoothingSettings& smoothing = *engine.smoothingSettings;
    // Every bin up to the Nyquist bin n/2: a bin left out would pass
    // whatever the gains say.
    int const bins = n / 2 + 1;

    float const strength = store.GetDenoiserValue("ampfaktor");
    // Scales the print before subtraction and doubles with each 20 steps of strength: 0.4 at 0,
    // 0.8 at 20.
    float const e = 0.4f * std::exp2(strength * 0.05f);
    bool const bypassed = store.GetDenoiserValue("bypflag") == 1.0f;
    bool const inversion = store.GetDenoiserValue("inversflag") == 1.0f;

    ForwardRealFft(frame, n);
    const float* const print = PerBinValues(noisePrint, printEntries, bins, b.printWork);

    // A missing print or state skips only the noise subtraction; the dehisser and filter still run
    // on the spectrum.
    if (!bypassed && print && timeState) {
        float* const gains = b.gains;
        float* const residual = b.residual;
        float* const magnitudes = b.magnitudes;
        // Taken before BinMagnitudes replaces zero parts, so the dry share mixed in later is the
        // unchanged input.
        std::memcpy(b.spectrumCopy, frame, sizeof(float) * size_t(n + 2));
        BinMagnitudes(frame, magnitudes, bins);
        // A bin whose print reaches its magnitude is removed: gain and
        // residual 0, magnitude 0.01 and, unless inverted, the bin 0.01 +
        // 0.01i. Written as selects, so that the loops are vector code.
        auto const gainOf = [&](int k, bool& removed) {
            float const m = magnitudes[k];
            float const a = m == 0.0f ? 1e-12f : m;
            // With m = 10, e = 0.8 and a print of 5, the residual is 6 and the gain 0.6. A print
            // of 13 gives -0.4, and the bin is removed.
            float const r = a - e * print[k];
            float const g = r / a;
            // The negated test also removes a bin whose gain is NaN.
            removed = !(g > 0.0f);
            gains[k] = removed ? 0.0f : g;
            residual[k] = removed ? 0.0f : r;
            magnitudes[k] = removed ? 0.01f : m;
        };
        // Inverted output keeps 1 - gain, so a removed bin passes in full and must still hold its
        // original value.
        if (inversion) {
            for (int k = 0; k < bins; ++k) {
                bool removed;
                gainOf(k, removed);
            }
        } else {
            for (int k = 0; k < bins; ++k) {
                bool removed;
                gainOf(k, removed);
                frame[2 * k] = removed ? 0.01f : frame[2 * k];
                frame[2 * k + 1] = removed ? 0.01f : frame[2 * k + 1];
            }
        }

        // The gate needs a width of at least 1 and the frequency smoothing further down at least
        // 2, so width 1 gates without smoothing across bins.
        if (smoothing.width > 0)
            GateSpectrumFrame(engine, gains, residual, n);
        if (smoothing.attack > 0 || smoothing.release > 0) {
            std::memcpy(b.magnitudeCopy, magnitudes, sizeof(float) * size_t(bins));
            // Starts the history from this frame's own gains, so nothing from an earlier run fades
            // into it. The request is used up here.
            if (smoothing.resetTime == 1) {
                std::memcpy(timeState, gains, sizeof(float) * size_t(bins - 1));
                smoothing.resetTime = 0;
            }
            SmoothSpectrumOverTime(engine, gains, timeState, n);
        }
        if (smoothing.width > 1)
            SmoothSpectrumFrameWide(engine, gains, n);

        float const q = store.GetDenoiserValue("mix");
        // The untouched share of the input: a mix of 20 gives 0.1, so a bin with gain 0.5 comes
        // out at 0.9 * 0.5 + 0.1 = 0.55 of its level.
        float const o = std::pow(10.0f, -q * 0.05f);
        // Set after all smoothing, so that no neighbouring bin or earlier frame changes these
        // three gains.
        if (store.GetDenoiserValue("SubBassFilterFlag") == 1.0f)
            gains[0] = gains[1] = gains[2] = 0.00001f;

        if (inversion) {
            for (int k = 0; k < bins; ++k) {
                float const keep = 1.0f - gains[k];
                frame[2 * k] *= keep;
                frame[2 * k + 1] *= keep;
            }
        } else if (q != 40.0f) {
            const float* const dry = b.spectrumCopy;
            for (int k = 0; k < bins; ++k) {
                float const wet = (1.0f - o) * gains[k];
                frame[2 * k] = wet * frame[2 * k] + o * dry[2 * k];
                frame[2 * k + 1] = wet * frame[2 * k + 1] + o * dry[2 * k + 1];
            }
        } else {
            for (int k = 0; k < bins; ++k) {
                frame[2 * k] *= gains[k];
                frame[2 * k + 1] *= gains[k];
            }
        }
    }

    // Read outside the denoiser's branch, because this stage also serves frames whose denoising is
    // bypassed.
    DehissSettings const dehiss { store.GetDehisserValueByName("ampfaktor"), store.GetDehisserValueByName("mix"),
        store.GetDehisserValueByName("bypflag") == 1.0f, store.GetDehisserValueByName("inversflag") == 1.0f,
        store.GetFilterValue(kFilterBypassId) == 1.0f };
    DehissAndFilter(engine, frame, n, dehiss);

    // The frame holds a spectrum since the forward transform, so each path after it has to arrive
    // here; an early return in between would hand spectrum values out as samples.
    InverseCcsFft(frame, n);
}

void DehissFrame(CFFTRestorationEngine& engine, float* frame, int n)
{
    if (!DenoiseFitsSize(engine, n))
        return;
    CFFTParameterStore& store = *engine.paramStore;
    DehissSettings const dehiss { store.GetValue(kDehisserStrengthId), store.GetValue(kDehisserMixId),
        store.GetValue(kDehisserBypassId) == 1.0f, store.GetValue(kDehisserInversionId) == 1.0f,
        store.GetValue(kFilterBypassId) == 1.0f };
    ForwardRealFft(frame, n);
    DehissAndFilter(engine, frame, n, dehiss);
    InverseCcsFft(frame, n);
}

// Leaves the samples as they are, without a transform; the fallback for modes and types with no
// processing.
void PassFrame(CFFTRestorationEngine&, float*, int) { }

// The print and the time state matter only to the denoise case; types without a case of their own
// pass through unchanged.
void ProcessFrame(CFFTRestorationEngine& engine, int32_t procType, float* frame, int n, const float* noisePrint,
    int32_t printEntries, float* timeState)
{
    switch (procType) {
    case kProcSpectralFilter:
        SpectralFilterFrame(engine, frame, n);
        break;
    case kProcDehissAndFilter:
        DehissFrame(engine, frame, n);
        break;
    case kProcDenoise:
        DenoiseFrame(engine, frame, n, noisePrint, printEntries, timeState);
        break;
    default:
        PassFrame(engine, frame, n);
        break;
    }
}

} // namespace vistrel
