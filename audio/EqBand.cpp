/*
 * Runs one equaliser band in place over 16-bit samples, frame by frame. Each sample passes through
 * a second-order all-pass, and the weighted sum and difference of input and all-pass give the
 * output. The filter memory lives in the caller's state, so consecutive buffers join without a
 * break.
 */
#include "audio/EqBand.h"

#include "audio/MixingState.h"

#include <cstddef>
#include <cmath>

namespace vistrel {

namespace {

    // Holds references, so a copy passed by value still updates the band's state.
    struct ChannelMemory {
        float& x1;
        float& x2;
        float& y1;
        float& y2;
    };

    inline int16_t FilterSample(const EqBandState& s, ChannelMemory m, int16_t x, int32_t& clips)
    {
        double const d = double(x) * s.inputGain;
        double const y = double(m.x2) + s.c1 * d + s.c2 * double(m.x1) - s.c2 * double(m.y1) - s.c1 * double(m.y2);
        // With k1 = k2 = 0.5 the all-pass part cancels and d comes out unchanged.
        double const out = std::nearbyint((d + y) * s.k1 + (d - y) * s.k2);
        // The older value must be saved before the newer one is overwritten.
        m.y2 = m.y1;
        m.y1 = float(y);
        m.x2 = m.x1;
        m.x1 = float(d);
        if (out > 32767) {
            ++clips;
            return 32767;
        }
        // NaN fails both range comparisons, so it is tested explicitly before the integer
        // conversion.
        if (out < -32768 || std::isnan(out)) {
            ++clips;
            return -32768;
        }
        return int16_t(out);
    }

} // namespace

void EqBand(EqBandState& state, int16_t* samples, int32_t frames, int32_t channels, int32_t step) noexcept
{
    ClipCounters& clips = TheClipCounters();
    ChannelMemory const left { state.leftX1, state.leftX2, state.leftY1, state.leftY2 };
    ChannelMemory const right { state.rightX1, state.rightX2, state.rightY1, state.rightY2 };
    for (int32_t i = 0; i < frames; ++i) {
        int16_t* frame = samples + std::ptrdiff_t(i) * step;
        frame[0] = FilterSample(state, left, frame[0], clips.left);
        if (channels == 2)
            frame[1] = FilterSample(state, right, frame[1], clips.right);
    }
}

} // namespace vistrel
