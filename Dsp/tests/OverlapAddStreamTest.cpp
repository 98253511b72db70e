#include "Dsp/restoration/OverlapAddStream.h"
#include "Dsp/tests/StreamFixture.h"

#include <cmath>
#include <string>

namespace vistrel {
namespace {

    using testing::StreamTest;

    /// The sounds the stream is given, as sox's `synth` arguments.
    enum class Sound {
        /// A 440 Hz sine over pink noise: every frequency.
        SineOverPink,
        /// Sines on the bins of the 2048-point frame (20 and 93 times
        /// 44100 / 2048 Hz, one a channel): a sound whose period divides N.
        /// They start a quarter and 0.6 of a period in, away from zero.
        BinTones,
    };

    struct PassCase {
        int32_t procType;
        int32_t windowMode;
        Sound sound;
        int tolerance; ///< in LSB
        int32_t from = 0; ///< the first sample compared
    };

    class OverlapAddStreamTest : public StreamTest {
    protected:
        /// sox's largest difference of two 16-bit files in LSB: the second
        /// subtracted from the first (`sox -m -v 1 a -v -1 b`), then `stats`
        /// from sample `from` on.
        int SoxLargestDifference(const std::string& a, const std::string& b, int32_t from)
        {
            std::string out;
            EXPECT_EQ(testing::RunProgram({ "sh", "-c",
                          "sox -D -m -v 1 '" + a + "' -v -1 '" + b + "' -n trim " + std::to_string(from)
                              + "s stats 2>&1" },
                          &out),
                0);
            double worst = 0.0;
            for (const char* key : { "Min level", "Max level" }) {
                auto const at = out.find(key);
                EXPECT_NE(at, std::string::npos) << out;
                if (at != std::string::npos)
                    worst = std::max(worst, std::abs(std::stod(out.substr(at + std::string(key).size()))));
            }
            return int(std::lround(worst * 32768.0));
        }
    };

    // A frame that passes unchanged gives the sox file back in place: the
    // stream's normalisation takes out the windows' gain. Offline runs are
    // written back where they were read, so the latency is taken up; each
    // run is primed (its normalisation made) before its first frame. The
    // plain overlap-add does so in every window mode the denoiser dialog
    // offers, the denoiser with every face off in modes 3 and 4, at the
    // track's start (preroll from 0) and in the middle of a track (preroll of
    // four frames).
    //
    // Modes 8 and 10 fold a windowed-sinc window of 2N and 1.5N taps into the
    // N points of a frame at a hop of N/2 and 3N/4. With the pass-through
    // frame the output is y[p] = sum over r of A_r(p) x[p + rN], with
    // A_r(p) = sum over the frames m of ws(p - c_m) w(p - c_m + rN); the
    // normalisation divides by the sum of all A_r (the response to a
    // constant). The folded neighbours A_{±1} do not vanish with these
    // windows (up to 2.5 % in mode 8, 7 % in mode 10, where A_0 also
    // dips to 86 %), so a sound that differs from itself N samples away
    // comes back changed (about 400 and 5100 LSB on the pink noise; an
    // independent model of the fold gives the same). What holds exactly is
    // the sound whose period divides N: x[p + rN] = x[p], and the
    // normalised sum is 1. That is so from the N-th sample of the track on;
    // before it the folded neighbour is the silence before the track.
    TEST_F(OverlapAddStreamTest, PassThroughFrameReconstructsTheInput)
    {
        constexpr int32_t kFrames = 44100;
        for (PassCase c : { PassCase { 4, 3, Sound::SineOverPink, 1 }, PassCase { 4, 4, Sound::SineOverPink, 1 },
                 PassCase { 4, 8, Sound::SineOverPink, 1 }, PassCase { 4, 10, Sound::SineOverPink, 1 },
                 PassCase { 3, 3, Sound::SineOverPink, 2 }, PassCase { 3, 4, Sound::SineOverPink, 2 },
                 PassCase { 3, 8, Sound::BinTones, 2, 2048 }, PassCase { 3, 10, Sound::BinTones, 2, 2048 } }) {
            std::string const name = std::to_string(c.procType * 100 + c.windowMode);
            SCOPED_TRACE("type " + std::to_string(c.procType) + " mode " + std::to_string(c.windowMode));
            std::vector<std::string> synth = { "-r", "44100", "-n", "-c", "2", "-b", "16", "-e", "signed-integer",
                "OUT", "synth", std::to_string(kFrames) + "s" };
            if (c.sound == Sound::SineOverPink)
                synth.insert(synth.end(), { "sine", "440", "pinknoise", "vol", "0.6" });
            else
                synth.insert(synth.end(),
                    { "sine", "430.6640625", "0", "25", "sine", "2002.587890625", "0", "60", "vol", "0.6" });
            ProjektInfo* in = ImportSox("in" + name + ".wav", synth);
            ASSERT_NE(in, nullptr);
            SampleInfo* const track = FirstTrack(in);
            MakeEngine(kEngineOffline);
            engine->spectrumSettings->windowMode = c.windowMode;
            engine->streamState->realtime = 0;
            StartEngineBuffers(*engine);
            for (int64_t start : { int64_t(0), int64_t(30000) }) {
                StreamRunArgs args;
                args.trackA = track;
                args.procType = c.procType;
                args.start = start;
                // From the track's start past the first turn of every
                // mode's rings.
                args.rangeLength = start == 0 ? 20000 : 10000;
                ASSERT_EQ(RunStream(*engine, args), 1);
            }
            StopEngineBuffers(*engine);
            std::string const out = PathOf("out" + name + ".wav");
            ASSERT_EQ(SaveProjektAsWave(out, in), 1);
            EXPECT_EQ(Soxi("-s", out), std::to_string(kFrames));
            EXPECT_LE(SoxLargestDifference(PathOf("in" + name + ".wav"), out, c.from), c.tolerance);
        }
    }

} // namespace
} // namespace vistrel
