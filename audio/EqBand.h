#pragma once
// One band of the track and master equalisers: a second-order all-pass whose
// output is weighed against its input, working in place on 16-bit samples.
// The band's state is kept in the mix settings between buffers; whoever sets
// a band's gain, frequency and width writes its coefficient words.
//
// Thread: the mixing thread. No allocation, no lock.

#include <cstdint>

namespace vistrel {

/// The filter state of one band (15 words, in this order).
struct EqBandState {
    float inputGain;
    int32_t reserved0; ///< kept unchanged by the filter
    float c1; ///< all-pass (c1 + c2 z^-1 + z^-2) / (1 + c2 z^-1 + c1 z^-2)
    float c2;
    float k1; ///< weight of the sum (input + all-pass)
    float k2; ///< weight of the difference (input - all-pass)
    float leftX1, leftX2;
    float rightX1, rightX2;
    float leftY1, leftY2;
    float rightY1, rightY2;
    int32_t reserved1; ///< kept unchanged by the filter
};
static_assert(sizeof(EqBandState) == 60);

/// Filters `frames` frames in place, samples `step` apart from frame to
/// frame: the left channel (the first sample of a frame), and with `channels`
/// 2 also the right (the sample after it). Per channel, with x the input:
/// d = x inputGain; y = x2 + c1 d + c2 x1 - c2 y1 - c1 y2; out = round to
/// nearest of (d + y) k1 + (d - y) k2, clamped to 16 bits with a count in
/// that channel's clip counter; then y2 = y1, y1 = y, x2 = x1, x1 = d.
void EqBand(EqBandState& state, int16_t* samples, int32_t frames, int32_t channels, int32_t step) noexcept;

} // namespace vistrel
