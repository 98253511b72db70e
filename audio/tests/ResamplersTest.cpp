/*
 * Pins exact results of the 16-bit and 24-bit resamplers on small made-up inputs. Each call
 * returns the number of source frames it consumed, by which the caller moves its source pointer
 * on. The position between frames and the last frame used stay in the ResamplerState, so a stream
 * cut into several calls needs one state throughout. The sample count passed in is twice the
 * output frames, for mono too.
 */
#include "audio/Resamplers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vistrel {
namespace {

    TEST(Resamplers, RatioOneCopiesFrameByFrame)
    {
        std::vector<int16_t> const src { 1, -1, 2, -2, 3, -3, 4, -4, 5, -5, 6, -6 };
        std::vector<int16_t> dst(8, 0);
        ResamplerState state;
        // Four output frames consume four source frames; the fifth is only read.
        EXPECT_EQ(Resample16(dst.data(), src.data(), 8, 1.0, 2, state), 4);
        EXPECT_EQ(dst, (std::vector<int16_t> { 1, -1, 2, -2, 3, -3, 4, -4 }));
        EXPECT_EQ(state.phase, 0);
        EXPECT_EQ(Resample16(dst.data(), src.data(), 0, 1.0, 2, state), 0);
    }

    TEST(Resamplers, PhaseAndPreviousFrameCarryAcrossCalls)
    {
        std::vector<int16_t> src(200);
        // Values stay within -1000 to 1000, so no difference between neighbours wraps in 16 bits.
        for (size_t i = 0; i < src.size(); ++i)
            src[i] = int16_t(int32_t(i * 97 % 2001) - 1000);
        for (int32_t channels : { 1, 2 }) {
            SCOPED_TRACE(channels);
            ResamplerState whole, split;
            std::vector<int16_t> one(size_t(60 * channels)), two(size_t(60 * channels));
            int32_t const consumed = Resample16(one.data(), src.data(), 120, 0.73, channels, whole);
            int32_t const first = Resample16(two.data(), src.data(), 50, 0.73, channels, split);
            // The first part wrote 50 / 2 = 25 frames, so this one writes from there and reads on
            // from the first source frame not yet consumed.
            int32_t const second
                = Resample16(two.data() + 25 * channels, src.data() + first * channels, 70, 0.73, channels, split);
            EXPECT_EQ(consumed, first + second);
            EXPECT_EQ(one, two);
            EXPECT_EQ(whole.phase, split.phase);
            EXPECT_EQ(whole.previousLeft, split.previousLeft);
        }
    }

    // The 16-bit kernel takes the difference in 16 bits: from -20000 to
    // +20000 the difference 40000 wraps to -25536, so the halfway point comes
    // out at -20000 - 12768 = -32768 instead of 0. The 24-bit kernel
    // interpolates at full width.
    TEST(Resamplers, SixteenBitDifferenceWrapsTwentyFourBitDoesNot)
    {
        std::vector<int16_t> const src { 20000, 20000, 20000 };
        std::vector<int16_t> dst(2);
        ResamplerState state;
        // At ratio 0.5 the first output lies halfway between this frame and src[0], the second on
        // src[0] itself.
        state.previousLeft = -20000;
        EXPECT_EQ(Resample16(dst.data(), src.data(), 4, 0.5, 1, state), 1);
        EXPECT_EQ(dst[0], -32768);
        EXPECT_EQ(dst[1], 20000);

        std::vector<uint8_t> src24;
        for (int32_t x : { 5000000, -7000000, 5000000, -7000000 }) {
            src24.push_back(uint8_t(x));
            src24.push_back(uint8_t(x >> 8));
            src24.push_back(uint8_t(x >> 16));
        }
        std::vector<uint8_t> out(12);
        ResamplerState state24;
        state24.previousLeft = -5000000;
        state24.previousRight = 7000000;
        EXPECT_EQ(Resample24Stereo(out.data(), src24.data(), 4, 0.5, 2, state24), 1);
        // Moving bit 23 up to the sign bit and back extends the sign: 0x953040 becomes 0x95304000,
        // then -7000000.
        auto get24 = [&](size_t at) {
            return int32_t(uint32_t(out[at] | out[at + 1] << 8 | out[at + 2] << 16) << 8) >> 8;
        };
        EXPECT_EQ(get24(0), 0);
        EXPECT_EQ(get24(3), 0);
        EXPECT_EQ(get24(6), 5000000);
        EXPECT_EQ(get24(9), -7000000);
    }

} // namespace
} // namespace vistrel
