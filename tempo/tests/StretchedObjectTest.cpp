// An object played by the arrangement mixer through the stretch engine: a
// 10 s sox sine at another speed keeps its pitch and plays for the
// object's length; another pitch keeps the length. The pitch is measured by
// aubio on the mix written back as a WAVE file.

#include "engine/projects/ObjectPlayState.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "tempo/ObjectStretcher.h"
#include "tempo/StretchMixExtensions.h"
#include "tempo/tests/StretchingMixerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace vistrel::testing {

namespace {

    constexpr int32_t kToneFrames = 441000;

    class StretchedObjectTest : public StretchingMixerTest {
    protected:
        // The object as a loaded project places a stretched one: its
        // unstretched source range, the speed, and the source range and
        // length at that speed.
        PlayListEntry* PlaceStretched(SampleInfo* source, float speed, float pitch, int32_t kind)
        {
            int32_t const length = int32_t(kToneFrames / std::clamp(speed, 0.5f, 2.0f));
            MakeSlideshow(1, length + 8 * kBlock);
            PlayListEntry* o = Place(0, source, 0, length);
            o->playState.stretchKind = kind;
            o->playState.pitch = pitch;
            SetEntrySpeed(o, double(std::clamp(speed, 0.5f, 2.0f)));
            o->playState.speed = speed;
            o->unstretchedSourceStart = 0;
            o->unstretchedSourceEnd = kToneFrames;
            o->unstretchedLoopStart = o->unstretchedLoopEnd = 0;
            return o;
        }

        std::vector<int16_t> MixAll()
        {
            MakeUnit(kBlock, 1);
            return Mixdown(slideshow->Project()->length);
        }

        // Frames up to the last one louder than -40 dB.
        static int32_t SoundingLength(const std::vector<int16_t>& mix)
        {
            for (int32_t i = int32_t(mix.size() / 2) - 1; i >= 0; --i)
                if (std::abs(mix[size_t(2 * i)]) > 300 || std::abs(mix[size_t(2 * i + 1)]) > 300)
                    return i + 1;
            return 0;
        }

        // aubio's median pitch of frames [from, to) of the mix, left channel.
        double AubioPitch(const std::vector<int16_t>& mix, int32_t from, int32_t to)
        {
            std::string const raw = PathOf("mix.raw"), wav = PathOf("mix.wav");
            {
                std::ofstream out(raw, std::ios::binary | std::ios::trunc);
                for (int32_t i = from; i < to; ++i)
                    out.write(reinterpret_cast<const char*>(&mix[size_t(2 * i)]), 2);
            }
            EXPECT_EQ(RunProgram({ "sox", "-t", "raw", "-r", "44100", "-e", "signed", "-b", "16", "-c", "1", raw, wav }), 0);
            std::string text;
            EXPECT_EQ(RunProgram({ "aubio", "pitch", "-u", "Hz", wav }, &text), 0);
            std::istringstream lines(text);
            std::vector<double> pitches;
            double t, hz;
            while (lines >> t >> hz)
                if (hz > 0.0)
                    pitches.push_back(hz);
            if (pitches.empty())
                return 0.0;
            std::nth_element(pitches.begin(), pitches.begin() + long(pitches.size() / 2), pitches.end());
            return pitches[pitches.size() / 2];
        }

    };

    struct StretchCase {
        const char* name;
        float speed;
        float pitch;
        int32_t kind;
        int32_t expectedLength;
        double expectedHz;
        double tolerance;
    };

} // namespace

TEST_F(StretchedObjectTest, SpeedAndPitchChangeLengthAndPitchAsAsked)
{
    SampleInfo* tone = WaveSource(SoxWave("tone.wav", kToneFrames, { "sine", "440", "vol", "0.5" }));
    ASSERT_NE(tone, nullptr);
    StretchCase const cases[] = {
        { "speed 0.5 keeps the pitch", 0.5f, 0.0f, kStretchMethodGrains, 2 * kToneFrames, 440.0, 3.0 },
        { "speed 0.3 acts as 0.5", 0.3f, 0.0f, kStretchMethodGrains, 2 * kToneFrames, 440.0, 3.0 },
        { "pitch +12 at speed 1", 1.0f, 12.0f, kStretchMethodGrains, kToneFrames, 880.0, 5.0 },
        { "pitch 15 acts as 12", 1.0f, 15.0f, kStretchMethodGrains, kToneFrames, 880.0, 5.0 },
        { "the pitch method without beats stretches grains", 0.5f, 0.0f, kStretchMethodPitch, 2 * kToneFrames, 440.0, 3.0 },
        { "resampling follows the speed with the pitch", 0.5f, 0.0f, kStretchMethodResample, 2 * kToneFrames, 220.0, 2.0 },
    };
    for (StretchCase const& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceStretched(tone, c.speed, c.pitch, c.kind);
        std::vector<int16_t> const mix = MixAll();
        EXPECT_NE(slideshow->Project()->tracks.head, nullptr);
        EXPECT_NEAR(SoundingLength(mix), c.expectedLength, kBlock);
        int32_t const mid = c.expectedLength / 2;
        EXPECT_NEAR(AubioPitch(mix, mid - 88200, mid + 88200), c.expectedHz, c.tolerance);
        // The level stays that of the source (0.5 of full scale).
        int32_t peak = 0;
        for (int32_t i = mid - 44100; i < mid + 44100; ++i)
            peak = std::max(peak, std::abs(int32_t(mix[size_t(2 * i)])));
        EXPECT_NEAR(peak, 16384, 2500);
        FreeProjektPlayStates(slideshow->Project());
        ReleaseMixReadPointers();
        slideshow.reset();
    }
}

} // namespace vistrel::testing
