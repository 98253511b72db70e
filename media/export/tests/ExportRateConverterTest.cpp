// The export's rate converter: its step, the frame lengths that never drift
// from the ideal output count, and the seamless interpolation across blocks.

#include "media/export/ExportRateConverter.h"

#include "engine/core/EngineState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vistrel {
namespace {

class RateConverter : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(InitEngine(), 1); }
    void TearDown() override
    {
        DestroyRateConverter(converter);
        ExitEngine();
    }

    // Feeds input blocks the way the render loop cuts them (rounded half up
    // per frame of the input rate) until `frames` frames came out; returns
    // each frame's length and checks the running total.
    std::vector<int32_t> RunFrames(double fps, int frames)
    {
        std::vector<int32_t> lengths;
        std::vector<int16_t> block;
        double const inPerFrame = 44100.0 / fps;
        int64_t fed = 0;
        int64_t blocks = 0;
        for (int k = 0; k < frames; ++k) {
            win::HRESULT r = RateConverterFrameData(converter) ? 0 : 1;
            while (r == 1) {
                int32_t const b = FrameBlockLength(blocks++, inPerFrame, fed);
                block.assign(size_t(b) * 2, 1000);
                fed += b;
                r = FeedRateConverter(converter, block.data(), b * 4);
            }
            EXPECT_EQ(r, 0);
            lengths.push_back(RateConverterFrameLength(converter));
            ConsumeRateConverterFrame(converter);
            // Halves go upward: floor(x + 0.5) of the ideal count.
            EXPECT_EQ(converter.totalOut, int64_t(std::floor((k + 1) * 48000.0 / fps + 0.5))) << "frame " << k;
        }
        return lengths;
    }

    ExportRateConverter converter;
};

TEST_F(RateConverter, At25FramesEveryFrameHas1920Pairs)
{
    ASSERT_EQ(InitRateConverter(converter, 44100, 48000, 25.0, 16, 2), win::S_OK);
    EXPECT_EQ(converter.step, 60211); // 65536 x 44100 / 48000 = 60211.2
    for (int32_t length : RunFrames(25.0, 100))
        EXPECT_EQ(length, 1920);
}

TEST_F(RateConverter, At2997FramesLengthsAre1601Or1602AndTheTotalNeverDrifts)
{
    ASSERT_EQ(InitRateConverter(converter, 44100, 48000, 29.97, 16, 2), win::S_OK);
    int shortFrames = 0;
    for (int32_t length : RunFrames(29.97, 300)) {
        EXPECT_TRUE(length == 1601 || length == 1602) << length;
        shortFrames += length == 1601;
    }
    // 48000 / 29.97 = 1601.6: about four frames in ten are short.
    EXPECT_GT(shortFrames, 90);
    EXPECT_LT(shortFrames, 150);
}

TEST_F(RateConverter, AJumpInterpolatesMonotonicallyAcrossBlocks)
{
    ASSERT_EQ(InitRateConverter(converter, 44100, 48000, 25.0, 16, 2), win::S_OK);
    std::vector<int16_t> low(2 * 800, -30000);
    std::vector<int16_t> high(2 * 800, 30000);
    ASSERT_EQ(FeedRateConverter(converter, low.data(), int32_t(low.size() * 2)), 1);
    ASSERT_EQ(FeedRateConverter(converter, high.data(), int32_t(high.size() * 2)), 1);
    int32_t const filled = converter.filled;
    ASSERT_GT(filled, 1700);
    for (int32_t i = 1; i < filled; ++i) {
        EXPECT_GE(converter.outBuffer[2 * i], converter.outBuffer[2 * (i - 1)]) << i;
        EXPECT_GE(converter.outBuffer[2 * i + 1], converter.outBuffer[2 * i - 1]) << i;
    }
    EXPECT_EQ(converter.outBuffer[2 * (filled - 1)], 30000);
}

TEST_F(RateConverter, RefusesOtherFormatsAndAFeedOfACompleteFrame)
{
    EXPECT_EQ(InitRateConverter(converter, 44100, 48000, 25.0, 16, 1), win::E_FAIL);
    EXPECT_EQ(InitRateConverter(converter, 44100, 48000, 25.0, 8, 2), win::E_FAIL);
    EXPECT_EQ(InitRateConverter(converter, 44100, 48000, 0.0, 16, 2), win::E_FAIL);
    ASSERT_EQ(InitRateConverter(converter, 44100, 48000, 25.0, 16, 2), win::S_OK);
    std::vector<int16_t> block(2 * 1800, 5);
    ASSERT_EQ(FeedRateConverter(converter, block.data(), int32_t(block.size() * 2)), 0);
    EXPECT_EQ(FeedRateConverter(converter, block.data(), int32_t(block.size() * 2)), win::E_FAIL);
    EXPECT_EQ(FeedRateConverter(converter, nullptr, 4), win::E_FAIL);
}

TEST_F(RateConverter, ABlockLongerThanTheBufferDoesNotWritePastIt)
{
    // At 100 frames per second the buffer holds 2 x 481 pairs; one block of
    // a whole second gives 48000 pairs. The sanitizer catches a write past
    // the buffer.
    ASSERT_EQ(InitRateConverter(converter, 44100, 48000, 100.0, 16, 2), win::S_OK);
    std::vector<int16_t> block(2 * 44100, 7);
    EXPECT_EQ(FeedRateConverter(converter, block.data(), int32_t(block.size() * 2)), 0);
    EXPECT_GE(converter.filled, 47990);
    EXPECT_EQ(RateConverterFrameLength(converter), 480);
}

} // namespace
} // namespace vistrel
