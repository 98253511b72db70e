// The one whole-object beat analysis of the beat-slice method: a sox click
// loop is plausible and then plays as beat slices, a sustained sine is not
// and plays as grains, and objects above 4000000 frames are never judged
// plausible.

#include "engine/projects/ObjectPlayState.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "tempo/ObjectBeatAnalysis.h"
#include "tempo/ObjectStretcher.h"
#include "tempo/StretchMixExtensions.h"
#include "tempo/tests/StretchingMixerFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vistrel::testing {

namespace {

    // A quarter of a second at 44100 Hz: the 0.01 s click and the 0.24 s of padding after it.
    constexpr int32_t kClickSpacing = 11025;

    class ObjectBeatAnalysisTest : public StretchingMixerTest {
    protected:
        // A sox WAVE of exactly `frames` frames: 10 ms clicks of 1 kHz
        // every 11025 frames, or a sustained 440 Hz sine.
        SampleInfo* Source(const std::string& name, int32_t frames, bool clicks)
        {
            std::string const path = PathOf(name);
            std::vector<std::string> args { "sox", "-r", "44100", "-c", "2", "-n", "-b", "16", path, "synth" };
            if (clicks) {
                // One repeat more than fits, so the sound is long enough in any case and the trim
                // below cuts it to the exact length: 441000 / 11025 + 1 = 41.
                int32_t const repeats = frames / kClickSpacing + 1;
                for (std::string a : { "0.01", "sine", "1000", "vol", "0.5", "pad", "0", "0.24", "repeat" })
                    args.push_back(a);
                args.push_back(std::to_string(repeats));
            } else {
                for (std::string a : std::vector<std::string> { std::to_string(frames) + "s", "sine", "440", "vol", "0.5" })
                    args.push_back(a);
            }
            args.push_back("trim");
            args.push_back("0");
            args.push_back(std::to_string(frames) + "s");
            // An ASSERT cannot stand here, because it returns without a value and this function
            // has to return the source.
            EXPECT_EQ(RunProgram(args), 0);
            return WaveSource(path);
        }

        // The object at `speed` with the beat-slice method, as loaded.
        PlayListEntry* PlaceBeatSliced(SampleInfo* source, int32_t frames, float speed)
        {
            // Slower playing makes the object longer: 441000 frames at speed 0.5 fill 882000 in
            // the slideshow. The unstretched range set below still names the 441000 source frames.
            int32_t const length = int32_t(frames / speed);
            MakeSlideshow(1, length);
            PlayListEntry* o = Place(0, source, 0, length);
            o->playState.stretchKind = kStretchMethodBeatSlices;
            SetEntrySpeed(o, double(speed));
            o->unstretchedSourceStart = 0;
            o->unstretchedSourceEnd = frames;
            MakeUnit(kBlock, 1);
            return o;
        }

    };

} // namespace

TEST_F(ObjectBeatAnalysisTest, AClickLoopIsPlausibleAndPlaysAsBeatSlicesAtTheirNewSpacing)
{
    int32_t const frames = 441000;
    PlayListEntry* o = PlaceBeatSliced(Source("clicks.wav", frames, true), frames, 0.5f);
    // The mix has to run before the flags are checked, as the analysis takes place on the way. Six
    // seconds hold about twelve clicks at half speed.
    std::vector<int16_t> const mix = Mixdown(6 * 44100);
    EXPECT_EQ(o->flags2 & (kEntryBeatsAnalysed | kEntryBeatsPlausible), kEntryBeatsAnalysed | kEntryBeatsPlausible);
    // Click onsets in the mix: twice the source's spacing at speed 0.5.
    std::vector<int32_t> onsets;
    // Length of the run of soft frames up to here. A new onset needs more than 2000 of them, so
    // the zero crossings within a click do not count again. A click at the very start has no such
    // run before it and is left out.
    int32_t quiet = 0;
    for (int32_t i = 0; i < int32_t(mix.size() / 2); ++i) {
        if (std::abs(mix[size_t(2 * i)]) > 3000) {
            if (quiet > 2000)
                onsets.push_back(i);
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    ASSERT_GE(onsets.size(), 8u);
    // At half speed the clicks should lie 22050 frames apart. The 600 frames allow for where a
    // slice is placed and where the threshold is crossed.
    for (size_t k = 1; k < onsets.size(); ++k)
        EXPECT_NEAR(onsets[k] - onsets[k - 1], 2 * kClickSpacing, 600) << k;
}

TEST_F(ObjectBeatAnalysisTest, ASustainedSineIsNotPlausibleAndPlaysAsGrains)
{
    int32_t const frames = 441000;
    PlayListEntry* o = PlaceBeatSliced(Source("sine.wav", frames, false), frames, 0.5f);
    std::vector<int16_t> const mix = Mixdown(4 * 44100);
    EXPECT_EQ(o->flags2 & (kEntryBeatsAnalysed | kEntryBeatsPlausible), kEntryBeatsAnalysed);
    // Grains carry the sine on without gaps.
    int32_t peak = 0, low = 1 << 20;
    // Takes the peak of each 10 ms window from the second one on. 441 frames hold 4.4 periods of
    // 440 Hz, so each window of an unbroken sine reaches its full height of about 16384. A gap
    // would pull `low` down, and grains adding up wrongly would push `peak` up.
    for (int32_t b = 1; b < int32_t(mix.size() / 2) / 441; ++b) {
        int32_t p = 0;
        for (int32_t i = b * 441; i < (b + 1) * 441; ++i)
            p = std::max(p, std::abs(int32_t(mix[size_t(2 * i)])));
        peak = std::max(peak, p);
        low = std::min(low, p);
    }
    EXPECT_GT(low, 14000);
    EXPECT_LT(peak, 18500);
}

TEST_F(ObjectBeatAnalysisTest, ObjectsAbove4000000FramesAreNeverPlausible)
{
    // Tries the limit itself and one frame more, which shows that the limit still belongs to the
    // lengths that are judged.
    for (int32_t frames : { kMaxAnalysedFrames, kMaxAnalysedFrames + 1 }) {
        SCOPED_TRACE(frames);
        PlayListEntry* o = PlaceBeatSliced(Source("long.wav", frames, true), frames, 0.5f);
        // A single block is enough to have the object analysed, which spares mixing the whole
        // length.
        Mixdown(kBlock);
        uint32_t const expected = frames <= kMaxAnalysedFrames ? kEntryBeatsAnalysed | kEntryBeatsPlausible
                                                               : kEntryBeatsAnalysed;
        EXPECT_EQ(o->flags2 & (kEntryBeatsAnalysed | kEntryBeatsPlausible), expected);
        // Clears up by hand, because the next round builds a new slideshow and source within the
        // same test. The play states and read pointers go first, then the slideshow that uses the
        // sources, and the sources last.
        FreeProjektPlayStates(slideshow->Project());
        ReleaseMixReadPointers();
        slideshow.reset();
        for (ProjektInfo* p : sources)
            DeleteProjekt(p);
        sources.clear();
    }
}

} // namespace vistrel::testing
