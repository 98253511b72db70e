#pragma once
// Linear-interpolation resampling with a 16.16 phase, used by the recorder
// for realtime rate conversion. Each resampler keeps its running state
// (phase and previous frame) from call to call, so that consecutive blocks
// join without a seam.
//
// Thread: the recorder's; each process-wide state serves one stream at a
// time. No allocation, no lock.

#include <cstdint>

namespace vistrel {

/// The running state of one resampling stream.
struct ResamplerState {
    int32_t phase = 0; ///< 16.16 fraction of the source step, 0..65535 between calls
    int32_t previousLeft = 0; ///< the previous source frame (left, or the mono sample)
    int32_t previousRight = 0;
};

/// The process-wide states of the 16-bit and of the 24-bit resampler.
ResamplerState& TheResample16State() noexcept;
ResamplerState& TheResample24State() noexcept;

/// Writes `samples` / 2 output frames (stereo when `channels` is 2) or mono
/// samples (otherwise) into `dst`. The step is ratio x 65536, truncated; per
/// output: phase += step, and while phase >= 65536 the phase drops by 65536,
/// the previous frame becomes the current source frame and the source
/// advances one frame; the output is previous + ((current - previous) x
/// phase) >> 16. The difference current - previous is taken in 16 bits, so it
/// wraps when the two samples lie more than 32767 apart, and the output is
/// kept to its low 16 bits.
/// Reads the source frame at which it stops, one past those it consumed.
/// Returns the number of source frames consumed; 0 for samples <= 0.
int32_t Resample16(int16_t* dst, const int16_t* src, int32_t samples, double ratio, int32_t channels,
    ResamplerState& state = TheResample16State()) noexcept;

/// As Resample16 on packed 24-bit stereo frames (6 bytes, little-endian,
/// sign-extended for the arithmetic), with the difference at full width:
/// `samples` / 2 output frames. Returns the source frames consumed.
int32_t Resample24Stereo(uint8_t* dst, const uint8_t* src, int32_t samples, double ratio, int32_t channels,
    ResamplerState& state = TheResample24State()) noexcept;

} // namespace vistrel
