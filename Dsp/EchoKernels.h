#pragma once
// The kernels of the echo and delay effects over a ring of delayed samples:
// the feedback echo (a set of taps, or a recirculating line at the highest
// feedback) and the multi-tap delay. Samples are 16-bit values, or floats
// in the 16-bit scale; the ring holds samples of the same kind. Left and
// right of an interleaved stream are treated alike (a delay counts samples
// of the interleaved stream).
//
// Any thread; nothing here allocates or takes a lock.

#include <cstdint>

namespace vistrel {

/// A ring of `size` samples and the position (0 .. size - 1) of the
/// current sample.
template <typename T> struct EchoRing {
    T* memory;
    int32_t size;
    int32_t position;
};

/// The settings of one run of the feedback echo.
struct FeedbackEchoSettings {
    float wet; ///< gain of each tap, 0..1
    int32_t delay; ///< delay length in samples; taps are delay - 2 apart
    int32_t count; ///< feedback count: taps per sample
    int32_t maximum; ///< the feedback maximum: a count reaching it recirculates
};

/// The feedback echo over `count` samples in place. With a count below the
/// maximum each sample leaves count taps of the normalised input, spaced
/// delay - 2 samples, with gains wet, wet^2 ...; at the maximum the line
/// recirculates with feedback wet. Sums saturate at the 16-bit limits.
/// Needs ring.size > 0.
void FeedbackEcho(int16_t* samples, int32_t count, EchoRing<int16_t>& ring, const FeedbackEchoSettings& s) noexcept;
/// The same over floats; outputs beyond 32767 in magnitude are limited to it.
void FeedbackEcho(float* samples, int32_t count, EchoRing<float>& ring, const FeedbackEchoSettings& s) noexcept;

/// The tap gains (Q15) and the frame offsets (each relative to the tap
/// before) of the multi-tap delay for wet `wet` and delay `delay` samples.
struct MultiTapPlan {
    int32_t wetQ15; ///< trunc(wet 32767): the gain of the ring into the output
    int32_t gains[5];
    int32_t offsets[5];
};
MultiTapPlan PlanMultiTap(float wet, int32_t delay) noexcept;

/// The multi-tap delay over `count` samples in place: the ring's sample is
/// added to the input, and the sum feeds five taps behind it (four added,
/// the last stored). Returns how many outputs saturated. Needs ring.size
/// larger than twice the sum of the offsets.
int32_t MultiTapDelay(int16_t* samples, int32_t count, EchoRing<int16_t>& ring, const MultiTapPlan& plan) noexcept;
/// The same over floats, with wet `wet`; outputs are limited to 32767 in
/// magnitude, the taps add without limit. Returns the limited outputs.
int32_t MultiTapDelay(float* samples, int32_t count, EchoRing<float>& ring, const MultiTapPlan& plan, float wet) noexcept;

} // namespace vistrel
