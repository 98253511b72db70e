// The realtime host: its resets, the block formats it takes, and the drift
// control that keeps the output queue between 1000 and 2000 samples ahead.

#include "Dsp/restoration/FFTRestorationHost.h"
#include "Dsp/restoration/OverlapAddStream.h"
#include "Dsp/tests/RestorationFixture.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <numeric>

namespace vistrel {
namespace {

    using testing::RestorationTest;
    using testing::RunProgram;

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

    // A sox-made 16-bit stereo sound as the host's input, silence after it.
    struct SoundInput {
        std::vector<int16_t> samples;
        size_t at = 0;
        static int32_t Pull(void* context, void* buffer, int32_t bytes)
        {
            auto* self = static_cast<SoundInput*>(context);
            auto* out = static_cast<int16_t*>(buffer);
            for (int32_t i = 0; i < bytes / 2; ++i)
                out[i] = self->at < self->samples.size() ? self->samples[self->at++] : int16_t(0);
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

    struct InStepCase {
        int32_t windowMode;
        const char* synth; ///< sox's synth arguments after the length
        int32_t from; ///< the first sample compared
    };

    // In playback the stream, primed on the first block, gives a sox-made
    // stereo sound back in step with its input when every frame passes (no
    // print, the faces off): any sound in window modes 3 and 4; in modes 8
    // and 10, whose windowed-sinc windows fold into the frame, a sound whose
    // period divides N, from the N-th sample on (the offline check of the
    // stream says why no other). The tones start away from zero, so the
    // first frames, which also unfold into the positions before the start,
    // leave something there: it must not come back one turn of the rings
    // later. 60000 samples are compared, well before the sound's end (after
    // it the folded neighbour is silence). sox measures the difference.
    TEST_F(HostTest, NeutralFramesGiveTheSoundBackInStepAfterPriming)
    {
        char const* const binTones = "sine 430.6640625 0 25 sine 2002.587890625 0 60";
        for (InStepCase c : { InStepCase { 3, "sine 440 pinknoise", 0 }, InStepCase { 4, "sine 440 pinknoise", 0 },
                 InStepCase { 8, binTones, 2048 }, InStepCase { 10, binTones, 2048 } }) {
            SCOPED_TRACE("mode " + std::to_string(c.windowMode));
            std::string const raw = "-t raw -r 44100 -c 2 -b 16 -e signed-integer ";
            std::string const in = (dir / "in.raw").string(), out = (dir / "out.raw").string();
            ASSERT_EQ(RunProgram({ "sh", "-c",
                          "sox -R -D -r 44100 -n " + raw + "'" + in + "' synth 88200s " + c.synth
                              + " vol 0.6" }),
                0);
            SoundInput sound;
            {
                std::ifstream file(in, std::ios::binary);
                std::vector<char> bytes { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
                sound.samples.resize(bytes.size() / 2);
                std::memcpy(sound.samples.data(), bytes.data(), sound.samples.size() * 2);
            }
            host = std::make_unique<CFFTRestorationHost>();
            host->engine->pullInput = &SoundInput::Pull;
            host->engine->pullContext = &sound;
            host->engine->spectrumSettings->windowMode = c.windowMode;
            host->RequestReset();
            std::vector<int16_t> played;
            std::vector<int16_t> block(2 * 1111);
            while (played.size() < sound.samples.size()) {
                ASSERT_EQ(host->ProcessPlaybackBlock(block.data(), 4 * 1111, nullptr, nullptr, 6), 1);
                played.insert(played.end(), block.begin(), block.end());
            }
            played.resize(sound.samples.size());
            std::ofstream(out, std::ios::binary)
                .write(reinterpret_cast<const char*>(played.data()), std::streamsize(played.size() * 2));
            std::string stats;
            ASSERT_EQ(RunProgram({ "sh", "-c",
                          "sox -D -m -v 1 " + raw + "'" + in + "' -v -1 " + raw + "'" + out + "' -n trim "
                              + std::to_string(c.from) + "s 60000s stats 2>&1" },
                          &stats),
                0);
            double worst = 0.0;
            for (std::string key : { "Min level", "Max level" }) {
                auto const at = stats.find(key);
                ASSERT_NE(at, std::string::npos) << stats;
                worst = std::max(worst, std::abs(std::stod(stats.substr(at + key.size()))));
            }
            EXPECT_LE(std::lround(worst * 32768.0), 2);
        }
    }

} // namespace
} // namespace vistrel
