/*
 * Resamples blocks of float audio by a rational ratio with a windowed-sinc filter bank.
 * SetupSincResampler picks an output rate with few enough phases, and BuildResampler derives the
 * factors from it, allocates the buffers and has DesignLowPass fill the coefficients. ResampleSinc
 * then runs block after block, carrying its read position in the filter and the newest input
 * frames in the first work buffer, so calls must follow the stream's order. The linear set-ups
 * only prepare the shared buffers.
 */
#include "tempo/SincResampler.h"

#include "engine/core/Memory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace vistrel {

namespace {

    constexpr int32_t kInRate = 44100;
    constexpr int32_t kCoefficientSlackBytes = 80000;
    constexpr int32_t kOutSlackBytes = 4000;
    constexpr int32_t kInSlackBytes = 1000;
    constexpr int32_t kWorkSlackBytes = 4000;
    constexpr int32_t kOut16SlackBytes = 2000;

    // Records the requested size in `kept`, because Free must hand the same byte count and memory
    // type back.
    template <typename T> T* Alloc(int32_t bytes, int32_t type, int32_t& kept)
    {
        kept = bytes;
        return static_cast<T*>(MyGlobalAllocMemPtr(bytes, type));
    }

    template <typename T> void Free(T*& p, int32_t& bytes, int32_t type)
    {
        if (p)
            MyGlobalFreeMem(p, bytes, type);
        p = nullptr;
        bytes = 0;
    }

    // The phase count is the up factor, outRate / gcd. For 48000 the gcd with 44100 is 300, so 160
    // phases; for 44101 it is 1, so 44101 phases. A rate of 0 or below reports the largest count,
    // so that it is not accepted.
    int32_t PhasesFor(int32_t outRate)
    {
        if (outRate <= 0)
            return INT32_MAX;
        int64_t const l = Lcm64(kInRate, outRate) / kInRate;
        return l > INT32_MAX ? INT32_MAX : int32_t(l);
    }

} // namespace

int64_t Gcd64(int64_t a, int64_t b)
{
    while (b != 0) {
        int64_t const r = a % b;
        a = b;
        b = r;
    }
    return a;
}

int64_t Lcm64(int64_t a, int64_t b)
{
    // Two zeros give a gcd of 0, which must not be divided by. The product is formed before the
    // division and passes 32 bits at ordinary rates: 44100 x 88200 is about 3.9 billion.
    int64_t const g = Gcd64(a, b);
    return g == 0 ? 0 : a * b / g;
}

double Sinc(double x) { return std::fabs(x) < 1e-50 ? 1.0 : std::sin(x) / x; }

void MakeLowPassWindow(double* window, int32_t n)
{
    // A single tap would divide by n - 1 = 0, so it gets the weight 1.
    for (int32_t i = 0; i < n; ++i)
        window[i] = n > 1 ? 0.5 - 0.46 * std::cos(2.0 * std::numbers::pi * i / double(n - 1)) : 1.0;
}

void DesignLowPass(float* h, int32_t n, double cutoff)
{
    // Clears the slack behind the taps too, so `h` must have been allocated with
    // kCoefficientSlackBytes extra.
    std::memset(h, 0, size_t(n) * sizeof(float) + kCoefficientSlackBytes);
    if (n <= 0 || cutoff <= 0.0)
        return;
    std::vector<double> window(static_cast<size_t>(n));
    MakeLowPassWindow(window.data(), n);
    int32_t const half = n / 2;
    double sum = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        double const v = Sinc(cutoff * double(i - half) * std::numbers::pi) * window[size_t(i)] / (2.0 * cutoff);
        h[i] = float(v);
        sum += double(h[i]);
    }
    if (sum == 0.0)
        return;
    // The scaling cancels constant factors such as the 1 / (2 x cutoff) above. The sum covers the
    // whole bank, so one phase gets roughly 0.9999 / upFactor of it, which ResampleSinc makes up
    // with its gain.
    double const scale = 0.9999 / sum;
    for (int32_t i = 0; i < n; ++i)
        h[i] = float(double(h[i]) * scale);
}

void FreeResamplerBuffers(ResamplerState* state)
{
    // Null pointers are skipped, so the state must start zeroed or hold buffers allocated here.
    Free(state->coefficients, state->coefficientBytes, kMemDsp);
    Free(state->outBuffer, state->outBytes, kMemDsp);
    Free(state->inBuffer, state->inBytes, kMemDsp);
    // Both work buffers share one size field, and Free zeroes the count it is given. Each call
    // therefore gets a copy; otherwise the second buffer would be freed with size 0.
    int32_t workBytes = state->workBytes;
    Free(state->work[0], workBytes, kMemDsp);
    workBytes = state->workBytes;
    Free(state->work[1], workBytes, kMemDsp);
    state->workBytes = 0;
    state->workCursor[0] = state->workCursor[1] = nullptr;
    Free(state->out16, state->out16Bytes, kMemBeatAnalysis);
}

bool AllocResamplerBuffers(ResamplerFilter* filter, ResamplerState* state)
{
    // Overwrites the pointers without freeing them, so FreeResamplerBuffers has to run first.
    int32_t const taps = std::max(filter->totalTaps, 0);
    filter->allocatedTaps = taps;
    state->coefficients = Alloc<float>(taps * 4 + kCoefficientSlackBytes, kMemDsp, state->coefficientBytes);
    state->outBuffer = Alloc<float>(state->outFrames * 8 + kOutSlackBytes, kMemDsp, state->outBytes);
    state->inBuffer = Alloc<float>(state->inFrames * 8 + kInSlackBytes, kMemDsp, state->inBytes);
    state->work[0] = Alloc<float>(state->inFrames * 8 + kWorkSlackBytes, kMemDsp, state->workBytes);
    state->work[1] = Alloc<float>(state->inFrames * 8 + kWorkSlackBytes, kMemDsp, state->workBytes);
    state->workCursor[0] = state->work[0];
    state->workCursor[1] = state->work[1];
    return state->coefficients && state->outBuffer && state->inBuffer && state->work[0] && state->work[1];
}

bool AllocResampler16Buffer(ResamplerState* state)
{
    state->out16 = Alloc<int16_t>(state->inFrames * 4 + kOut16SlackBytes, kMemBeatAnalysis, state->out16Bytes);
    return state->out16 != nullptr;
}

void InitLinearResamplerFloat(int32_t frames, double ratio, ResamplerFilter* filter, ResamplerState* state)
{
    state->inFrames = state->outFrames = frames;
    filter->ratio = ratio;
    FreeResamplerBuffers(state);
    AllocResamplerBuffers(filter, state);
}

void InitLinearResampler16(int32_t frames, double ratio, ResamplerFilter* filter, ResamplerState* state)
{
    state->inFrames = state->outFrames = frames;
    filter->ratio = ratio;
    // This also drops the float buffers; afterwards the state holds just the 16-bit one.
    FreeResamplerBuffers(state);
    AllocResampler16Buffer(state);
}

float SetupSincResampler(int32_t frames, float x, int32_t taps, ResamplerFilter* filter, ResamplerState* state)
{
    filter->tapsPerPhase = taps > 0 ? taps : kSincTapsPerPhase;
    filter->inRate = kInRate;
    // Truncated to whole hertz: x = 1.5 gives 66150, whose gcd with 44100 is 22050, so 3 phases
    // and no nudging.
    filter->outRate = int32_t(double(x) * kInRate);
    // A bounded number of nudges: 1.00001 per step reaches a rate with few
    // phases within a few hundred steps for any ratio of the engine.
    for (int guard = 0; PhasesFor(filter->outRate) > kSincMaxPhases && guard < 100000; ++guard) {
        x = x * 1.00001f;
        filter->outRate = int32_t(double(x) * kInRate);
    }
    // BuildResampler sizes the buffers from this frame count, so it must be set before that call.
    state->inFrames = frames;
    state->outFrames = int32_t(double(frames) * filter->ratio);
    BuildResampler(filter, state);
    return x;
}

void BuildResampler(ResamplerFilter* filter, ResamplerState* state)
{
    filter->phase = 0;
    filter->ready = 1;
    if (filter->tapsPerPhase <= 0)
        filter->tapsPerPhase = kSincTapsPerPhase;
    // For 66150 the lcm is 132300: up 3, down 2, ratio 1.5 and 64 x 3 = 192 taps in the bank.
    int64_t const l = Lcm64(filter->inRate, filter->outRate);
    filter->upFactor = int32_t(l / filter->inRate);
    filter->ratio = double(filter->outRate) / double(filter->inRate);
    filter->ratioCopy = filter->ratio;
    filter->downFactor = int32_t(l / filter->outRate);
    filter->totalTaps = filter->tapsPerPhase * filter->upFactor;
    state->outFrames = int32_t(double(state->inFrames) * filter->ratio);
    FreeResamplerBuffers(state);
    AllocResamplerBuffers(filter, state);
    double cutoff;
    // The filter runs at the upsampled rate, where the lower of the two Nyquist limits lies at 1 /
    // max(up, down). With up 3 and down 2 that is 1/3; for 22050 (up 1, down 2) it is 1/2.
    if (filter->outRate <= filter->inRate) {
        cutoff = 1.0 / filter->downFactor;
        filter->phaseStep = -filter->downFactor;
    } else {
        cutoff = 1.0 / filter->upFactor;
        filter->phaseStep = 0;
    }
    if (state->coefficients)
        DesignLowPass(state->coefficients, filter->totalTaps, cutoff);
    filter->position = 0;
    state->workCursor[0] = state->work[0];
    state->workCursor[1] = state->work[1];
    // The first block reads silence as its past. The work buffer's 4000 slack bytes hold 500
    // stereo frames, so the 64 default taps fit even with tiny blocks.
    if (state->work[0])
        std::memset(state->work[0], 0, size_t(filter->tapsPerPhase) * 2 * sizeof(float));
}

int32_t ResampleSinc(ResamplerFilter* filter, ResamplerState* state, const float* in, int32_t count, int32_t mono)
{
    if (!filter->ready || !state->coefficients || !state->outBuffer || !state->work[0] || count <= 0)
        return 0;
    int32_t const channels = mono == 1 ? 1 : 2;
    int32_t const taps = filter->tapsPerPhase;
    int64_t const up = filter->upFactor, down = filter->downFactor;
    // The last `taps` input frames of the previous call, oldest first.
    float* history = state->work[0];
    // Negative frames come from the history, -1 being its newest. The lowest index used is 1 -
    // taps, so the read stays inside it. The history is interleaved like the input, so the channel
    // count must not change between calls.
    auto sample = [&](int64_t n, int c) {
        return n >= 0 ? in[channels * n + c] : history[channels * (taps + n) + c];
    };
    int32_t const capacity = (state->outBytes / 4) / channels;
    float const gain = float(up);
    const float* h = state->coefficients;
    int32_t written = 0;
    // Positions count in steps of the upsampled rate. With up 3, down 2 and 3 input frames they
    // run 0, 2, 4, 6, 8: five output frames, reading input frames 0, 0, 1, 2, 2 at phases 0, 2, 1,
    // 0, 2.
    int64_t pos = filter->position;
    while (pos / up < count) {
        int64_t const n = pos / up;
        int64_t const p = pos % up;
        // Frames beyond the output buffer are dropped, but the position still advances, so the
        // next block starts at the right time.
        if (written < capacity) {
            for (int c = 0; c < channels; ++c) {
                float acc = 0.0f;
                for (int32_t k = 0; k < taps; ++k)
                    acc += h[p + k * up] * sample(n - k, c);
                state->outBuffer[channels * written + c] = acc * gain;
            }
            ++written;
        }
        pos += down;
    }
    // Made relative to the next block: in the example above 10 - 9 = 1, so that block starts at
    // phase 1.
    filter->position = pos - int64_t(count) * up;
    // Keep the newest `taps` frames as the next call's history.
    if (count >= taps) {
        std::memcpy(history, in + channels * int64_t(count - taps), size_t(channels * taps) * sizeof(float));
    } else {
        // A block shorter than the filter keeps part of the old history. Source and target
        // overlap, hence memmove, and the shift must come before the new frames are appended.
        std::memmove(history, history + channels * count, size_t(channels * (taps - count)) * sizeof(float));
        std::memcpy(history + channels * (taps - count), in, size_t(channels * count) * sizeof(float));
    }
    return written;
}

} // namespace vistrel
