#pragma once
// The band-limited rational resampler of the stretch engine's output stage
// (kind 24): the ratio choice that keeps the polyphase bank at most 1280
// phases, the windowed-sinc low-pass design and the buffers of both
// resampler kinds. The linear kind (0) shares the buffers.
//
// Thread: the caller's (one filter and state per stretch core). The set-up
// functions allocate engine memory; nothing here is called per sample.

#include <cstdint>

namespace vistrel {

/// Resampler kinds of the stretch settings.
constexpr int32_t kResamplerLinear = 0;
constexpr int32_t kResamplerSinc = 24;
/// Taps per phase of the band-limited bank, and its most phases.
constexpr int32_t kSincTapsPerPhase = 64;
constexpr int32_t kSincMaxPhases = 1280;

struct ResamplerFilter {
    int32_t outRate; ///< trunc(ratio x 44100)
    int32_t inRate; ///< 44100
    double ratio; ///< outRate / inRate
    double ratioCopy;
    int64_t phase;
    int32_t upFactor; ///< lcm / inRate
    int32_t downFactor; ///< lcm / outRate
    int32_t totalTaps; ///< tapsPerPhase x upFactor
    int32_t allocatedTaps;
    int64_t position;
    int64_t phaseStep; ///< -downFactor when downsampling, else 0
    int32_t tapsPerPhase; ///< 64
    int32_t ready;
};

struct ResamplerState {
    int32_t inFrames;
    int32_t outFrames;
    float* coefficients; ///< allocatedTaps floats + 80000 bytes
    float* outBuffer; ///< outFrames x 2 floats + 4000 bytes
    float* inBuffer; ///< inFrames x 2 floats + 1000 bytes
    float* work[2]; ///< inFrames x 2 floats + 4000 bytes each
    float* workCursor[2];
    int16_t* out16; ///< inFrames x 2 values + 2000 bytes
    // The sizes the buffers were allocated with, so that they are freed
    // with the same.
    int32_t coefficientBytes;
    int32_t outBytes;
    int32_t inBytes;
    int32_t workBytes;
    int32_t out16Bytes;
};

/// Euclid's greatest common divisor and the least common multiple
/// a x b / gcd(a, b), in 64 bits.
int64_t Gcd64(int64_t a, int64_t b);
int64_t Lcm64(int64_t a, int64_t b);

/// sin(x) / x; 1 when |x| < 1e-50.
double Sinc(double x);
/// w[i] = 0.5 - 0.46 cos(2 pi i / (n - 1)) for i = 0..n-1.
void MakeLowPassWindow(double* window, int32_t n);
/// Windowed-sinc low-pass of `n` taps at `cutoff` (a fraction of the
/// Nyquist rate) into `h`, which holds n floats + 80000 bytes (all cleared
/// first); the taps are scaled to sum to 0.9999. Allocates a window.
void DesignLowPass(float* h, int32_t n, double cutoff);

/// Frees every buffer of `state` with the sizes it was allocated with.
void FreeResamplerBuffers(ResamplerState* state);
/// Allocates the float buffers and the coefficient area of `state` for its
/// frame counts and `filter`'s taps; false when one could not be had (the
/// others stay, null ones are skipped by their users).
bool AllocResamplerBuffers(ResamplerFilter* filter, ResamplerState* state);
/// Allocates the 16-bit output buffer.
bool AllocResampler16Buffer(ResamplerState* state);

/// Sets the linear kind up for blocks of `frames`: both frame counts,
/// the ratio, buffers again (float or 16-bit).
void InitLinearResamplerFloat(int32_t frames, double ratio, ResamplerFilter* filter, ResamplerState* state);
void InitLinearResampler16(int32_t frames, double ratio, ResamplerFilter* filter, ResamplerState* state);

/// Chooses the rational ratio nearest `x` whose bank has at most 1280
/// phases (nudging x up by 1.00001 in single precision until it has),
/// builds the bank for blocks of `frames` and gives the ratio used.
float SetupSincResampler(int32_t frames, float x, int32_t taps, ResamplerFilter* filter, ResamplerState* state);
/// Builds the polyphase bank for the filter's rates: factors, taps,
/// buffers and the low-pass.
void BuildResampler(ResamplerFilter* filter, ResamplerState* state);

/// Runs the band-limited bank over `count` stereo (or mono) float frames
/// into the state's output buffer; gives the frames written. The bank's
/// filter delay is upFactor / downFactor x tapsPerPhase / 2 output frames.
int32_t ResampleSinc(ResamplerFilter* filter, ResamplerState* state, const float* in, int32_t count, int32_t mono);

} // namespace vistrel
