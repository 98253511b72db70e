#pragma once
// The kernels that turn one track's samples into a longer or shorter
// version on another track: resampling (linear interpolation in 20-bit
// fixed point, the pitch moves with the length) and time stretching (the
// signal is copied through and grains of 1000 samples per channel are
// repeated or dropped with short crossfades, so the pitch stays). Each comes
// for signed 16-bit, signed 8-bit and 32-bit float tracks of one or two
// interleaved channels. The float kernels take the steps of the 16-bit ones
// with the same positions and weights, interpolating and blending the float
// values instead of whole numbers.
//
// The destination has its final length and the source's channel count
// before a kernel runs. The kernels read and write through sample pointers,
// page by page, show the pointer progress of the source as part `part` of
// `parts`, and stop after the current block when the progress is cancelled
// (KeepProcessing cleared). A pointer that cannot be opened ends a kernel
// without output.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

struct SampleInfo;
struct VPointer;

/// Samples per channel of one time-stretch grain.
constexpr int64_t kStretchGrain = 1000;
/// String-table text of the resample and stretch progress.
constexpr int32_t kTextResampling = 1882;

/// Writes the destination's length of samples (mono: all but the last,
/// which keeps its value; stereo: length / 2 frames) by stepping through the
/// source at trunc(2^20 / x) per frame and interpolating linearly between
/// the two source frames around each position. A source read past its end
/// gives its last sample again. Nothing for x <= 0.
void ResampleSample16(SampleInfo* source, SampleInfo* destination, int32_t part, int32_t parts, double x);
void ResampleSample8(SampleInfo* source, SampleInfo* destination, int32_t part, int32_t parts, double x);
void ResampleSampleFloat(SampleInfo* source, SampleInfo* destination, int32_t part, int32_t parts, double x);

/// Writes trunc(source length x x) samples: the source is copied through;
/// when stretching, each grain's worth of surplus is filled by a crossfade
/// back into the material just copied; when shortening, a grain's worth of
/// source is dropped by a crossfade over it. The 16-bit kernel ends with a
/// tail crossfade so that the output ends with the source's last sample, and
/// so does the float kernel.
/// Nothing when x > 250 or x <= 0. A source shorter than one grain is
/// resampled to the output length instead (no crossfade could fit).
void TimeStretchSample16(SampleInfo* source, SampleInfo* destination, int32_t part, int32_t parts, double x);
void TimeStretchSample8(SampleInfo* source, SampleInfo* destination, int32_t part, int32_t parts, double x);
void TimeStretchSampleFloat(SampleInfo* source, SampleInfo* destination, int32_t part, int32_t parts, double x);

/// Fades linearly over `count` samples from pointer `a` to pointer `b` into
/// `out`: out = ((wB >> 16) y + (wA >> 16) x) >> 15 with wA falling from
/// 2^31 and wB rising from 0 by 2^31 / count. All three pointers advance
/// by `count`. Nothing for count <= 0.
void Crossfade16(VPointer* a, VPointer* b, VPointer* out, int64_t count);
void Crossfade8(VPointer* a, VPointer* b, VPointer* out, int64_t count);

} // namespace vistrel
