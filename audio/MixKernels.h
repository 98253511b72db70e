#pragma once
// Mixing loops on 16-bit samples: a mono or stereo source into a stereo
// destination with a pan or a gain ramp, saturating gains, channel folding,
// and the per-channel minimum and maximum.
//
// Conventions: a stereo buffer interleaves left then right. A shift s divides
// the source sample by 2^s (arithmetic shift) before it is used. A Q15 gain g
// scales by (g x x) >> 15 (arithmetic shift, so products round towards minus
// infinity). "Adds" wraps at 16 bits; "saturates" clamps to -32768..32767 and
// counts every clamped sample in the named clip counter (MixingState.h).
// While the first-write switch is set, every mixing kernel stores what it
// would add, for every channel (a channel that gets nothing is stored as 0),
// and neither wraps nor saturates.
//
// Kernels that take a KernelVariant come in a plain and an SSE2 form, the
// two mixes also in an AVX2 form; all write the same bytes and count the
// same clips, and the plain form is the reference. All kernels are noexcept
// loops without allocation or locks, for the mixing thread.

#include "imaging/PixelKernels.h"

#include <cstdint>

namespace vistrel {

/// When the fast-path option is on and the processor and the build have
/// SSE2: Avx2 where the processor also has AVX2, else Sse2. Plain otherwise;
/// read at every call.
KernelVariant MixKernelVariant() noexcept;

/// Mixes `samples` / 2 stereo frames of `src` into `dst` (nothing for a
/// count of 1 or less). Pan 0: left adds x, right adds x. Pan > 0: left adds
/// ((32768 - pan) x x) >> 15, right adds x. Pan < 0: left adds x, right adds
/// ((pan + 32768) x x) >> 15. Every sum saturates in its channel's counter
/// (a wrapped full-scale sum would flip its sign).
/// `pan` is -32768..32767; `shift` 0..15.
void MixStereo(const int16_t* src, int16_t* dst, int32_t samples, int32_t pan, int32_t shift,
    KernelVariant variant = MixKernelVariant()) noexcept;

/// Mixes `samples` / 2 mono source samples of `src` into as many stereo
/// frames of `dst`. Pan 0: x into both channels. 0 < pan < 32767: left gets
/// ((32768 - pan) x x) >> 15, right x. Pan 32767: right only. -32768 < pan < 0:
/// left x, right ((pan + 32768) x x) >> 15. Pan -32768: left only. Every sum
/// saturates in its channel's counter (a wrapped full-scale sum would flip
/// its sign, a loud click).
void MixMono(const int16_t* src, int16_t* dst, int32_t samples, int32_t pan, int32_t shift,
    KernelVariant variant = MixKernelVariant()) noexcept;

/// Gain ramps over `frames` frames: the gain runs in Q31 from g0 x 65536,
/// growing by ((g1 - g0) x 65536) / frames (integer division towards zero)
/// after every frame; the ramped channel adds (x x gain) >> 31. g0 and g1 are
/// Q15 gains, 0..32768. Both channels' sums saturate, each in its channel's
/// counter.
/// RampMonoLeft: mono source, left ramped, right adds x.
void RampMonoLeft(const int16_t* src, int16_t* dst, int32_t frames, int32_t g0, int32_t g1,
    int32_t shift) noexcept;
/// Mono source, left adds x, right ramped.
void RampMonoRight(const int16_t* src, int16_t* dst, int32_t frames, int32_t g0, int32_t g1,
    int32_t shift) noexcept;
/// Stereo source, left ramped, right adds xR.
void RampStereoLeft(const int16_t* src, int16_t* dst, int32_t frames, int32_t g0, int32_t g1,
    int32_t shift) noexcept;
/// Stereo source, left adds xL, right ramped.
void RampStereoRight(const int16_t* src, int16_t* dst, int32_t frames, int32_t g0, int32_t g1,
    int32_t shift) noexcept;

/// Ramps a Q16 gain from `a` to `b` over `count` samples in a 32.32
/// accumulator (step ((b - a) << 32) / count, division towards zero); each
/// sample becomes (x x gain) >> 16, saturating; every clamp counts in both
/// the left and the right counter, whether the gain rises or falls.
void GainRampSaturate(int16_t* samples, int32_t count, int32_t a, int32_t b) noexcept;

/// GainRampSaturate with a = factor x vStart / 16384 and b = factor x vEnd /
/// 16384 (Q14 curve values; divisions towards zero).
void GainRampFromCurve(int16_t* samples, int32_t count, int32_t vStart, int32_t vEnd, int32_t factor) noexcept;

/// Each of `count` interleaved samples becomes (x x g) >> 16 (Q16 gain),
/// saturating; a clamp counts in the left or right counter by the sample's
/// channel (even index left).
void GainSaturateStereo(int16_t* samples, int32_t count, int32_t g,
    KernelVariant variant = MixKernelVariant()) noexcept;

/// Negates the left sample of each of `count` / 2 frames (-32768 stays
/// -32768, the 16-bit negation).
void NegateLeft(int16_t* samples, int32_t count, KernelVariant variant = MixKernelVariant()) noexcept;

/// Each of `count` / 2 frames becomes L = R = (L >> 1) + (R >> 1), which
/// always fits 16 bits.
void FoldToMono(int16_t* samples, int32_t count, KernelVariant variant = MixKernelVariant()) noexcept;

/// Each of `count` samples of `dst` gets the sample of `src` at its index
/// added, the sum clamped to -32768..32767 (not counted, whatever the
/// first-write switch).
void AddSaturate(int16_t* dst, const int16_t* src, int64_t count,
    KernelVariant variant = MixKernelVariant()) noexcept;

/// The maximum and minimum of each channel over `count` / 2 frames, written
/// to the four outputs (untouched when there is no frame).
void StereoMinMax(const int16_t* frames, int32_t count, int16_t* maxL, int16_t* minL, int16_t* maxR,
    int16_t* minR, KernelVariant variant = MixKernelVariant()) noexcept;

} // namespace vistrel
