/*
 * Measures what a stretch of a track holds per frequency bin, as a noise print from averaged
 * powers or as a spectrum from averaged magnitudes. Both analyses copy one channel of the range
 * into memory, then window and transform one frame at a time and add its bins to a running sum
 * that is scaled at the end. Noise print frames are folded modulo the FFT size, spectrum frames
 * are plain cuts of that size. The engine's spectrumSettings must exist, and for the noise print
 * its denoiserRunState too.
 */
#include "Dsp/restoration/RangeAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Dsp/FftPrimitives.h"
#include "Dsp/SampleBlockIO.h"
#include "Dsp/restoration/FFTRestorationEngine.h"
#include "Dsp/restoration/OverlapAddStream.h"
#include "engine/core/KeepProcessing.h"
#include "engine/core/Messages.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/VPointer.h"

namespace vistrel {

namespace {

    constexpr double kAnalysisPi = 3.14159265358979323846;
    constexpr int32_t kAnalysingNoiseText = 205;
    constexpr int32_t kFreehandText = 110;

    bool AnalysisRunning() { return KeepProcessing.load(std::memory_order_relaxed) != 0; }

    // One channel of [start, start + length) on the 16-bit scale; positions
    // outside the track read as zeros. False when the track cannot be read.
    bool ReadChannel(SampleInfo* track, int64_t start, int64_t length, int32_t step, int32_t offset,
        std::vector<float>& out)
    {
        // Sized before the checks, so a zero or negative length leaves an empty vector and counts
        // as success when there is a track.
        out.assign(size_t(std::max<int64_t>(length, 0)), 0.0f);
        if (!track || length <= 0)
            return track != nullptr;
        bool const interleaved = track->channels == 2;
        // The length of an interleaved track counts the values of both channels: 88200 values are
        // 44100 frames.
        int64_t const frames = interleaved ? track->length / 2 : track->length;
        constexpr int32_t kBlock = 8192;
        std::vector<float> block(2 * kBlock);
        for (int64_t at = 0; at < length; at += kBlock) {
            int32_t const n = int32_t(std::min<int64_t>(kBlock, length - at));
            BlockIoArgs a;
            a.workBuffer = block.data();
            a.trackA = track;
            a.sourceLength = frames;
            a.end = n;
            a.trackPosition = start + at;
            a.singleChannelOrSkipFloor = interleaved ? 0 : 1;
            a.floatScaleOrSingleChannel = 1;
            if (!ReadSampleBlockAsFloat(a))
                return false;
            int const stride = interleaved ? 2 : 1;
            // The offset counts only for an interleaved track read with step 2; otherwise the
            // first value of each frame is taken.
            int const pick = interleaved && step == 2 ? std::clamp(offset, 0, 1) : 0;
            for (int32_t j = 0; j < n; ++j)
                out[size_t(at + j)] = block[size_t(stride * j + pick)];
        }
        return true;
    }

} // namespace

int32_t DenoiserFftSize(const CFFTRestorationEngine& engine)
{
    int32_t const n = engine.denoiserSettings ? engine.denoiserSettings->fftSize : 0;
    // A size below 256 counts as not set. The engine's size is returned unchecked, so
    // EstimateNoisePrint tests the result again.
    return n >= 256 ? n : engine.spectrumSettings->fftSize;
}

int32_t DenoiserWindowMode(const CFFTRestorationEngine& engine)
{
    int32_t const m = engine.denoiserSettings ? engine.denoiserSettings->windowMode : 0;
    // Falls back independently of the FFT size, so the denoiser's own size can meet the engine's
    // window mode.
    return m > 0 ? m : engine.spectrumSettings->windowMode;
}

void FramePower(float* frame, int n, float* power)
{
    // Works in place, so the caller refills the frame before each call. Bins are pairs of real and
    // imaginary part; bin n/2 takes the two floats beyond the n samples.
    ForwardRealFft(frame, n);
    for (int k = 0; k <= n / 2; ++k)
        power[k] = frame[2 * k] * frame[2 * k] + frame[2 * k + 1] * frame[2 * k + 1];
}

int EstimateNoisePrint(CFFTRestorationEngine& engine, SampleInfo* track, int64_t start, int64_t length,
    int32_t step, int32_t offset, float* noisePrint)
{
    int32_t const n = DenoiserFftSize(engine);
    if (!noisePrint || n < 256)
        return 0;
    // With n = 2048 a length of 5000 becomes 4 half frames, 4096 samples.
    int64_t L = length;
    if (L >= n) // two half frames or more: whole half frames
        L = L / (n / 2) * (n / 2);
    // Window and hop of the denoiser's mode (modes without a table entry as
    // mode 3); the window is the stream's analysis window.
    int32_t const mode = DenoiserWindowMode(engine);
    // w is the window length, hop the distance between window centres: 2048 and 683 by default at
    // n = 2048, 3071 and 1536 in mode 10.
    int32_t w, hop, overlap;
    switch (mode) {
    case 2:
    case 8: w = 4 * n; hop = (4 * n + 1) / 8; overlap = 8; break;
    case 4: w = n - 1; hop = n / 4; overlap = 4; break;
    case 7: w = 4 * n; hop = (4 * n + 1) / 7; overlap = 7; break;
    case 10: w = n + n / 2 - 1; hop = 3 * n / 4; overlap = 2; break;
    default: w = n; hop = (n + 1) / 3; overlap = 3; break;
    }
    int64_t const frames = std::max<int64_t>(overlap * L / w - 1, 0);
    engine.denoiserRunState->frameCount = int32_t(frames);
    std::vector<float> samples;
    if (!ReadChannel(track, start, L, step, offset, samples))
        return 0;
    int32_t const h = (w - 1) / 2;
    std::vector<double> window(size_t(2 * h + 1));
    double sum = 0.0;
    for (int32_t i = -h; i <= h; ++i) {
        // A Hamming window times a sinc that is zero at multiples of n from the centre. At i = 0
        // the quotient would be 0 / 0, so its limit 1 is used.
        double const x = double(i) / n;
        double const sinc = i == 0 ? 1.0 : std::sin(kAnalysisPi * x) / (kAnalysisPi * x);
        window[size_t(i + h)] = (0.54 + 0.46 * std::cos(kAnalysisPi * i / h)) * sinc;
        sum += window[size_t(i + h)];
    }
    for (double& v : window)
        v *= 2.0 / (sum != 0.0 ? sum : 1.0);

    std::vector<float> frame(size_t(n) + 2), power(size_t(n) / 2 + 1);
    std::vector<double> total(size_t(n) / 2, 0.0);
    int64_t done = 0;
    StartProgress(0, frames + 8, kAnalysingNoiseText, 0, 0);
    // Frames whose window lies inside the sample are averaged.
    for (int64_t centre = h; centre + h < L && AnalysisRunning(); centre += hop) {
        std::fill(frame.begin(), frame.end(), 0.0f);
        for (int32_t j = -h; j <= h; ++j) {
            int64_t const t = centre + j;
            // Samples n apart share a slot and add up, which folds a long window into one frame.
            // Slots follow the position in the range, not in the window; that rotation changes
            // phases but not powers.
            frame[size_t(((t % n) + n) % n)] += float(samples[size_t(t)] * window[size_t(j + h)]);
        }
        FramePower(frame.data(), n, power.data());
        for (int32_t k = 0; k < n / 2; ++k)
            total[size_t(k)] += power[size_t(k)];
        ShowProgress(++done);
    }
    EndProgress();
    // Divides by the frames really averaged, which an early stop makes fewer than planned. With
    // none the print keeps its values and the call still returns 1. A mean power of 12 adds
    // sqrt(36) = 6.
    for (int32_t k = 0; k < n / 2; ++k)
        noisePrint[k] += done > 0 ? float(std::sqrt(total[size_t(k)] / double(done) * 3.0)) : 0.0f;
    return 1;
}

int AnalyseRangeSpectrum(CFFTRestorationEngine& engine, SampleInfo* track, int64_t start, int64_t length,
    int32_t step, int32_t offset, int32_t hopMode, float* target, bool clear, bool firstPass)
{
    int32_t const n = engine.spectrumSettings->fftSize;
    if (!target || n < 256)
        return 0;
    int32_t const bins = n / 2 + 1;
    if (clear)
        std::fill(target, target + bins, 0.0f);
    int32_t const hop = hopMode == 0 ? n : hopMode == 1 ? n / 2 : n / 8;
    // f counts the whole hops in the range. With n = 2048 and length 5000, hop mode 0 gives 2 and
    // one frame for the rest, mode 1 gives 4 and none, mode 2 gives 19 and one.
    int64_t f = length * n / hop / n;
    bool const remainder = hopMode == 0 ? (f < 6 && length % n) : hopMode == 1 ? (f < 3 && length % hop)
                                                                           : (length % hop) != 0;
    int64_t const frames = f + (remainder ? 1 : 0);
    std::vector<float> samples;
    // The last frame can reach past the range, so the read is extended to its end. Track samples
    // found there are cleared next, or sound behind the range would enter the spectrum.
    if (!ReadChannel(track, start, std::max<int64_t>(length, (frames - 1) * hop + n), step, offset, samples))
        return 0;
    for (int64_t i = length; i < int64_t(samples.size()); ++i)
        samples[size_t(i)] = 0.0f; // the last frame is padded with zeros
    std::vector<float> frame(size_t(n) + 2);
    bool const hann = engine.spectrumSettings->analysisWindowShape == 2;
    StartProgress(0, frames, kFreehandText, 0, 0);
    int64_t done = 0;
    for (int64_t m = 0; m < frames && AnalysisRunning(); ++m) {
        for (int32_t i = 0; i < n; ++i) {
            float v = samples[size_t(m * hop + i)];
            if (hann)
                v *= float((1.0 - std::cos(2.0 * kAnalysisPi * i / (n - 1))) / 2.0);
            frame[size_t(i)] = v;
        }
        ForwardRealFft(frame.data(), n);
        for (int32_t k = 0; k < bins; ++k)
            target[k] += std::sqrt(frame[size_t(2 * k)] * frame[size_t(2 * k)]
                + frame[size_t(2 * k + 1)] * frame[size_t(2 * k + 1)]);
        ShowProgress(++done);
    }
    EndProgress();
    for (int32_t k = 0; k < bins; ++k) {
        // The floor acts on the raw sum, before the scaling. A first pass leaves its sums unscaled
        // so that a second call can add the other channel; with analysisChannels 3 that call
        // divides by twice its frames. At n = 2048 a sum of 8192 over 4 frames of one channel
        // becomes 100.
        if (target[k] <= 1.0f)
            target[k] = 1.0f;
        if (!firstPass && done > 0) {
            int64_t const divisor = engine.spectrumSettings->analysisChannels == 3 ? 2 * done : done;
            target[k] = target[k] / float(divisor) * 100.0f / float(n);
        }
    }
    return 1;
}

bool RangeLongEnoughForAnalysis(CFFTRestorationEngine& engine, int32_t hopMode, int64_t checkLength)
{
    if (hopMode == 2)
        return true;
    int32_t const n = engine.spectrumSettings->fftSize;
    // At n = 2048 a checkLength of 1536 passes and 1535 shows the message. AnalyseRangeSpectrum
    // does not ask this itself.
    if (checkLength >= int64_t(3) * n / 4)
        return true;
    if (n == 2048) {
        MessageBoxText("Sample or Range not long enough! Please increase the lenght! ");
        return false;
    }
    if (n > 2048) {
        MessageBoxText("Sample or Range not long enough! Please choose lower resolution or increase the lenght! ");
        return false;
    }
    return true;
}

} // namespace vistrel
