/*
 * Walks a source block at a fixed-point stride and interpolates linearly between the last consumed
 * frame and the one after it. The 16-bit and packed 24-bit kernels share this loop and differ in
 * how they load, multiply and store. Phase and previous frame stay in the state passed in, so a
 * caller must begin the next block at the first unconsumed frame, found from the returned count.
 */
#include "audio/Resamplers.h"

namespace vistrel {

namespace {

    ResamplerState s_resample16;
    ResamplerState s_resample24;

    inline int32_t StepOf(double ratio) { return int32_t(ratio * 65536.0); }

    // The 16-bit difference and product of the 16-bit kernel.
    inline int16_t Interpolate16(int32_t previous, int32_t current, int32_t phase)
    {
        // Wrapping the difference to 16 bits keeps the product within 32: at worst 32768 x 65535 =
        // 2147450880, just under the int32_t limit.
        int32_t const difference = int16_t(uint16_t(current - previous));
        return int16_t(uint16_t(previous + ((difference * phase) >> 16)));
    }

    inline int32_t Load24(const uint8_t* p)
    {
        uint32_t const u = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
        // Bit 23 is moved up to the sign bit and the shift back extends it, so bytes FF FF FF give
        // -1.
        return int32_t(u << 8) >> 8;
    }

    inline void StoreResampled24(uint8_t* p, int32_t v)
    {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
    }

} // namespace

ResamplerState& TheResample16State() noexcept { return s_resample16; }

ResamplerState& TheResample24State() noexcept { return s_resample24; }

int32_t Resample16(int16_t* dst, const int16_t* src, int32_t samples, double ratio, int32_t channels,
    ResamplerState& state) noexcept
{
    if (samples <= 0)
        return 0;
    int32_t const outputs = samples / 2;
    int32_t const step = StepOf(ratio);
    int32_t const width = channels == 2 ? 2 : 1;
    int32_t consumed = 0;
    const int16_t* current = src;
    for (int32_t i = 0; i < outputs; ++i) {
        state.phase += step;
        // At ratio 1.5 from phase 0, the first output consumes one frame and lands halfway between
        // src[0] and src[1]; the second consumes two and gives src[2] exactly.
        while (state.phase >= 65536) {
            state.phase -= 65536;
            state.previousLeft = current[0];
            if (width == 2)
                state.previousRight = current[1];
            current += width;
            ++consumed;
        }
        dst[width * i] = Interpolate16(state.previousLeft, current[0], state.phase);
        if (width == 2)
            dst[2 * i + 1] = Interpolate16(state.previousRight, current[1], state.phase);
    }
    return consumed;
}

int32_t Resample24Stereo(uint8_t* dst, const uint8_t* src, int32_t samples, double ratio, int32_t channels,
    ResamplerState& state) noexcept
{
    if (samples <= 0)
        return 0;
    int32_t const outputs = samples / 2;
    int32_t const step = StepOf(ratio);
    int32_t consumed = 0;
    const uint8_t* current = src;
    for (int32_t i = 0; i < outputs; ++i) {
        state.phase += step;
        while (state.phase >= 65536) {
            state.phase -= 65536;
            state.previousLeft = Load24(current);
            state.previousRight = Load24(current + 3);
            current += 6;
            ++consumed;
        }
        // The difference has full 24-bit range here, so its product with the phase needs 64 bits.
        int64_t const l = state.previousLeft
            + ((int64_t(Load24(current)) - state.previousLeft) * state.phase >> 16);
        int64_t const r = state.previousRight
            + ((int64_t(Load24(current + 3)) - state.previousRight) * state.phase >> 16);
        StoreResampled24(dst + 6 * i, int32_t(l));
        StoreResampled24(dst + 6 * i + 3, int32_t(r));
    }
    (void)channels;
    return consumed;
}

} // namespace vistrel
