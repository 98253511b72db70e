#include "Dsp/restoration/OverlapAddStream.h"
#include "Dsp/tests/StreamFixture.h"

namespace vistrel {
namespace {

    using testing::StreamTest;

    struct PassCase {
        int32_t procType;
        int32_t windowMode;
        float tolerance; ///< in LSB
    };

    // A frame that passes unchanged gives the sox file back in place: the
    // stream's normalisation takes out the windows' gain. The plain
    // overlap-add does so in every window mode the denoiser dialog offers,
    // the denoiser with every face off in the modes whose windows fit one
    // frame (the longer windowed-sinc windows of modes 8 and 10 fold); at the
    // track's start (preroll from 0) and in the middle of a track (preroll of
    // four frames).
    TEST_F(StreamTest, PassThroughFrameReconstructsTheInput)
    {
        constexpr int32_t kFrames = 44100;
        for (PassCase c : { PassCase { 4, 3, 1.0f }, PassCase { 4, 4, 1.0f }, PassCase { 4, 8, 1.0f },
                 PassCase { 4, 10, 1.0f }, PassCase { 3, 3, 2.0f }, PassCase { 3, 4, 2.0f } }) {
            SCOPED_TRACE("type " + std::to_string(c.procType) + " mode " + std::to_string(c.windowMode));
            ProjektInfo* in = ImportSox("in" + std::to_string(c.procType * 100 + c.windowMode) + ".wav",
                { "-r", "44100", "-n", "-c", "2", "-b", "16", "-e", "signed-integer", "OUT", "synth",
                    std::to_string(kFrames) + "s", "sine", "440", "pinknoise", "vol", "0.6" });
            ASSERT_NE(in, nullptr);
            SampleInfo* const track = FirstTrack(in);
            std::vector<float> const before = ReadAll(track);
            MakeEngine(kEngineOffline);
            engine->spectrumSettings->windowMode = c.windowMode;
            engine->streamState->realtime = 0;
            StartEngineBuffers(*engine);
            for (int64_t start : { int64_t(0), int64_t(30000) }) {
                StreamRunArgs args;
                args.trackA = track;
                args.procType = c.procType;
                args.start = start;
                args.rangeLength = 10000;
                ASSERT_EQ(RunStream(*engine, args), 1);
            }
            std::vector<float> const after = ReadAll(track);
            ASSERT_EQ(after.size(), before.size());
            float worst = 0.0f;
            for (size_t i = 0; i < after.size(); ++i)
                worst = std::max(worst, std::abs(after[i] - before[i]));
            EXPECT_LE(worst, c.tolerance);
            StopEngineBuffers(*engine);
        }
    }

} // namespace
} // namespace vistrel
