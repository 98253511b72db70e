// The realtime host: its resets, the block formats it takes, and the drift
// control that keeps the output queue between 1000 and 2000 samples ahead.

#include "Dsp/restoration/FFTRestorationHost.h"
#include "Dsp/restoration/OverlapAddStream.h"
#include "Dsp/tests/RestorationFixture.h"

#include <numeric>

namespace vistrel {
namespace {

    using testing::RestorationTest;

    // A 16-bit stereo ramp as the host's input.
    struct RampInput {
        int32_t next = 0;
        int64_t framesPulled = 0;
        static int32_t Pull(void* context, void* buffer, int32_t bytes)
        {
            auto* self = static_cast<RampInput*>(context);
            auto* out = static_cast<int16_t*>(buffer);
            for (int32_t i = 0; i < bytes / 4; ++i) {
                out[2 * i] = int16_t(self->next % 20000 - 10000);
                out[2 * i + 1] = int16_t(-(self->next % 20000 - 10000));
                ++self->next;
            }
            self->framesPulled += bytes / 4;
            return 0;
        }
    };

    class HostTest : public RestorationTest {
    protected:
        void SetUp() override
        {
            RestorationTest::SetUp();
            host = std::make_unique<CFFTRestorationHost>();
            host->engine->pullInput = &RampInput::Pull;
            host->engine->pullContext = &input;
        }
        void TearDown() override
        {
            host.reset();
            RestorationTest::TearDown();
        }
        std::unique_ptr<CFFTRestorationHost> host;
        RampInput input;
    };

    // Two reset requests before a block reset the stream once; a block of
    // another format than 6 or 7 is left as it is and pulls nothing.
    TEST_F(HostTest, ResetsAreConsumedOnceAndOtherFormatsPass)
    {
        host->RequestReset();
        host->RequestReset();
        std::vector<int16_t> block(2048, 7);
        EXPECT_EQ(host->ProcessPlaybackBlock(block.data(), 4096, nullptr, nullptr, 4), 1);
        EXPECT_EQ(host->resetsDone, 0);
        EXPECT_EQ(input.framesPulled, 0);
        EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](int16_t v) { return v == 7; }));
        EXPECT_EQ(host->ProcessPlaybackBlock(block.data(), 4096, nullptr, nullptr, 6), 1);
        EXPECT_EQ(host->resetsDone, 1);
        EXPECT_EQ(host->ProcessPlaybackBlock(block.data(), 4096, nullptr, nullptr, 6), 1);
        EXPECT_EQ(host->resetsDone, 1);
    }

    // Over many blocks of a size that is no multiple of the hop, the queue
    // ahead of the reader stays between 1000 and 2000 samples: right after
    // priming it is further ahead and the first call makes no frame, later
    // calls make one or two as the queue needs.
    TEST_F(HostTest, DriftControlKeepsTheQueueBetween1000And2000)
    {
        host->RequestReset();
        std::vector<int16_t> block(2 * 1111);
        std::vector<int32_t> framesMade;
        for (int i = 0; i < 200; ++i) {
            ASSERT_EQ(host->ProcessPlaybackBlock(block.data(), 4 * 1111, nullptr, nullptr, 6), 1);
            int64_t const queued = StreamQueuedFrames(*host->engine);
            EXPECT_GE(queued, 1000) << i;
            EXPECT_LT(queued, 2000) << i;
            framesMade.push_back(host->engine->streamRings->framesThisCall);
        }
        EXPECT_EQ(framesMade[0], 0);
        EXPECT_TRUE(std::count(framesMade.begin(), framesMade.end(), 1) > 0);
        EXPECT_TRUE(std::count(framesMade.begin(), framesMade.end(), 2) > 0);
        // Every sample pulled in has been handed out or waits in the queue,
        // behind the frames' look-ahead.
        EXPECT_GT(input.framesPulled, 200 * 1111);
    }

} // namespace
} // namespace vistrel
