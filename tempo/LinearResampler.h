#pragma once
// The linear resampler of the stretch engine's output stage: turns a run of
// stereo (or mono) frames into about count x ratio frames by linear
// interpolation, carrying its phase from one call to the next.
//
// Thread: the caller's (one resampler per stretch core); allocates nothing.

#include <cstdint>

namespace vistrel {

struct LinearResampler {
    double nextOutputTime; ///< input-sample time of the next output frame
    double inputTime; ///< time of the current input sample + 1
    double currentLeft;
    double previousLeft;
    double currentRight;
    double previousRight;
    int32_t frames; ///< frames written by the last call
};

/// Zeroes the whole resampler.
void ClearLinearResampler(LinearResampler* lr);
/// Zeroes its phase words (the two times) only.
void ClearLinearResamplerPhase(LinearResampler* lr);

/// Resamples `count` frames of `in` (interleaved stereo, or one value per
/// frame when `mono` is 1) into `out` at `ratio` output frames per input
/// frame. Gives the frames written; 0 and nothing written when `ratio` is 0
/// or exactly 1. At most `outCapacity` frames are written; the phase still
/// advances over the whole input, so a caller sizes `out` for
/// count x ratio + 2 frames to lose nothing.
int32_t ResampleLinearFloat(int32_t count, const float* in, float* out, int32_t mono, double ratio,
    LinearResampler* lr, int32_t outCapacity = INT32_MAX);
/// The same for 16-bit samples; results are truncated to 16 bits.
int32_t ResampleLinear16(int32_t count, const int16_t* in, int16_t* out, int32_t mono, double ratio,
    LinearResampler* lr, int32_t outCapacity = INT32_MAX);

} // namespace vistrel
