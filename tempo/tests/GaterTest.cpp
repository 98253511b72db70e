// The rhythmic gater on a stereo sine made by sox (440 Hz left, 660 Hz
// right): the filter table of the faders, the segment-count and sequence
// spins, the offline gate with the identity sequence (only the first
// units fade in and the last frames fade out), the fades at every group
// seam with 64 segments, a repeated segment, the live preview against the
// offline result, and the dialog with a screenshot.

#include "tempo/GaterDialog.h"
#include "tempo/GaterPreview.h"
#include "tempo/GaterProcessing.h"
#include "tempo/GaterSettings.h"

#include "audio/PlaybackUnit.h"
#include "controls/tool/TU_Fader.h"
#include "controls/tool/tests/ToolTestSupport.h"
#include "engine/core/Lists.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/samples/Tracks.h"
#include "engine/testing/WaveFileFixture.h"
#include "tempo/tests/TempoTestTools.h"

#include <QLabel>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace vistrel {
namespace {

    // One second at 44100 Hz, the length of the sox sine. MakeProjects asserts that the file holds
    // exactly 2 * kFrames interleaved values.
    constexpr int32_t kFrames = 44100;

    // Shared ground of the gate tests. `source` stays unchanged and is what `object` plays, while
    // `copy` starts with the same bytes and receives the gated result, so a test can compare
    // Gated() with `sine` value by value.
    class Gater : public testing::WaveFileTest {
    protected:
        void SetUp() override
        {
            testing::WaveFileTest::SetUp();
            // The settings are one global object, so whatever an earlier test changed is wiped
            // before the defaults for kFrames are filled in.
            TheGaterSettings() = GaterSettings {};
            SetGaterDefaults(TheGaterSettings(), kFrames);
        }
        void TearDown() override
        {
            // The preview may still have `object` as its source, so it is stopped and the playback
            // units are closed before the object is freed. `object` is null when a test never
            // called MakeProjects or when that helper stopped early.
            StopGaterPreview();
            CloseAllPlaybackUnits();
            if (object) {
                UnLockSample(object->sourceTrack);
                FreePlayListEntry(object);
            }
            testing::WaveFileTest::TearDown();
        }

        /// The sine as a source wave project, a copy of it to gate, and an
        /// object playing the source from `start` to `end` (the whole
        /// source by default).
        void MakeProjects(int32_t start = 0, int32_t end = kFrames, double volume = 0.8)
        {
            // The volume is part of the file name, so the quiet sine of the filter test does not
            // share a file with the one at 0.8.
            char name[64], effects[96];
            std::snprintf(name, sizeof name, "gater-sine-%g.wav", volume);
            std::snprintf(effects, sizeof effects, "synth 1 sine 440 sine 660 vol %g", volume);
            std::string const path = testing::MakeWithSox(name, "-n", effects);
            ASSERT_FALSE(path.empty());
            sine = testing::ReadFrames16(path);
            ASSERT_EQ(sine.size(), size_t(2 * kFrames));
            // Two bytes for each 16-bit value: 88200 values become 176400 bytes. The same bytes go
            // into both projects, which makes `sine` the reference for either.
            std::vector<uint8_t> bytes(sine.size() * 2);
            std::memcpy(bytes.data(), sine.data(), bytes.size());
            source = MemoryProjekt(kFrames, 16, true);
            copy = MemoryProjekt(kFrames, 16, true);
            ASSERT_TRUE(source && copy);
            SetTrackBytes(Track(source, 0), bytes);
            SetTrackBytes(Track(copy, 0), bytes);
            object = CreatePlayListEntry(__FILE__, __LINE__, true);
            object->sourceProjekt = source;
            object->sourceTrack = Track(source, 0);
            // Paired with the UnLockSample in TearDown, which runs just before the entry is freed.
            LockSample(object->sourceTrack);
            object->sourceStart = start;
            object->sourceEnd = end;
            // The object begins at 0 on its own time line, so its end equals its length. A start
            // and end of 500 therefore give an object of length 0.
            object->end = end - start;
            object->flags |= kEntrySelected;
        }

        std::vector<int16_t> Gated() const
        {
            // Reads the track of `copy` afresh at each call. The smaller of the two sizes bounds
            // the copying, and a shorter track would leave zeros at the end of the result.
            std::vector<uint8_t> const bytes = TrackBytes(Track(copy, 0));
            std::vector<int16_t> samples(size_t(2 * kFrames));
            std::memcpy(samples.data(), bytes.data(), std::min(bytes.size(), samples.size() * 2));
            return samples;
        }

        std::vector<int16_t> sine;
        ProjektInfo* source = nullptr;
        ProjektInfo* copy = nullptr;
        PlayListEntry* object = nullptr;
    };

    TEST(GaterSteps, FilterFadersGiveTheCentreBandwidthAndLevel)
    {
        GaterSettings s;
        SetGaterDefaults(s, 0);
        // The mode has to be set before the faders move, because a fader's value is turned into
        // frequency, bandwidth and level according to the mode in force.
        SetGaterMode(s, true);
        struct Row {
            int fader, frequency, bandwidth, level;
        };
        // The bandwidth is half the frequency with the fraction dropped: 3229 gives 1614. The
        // level does not follow the fader evenly, since the dialog test below also gets 30 at
        // fader 150.
        for (Row const& r :
            { Row { 0, 398, 199, 20 }, Row { 100, 3229, 1614, 30 }, Row { 200, 26192, 13096, 40 } }) {
            SetGaterFader(s, 3, r.fader);
            EXPECT_EQ(s.stepFrequency[3], r.frequency) << r.fader;
            EXPECT_EQ(s.stepBandwidth[3], r.bandwidth) << r.fader;
            EXPECT_EQ(s.stepLevel[3], r.level) << r.fader;
        }
        // Back in volume mode the level is the fader's percentage.
        SetGaterMode(s, false);
        // Fader 3 was left at 200 by the last row, and fader 4 still has its default of 100. The
        // change of mode alone recomputes the levels, without any fader being moved.
        EXPECT_EQ(s.stepLevel[3], 200);
        EXPECT_EQ(s.stepLevel[4], 100);
    }

    TEST(GaterSteps, SpinsCycleTheSegmentCountAndWrapTheSequence)
    {
        // Each result is fed back as the next input, so the four steps go once round the cycle of
        // doublings and end at 16 again.
        int16_t count = 16;
        std::vector<int> up;
        for (int i = 0; i < 4; ++i)
            up.push_back(count = NextGaterSegmentCount(count, true));
        EXPECT_EQ(up, (std::vector<int> { 32, 64, 128, 16 }));
        EXPECT_EQ(NextGaterSegmentCount(16, false), 128);
        EXPECT_EQ(NextGaterSegmentCount(32, false), 16);

        GaterSettings s;
        SetGaterDefaults(s, 0);
        // The sequence is stored from 0 to 15 but shown from 1 to 16. One step up from the stored
        // 15 wraps to 0, and one step down from 0 wraps to 15.
        SpinGaterSequence(s, 15, true);
        EXPECT_EQ(s.sequence[15], 0) << "\"16\" up shows \"1\"";
        SpinGaterSequence(s, 0, false);
        EXPECT_EQ(s.sequence[0], 15) << "\"1\" down shows \"16\"";
    }

    TEST(GaterSteps, RandomButtonsDrawFromTheSeededGenerator)
    {
        GaterSettings s;
        SetGaterDefaults(s, 0);
        // Two generators with the same seed run side by side: one is used up by the code under
        // test, the other predicts its draws.
        Rand15 random(1234);
        Rand15 expected(1234);
        RandomGaterFaders(s, random);
        for (int i = 0; i < 16; ++i) {
            // Whole-number arithmetic: a draw of 16384 gives 3276800 / 32767 = 100, and a draw of
            // 32767 gives the top value of 200.
            EXPECT_EQ(s.faderValue[i], expected.Next() * 200 / 32767) << i;
            EXPECT_EQ(s.stepLevel[i], s.faderValue[i]);
        }
        // Carries on with the same generator. The predictions below fit only if the faders used
        // exactly one draw each, in order. The steps are independent draws, so a segment may occur
        // more than once in the sequence.
        RandomGaterSequence(s, random);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(s.sequence[i], expected.Next() % 16) << i;
    }

    TEST_F(Gater, IdentityReproducesTheSourceBetweenTheFirstAndLastFades)
    {
        MakeProjects();
        ASSERT_TRUE(ApplyGater(copy, object));
        std::vector<int16_t> const gated = Gated();
        int32_t differing = 0;
        // `u` counts units, the single interleaved values: even ones are left, odd ones right, and
        // two make a frame.
        for (int32_t u = 0; u < 2 * kFrames; ++u) {
            int32_t const frame = u / 2;
            int32_t expected = sine[size_t(u)];
            // The fade-in is measured in units and so lasts 50 frames. Both units of a frame share
            // the factor of the even one: units 6 and 7 are both scaled by 0.06, and the first
            // frame is silent.
            if (u < 100) {
                // Both channels fade in over the first 100 units.
                expected = int32_t(std::trunc(double(u - u % 2) * expected * 0.01));
            } else if (frame >= kFrames - 100) {
                // The fade-out is measured in frames and is twice as long as the fade-in. `c`
                // falls from 100 at frame 44000, which is still at full level, to 1 at frame
                // 44099, which keeps 1 %.
                int32_t const c = kFrames - frame;
                expected = int32_t(std::trunc(double(expected) * c * 0.01));
            }
            // Each wrong unit is counted, but just the first four are printed, so that a general
            // failure does not flood the log.
            if (gated[size_t(u)] != expected && ++differing < 5)
                ADD_FAILURE() << "unit " << u << ": " << gated[size_t(u)] << " for " << expected;
        }
        EXPECT_EQ(differing, 0);
        EXPECT_NE(gated[2 * kFrames - 2], 0) << "the fade's last frame keeps 1 %";
        EXPECT_EQ(gated[0], 0);
        EXPECT_EQ(gated[1], 0);
        EXPECT_EQ(gated[1000], sine[1000]);
    }

    TEST_F(Gater, SixtyFourSegmentsFadeAtEveryGroupSeam)
    {
        MakeProjects();
        // The sequence has 16 steps, so 64 segments are played as four groups of 16. The seams
        // between groups lie at segments 16, 32 and 48.
        TheGaterSettings().segmentCount = 64;
        ASSERT_TRUE(ApplyGater(copy, object));
        std::vector<int16_t> const gated = Gated();
        GaterSettings const& s = TheGaterSettings();
        for (int seam : { 16, 32, 48 }) {
            // The right channel's tables are the last computed.
            int32_t const first = s.segmentStart[seam];
            // segmentStart counts units, so an odd value belongs to the right channel. Going back
            // 2 units reaches the same channel one frame earlier, and going on 120 units lands 60
            // frames later, beyond the 100-unit fade-in.
            ASSERT_EQ(first % 2, 1);
            EXPECT_EQ(gated[size_t(first)], 0) << "fades in at " << seam;
            int32_t const last = first - 2;
            EXPECT_EQ(gated[size_t(last)], int32_t(std::trunc(sine[size_t(last)] * 0.01))) << seam;
            EXPECT_EQ(gated[size_t(first + 120)], sine[size_t(first + 120)]) << seam;
        }
        // Inside a group the seams pass untouched.
        int32_t const inner = s.segmentStart[5];
        EXPECT_EQ(gated[size_t(inner)], sine[size_t(inner)]);
        EXPECT_EQ(gated[size_t(inner - 2)], sine[size_t(inner - 2)]);
    }

    TEST_F(Gater, ARepeatedSegmentFadesInAndOutEachTime)
    {
        MakeProjects();
        // With each step set to segment 0, no output position is followed by the next segment of
        // the source, so each one has to fade at both ends.
        for (int32_t& segment : TheGaterSettings().sequence)
            segment = 0;
        ASSERT_TRUE(ApplyGater(copy, object));
        std::vector<int16_t> const gated = Gated();
        GaterSettings const& s = TheGaterSettings();
        // Start and end are both units of the same channel and both belong to the segment, hence
        // the + 1: units 1 to 5511 would be 5510 / 2 + 1 = 2756 frames.
        int32_t const frames = (s.segmentEnd[0] - s.segmentStart[0]) / 2 + 1;
        for (int position : { 1, 2, 7 }) {
            // The left unit of the first frame at this output position. The unit 2 before it is
            // the last left value of the previous repeat, which comes from frame `frames - 1` of
            // the source at 1 %.
            size_t const at = size_t(2 * position * frames);
            EXPECT_EQ(gated[at], 0) << "segment 0 fades in again at position " << position;
            EXPECT_EQ(gated[at + 120], sine[120]) << "and plays the first segment's sound";
            EXPECT_EQ(gated[at - 2], int32_t(std::trunc(sine[size_t(2 * (frames - 1))] * 0.01)))
                << "the repeat before it fades out";
        }
    }

    TEST_F(Gater, StereoChannelsStayApartWithAShuffledSequence)
    {
        MakeProjects();
        GaterSettings& s = TheGaterSettings();
        // Reversing the order moves the segments far from their place in the source, so a slip of
        // one unit between the channels would show up as the wrong tone.
        for (int i = 0; i < 16; ++i)
            s.sequence[i] = 15 - i;
        ASSERT_TRUE(ApplyGater(copy, object));
        std::vector<int16_t> const gated = Gated();
        // Left plays 440 Hz, right 660 Hz: within a segment each channel
        // still repeats with its own period (100.2 and 66.8 frames).
        auto period = [&](int channel) {
            // Counts the upward zero crossings of one channel. Over 1800 frames the tolerance of 2
            // leaves room for just one count: 18 on the left (100.0 frames) and 27 on the right
            // (66.7), as 17 or 26 would already miss.
            int32_t crossings = 0;
            // One of 16 segments lasts about 2756 frames, so this range stays within the first and
            // keeps clear of its fades.
            int32_t const from = 200, to = 2000; // inside output position 0
            for (int32_t f = from; f < to; ++f)
                if (gated[size_t(2 * f + channel)] < 0 && gated[size_t(2 * f + 2 + channel)] >= 0)
                    ++crossings;
            return double(to - from) / crossings;
        };
        EXPECT_NEAR(period(0), 44100.0 / 440, 2.0);
        EXPECT_NEAR(period(1), 44100.0 / 660, 2.0);
        // Output position 0 plays the last segment of the source.
        int32_t const last = (s.segmentStart[15] - 1) / 2; // right tables: odd
        EXPECT_EQ(gated[2 * 500], sine[size_t(2 * (last + 500))]);
        EXPECT_EQ(gated[2 * 500 + 1], sine[size_t(2 * (last + 500) + 1)]);
    }

    TEST_F(Gater, PreviewPlaysWhatTheOfflineGateWrites)
    {
        MakeProjects();
        // One step at 60 % makes the comparison cover a change of volume as well as the fades.
        SetGaterFader(TheGaterSettings(), 2, 60);
        ASSERT_TRUE(ApplyGater(copy, object));
        std::vector<int16_t> const gated = Gated();
        ASSERT_TRUE(SetGaterPreviewSource(source, object));
        // Has room for 1000 frames beyond the object. Ten buffers of 4410 cover the 44100 frames
        // and an eleventh asks for the remaining 1000, so the gate must carry its state across
        // buffer borders.
        std::vector<int16_t> played(size_t(2 * kFrames + 2000));
        // In buffers of 4410 frames, as the playback unit asks.
        for (int32_t f = 0; f < kFrames + 1000; f += 4410)
            ASSERT_EQ(RenderGaterPreview(played.data() + 2 * f, std::min(4410, kFrames + 1000 - f), 0), 1);
        int32_t differing = 0;
        for (size_t u = 0; u < gated.size(); ++u)
            if (played[u] != gated[u] && ++differing < 5)
                ADD_FAILURE() << "unit " << u << ": " << played[u] << " for " << gated[u];
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(played[size_t(2 * kFrames + 10)], 0) << "zeros beyond the object";

        // With an output reduction of one bit the samples are halved.
        ASSERT_TRUE(SetGaterPreviewSource(source, object));
        // Setting the source again has put the preview back to its beginning, so unit 1500 here
        // matches unit 1500 of the offline result. The shift rounds downwards: -3 becomes -2,
        // where a division would give -1.
        std::vector<int16_t> halved(2000);
        RenderGaterPreview(halved.data(), 1000, 1);
        EXPECT_EQ(halved[1500], gated[1500] >> 1);
    }

    TEST_F(Gater, NothingWithoutAnUnchangedCopyOrLength)
    {
        MakeProjects(500, 500);
        std::vector<int16_t> const before = Gated();
        EXPECT_FALSE(ApplyGater(copy, object)) << "an object without length";
        // Gives the object a length again, so that the refusals below have their own causes: first
        // the target is the very track the object plays, then there is no target.
        object->sourceEnd = kFrames;
        EXPECT_FALSE(ApplyGater(source, object)) << "no unchanged copy to read";
        EXPECT_FALSE(ApplyGater(nullptr, object));
        EXPECT_EQ(Gated(), before);
    }

    TEST_F(Gater, FilterModePassesTheBandOfEachStep)
    {
        MakeProjects(0, kFrames, 0.05); // quiet: the resonance stays below clipping
        GaterSettings& s = TheGaterSettings();
        SetGaterMode(s, true);
        // Steps 0 .. 7 at 398 Hz (near the 440 Hz of the left channel),
        // steps 8 .. 15 at 3229 Hz.
        for (int i = 0; i < 16; ++i)
            SetGaterFader(s, i, i < 8 ? 0 : 100);
        ASSERT_TRUE(ApplyGater(copy, object));
        std::vector<int16_t> const gated = Gated();
        // Peak of the left channel, the 440 Hz tone, over a range of frames.
        auto peak = [&](int32_t from, int32_t to) {
            int32_t high = 0;
            for (int32_t f = from; f < to; ++f)
                high = std::max(high, std::abs(int32_t(gated[size_t(2 * f)])));
            return high;
        };
        int32_t input = 0;
        // 2000 frames hold about 20 periods of the tone, enough to meet its full height.
        for (int32_t f = 0; f < 2000; ++f)
            input = std::max(input, std::abs(int32_t(sine[size_t(2 * f)])));
        // A step lasts 2756.25 frames, so step 4 begins at frame 11025 and step 12 at frame 33075.
        // The 2000 frames measured from there stay within the one step.
        int32_t const near = peak(kFrames / 4, kFrames / 4 + 2000); // step 4
        int32_t const far = peak(3 * kFrames / 4, 3 * kFrames / 4 + 2000); // step 12
        EXPECT_GT(near, input) << "the band near the tone rings up";
        EXPECT_LT(near, 32767) << "unclipped";
        EXPECT_LT(far, near / 3) << "a band far from the tone holds it back";
    }

    TEST_F(Gater, EightBitPartsTakeTheirLevelAndGlideIntoTheNext)
    {
        ProjektInfo* eight = MemoryProjekt(1600, 8, false);
        ASSERT_NE(eight, nullptr);
        // With each sample at 100, the gated value can be read directly as the percentage applied.
        // The 1600 samples make 16 parts of 100.
        SetTrackBytes(Track(eight, 0), std::vector<uint8_t>(1600, uint8_t(100)));
        GaterSettings& s = TheGaterSettings();
        for (int i = 0; i < 16; ++i)
            SetGaterFader(s, i, i % 2 ? 100 : 50);
        ASSERT_TRUE(GateRangeSimple(Track(eight, 0), 0, 1600, 44100, 0, 1));
        std::vector<uint8_t> const bytes = TrackBytes(Track(eight, 0));
        // Part 0 (units 0 .. 99) at 50 %, its last 20 units gliding to 100 %.
        EXPECT_EQ(int8_t(bytes[10]), 50);
        EXPECT_EQ(int8_t(bytes[80]), 50);
        // Unit 90 is 10 units into the 20-unit glide from 50 to 100, so the level is 50 + 25 = 75
        // % and the sample 75. The glide starts at unit 80, which still has the part's own level.
        EXPECT_EQ(int8_t(bytes[90]), 100 * (50 + 50 * 10 / 20) / 100);
        EXPECT_EQ(int8_t(bytes[150]), 100) << "part 1 at full level";
    }

    class GaterDialog : public Gater {
    protected:
        void SetUp() override
        {
            Gater::SetUp();
            // Takes back the defaults that Gater::SetUp filled in, so the dialog meets untouched
            // settings and has to fill them itself.
            TheGaterSettings() = GaterSettings {};
            skin = std::make_unique<testing::ToolSkinHome>();
        }
        void TearDown() override
        {
            // Taken down in the reverse order of SetUp: the skin was created last and goes first.
            skin.reset();
            Gater::TearDown();
        }
        std::unique_ptr<testing::ToolSkinHome> skin;
    };

    TEST_F(GaterDialog, ControlsChangeTheSettings)
    {
        MakeProjects();
        CGATER dialog(source, object);
        GaterSettings& s = TheGaterSettings();
        EXPECT_EQ(s.volumeMode, 1) << "the first opening fills the defaults";
        EXPECT_EQ(s.segmentCount, 16);
        // Reads what the user would see. The control with this id must be a QLabel, as the cast
        // gives null for anything else.
        auto text = [&](int id) { return qobject_cast<QLabel*>(dialog.Control(id))->text().toStdString(); };
        EXPECT_EQ(text(kGaterCountText), "16");
        dialog.Command(kGaterCountUp);
        dialog.Command(kGaterCountUp);
        EXPECT_EQ(text(kGaterCountText), "64");
        dialog.Command(kGaterCountDown);
        EXPECT_EQ(s.segmentCount, 32);

        dialog.Command(kGaterSequenceUpFirst + 15);
        EXPECT_EQ(text(kGaterSequenceTextFirst + 15), "1");
        dialog.Command(kGaterSequenceDownFirst);
        EXPECT_EQ(text(kGaterSequenceTextFirst), "16");

        dialog.Fader(4)->SetValue(150, true);
        EXPECT_EQ(s.faderValue[4], 150);
        EXPECT_EQ(s.stepLevel[4], 150);
        // The fader stays at 150. The change of mode alone turns its level from 150 % into the
        // filter level of 30.
        qobject_cast<QRadioButton*>(dialog.Control(kGaterFilter))->click();
        EXPECT_EQ(s.filterMode, 1);
        EXPECT_EQ(s.stepLevel[4], 30) << "9195 Hz";
        dialog.Fader(4)->SetValue(0, true);
        EXPECT_EQ(s.stepFrequency[4], 398);

        // Replaces the dialog's own generator by a seeded one, so the first draw can be predicted.
        // The + 1 below turns the stored step into the number shown.
        GaterRandom() = Rand15(77);
        dialog.Command(kGaterRandomSequence);
        Rand15 expected(77);
        EXPECT_EQ(text(kGaterSequenceTextFirst), std::to_string(expected.Next() % 16 + 1));
        dialog.show();
        testing::SaveScreenshot(dialog, "GaterDialog.png");

        // "Test" starts the live gate (silently without a sound card) and
        // stops it again.
        dialog.Command(kGaterTest);
        EXPECT_TRUE(GaterPreviewPlaying());
        dialog.Command(kGaterTest);
        EXPECT_FALSE(GaterPreviewPlaying());

        // By now the count, the sequence, fader 4 and the mode all differ from their defaults. The
        // reset restores the first three and moves the fader controls as well, but leaves the mode
        // alone.
        dialog.Command(kGaterResetAll);
        EXPECT_EQ(s.segmentCount, 16);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(s.sequence[i], i);
            EXPECT_EQ(s.faderValue[i], 100);
            EXPECT_EQ(dialog.Fader(i)->GetValue(), 100);
        }
        EXPECT_EQ(s.filterMode, 1) << "the mode stays";

        // A second opening shows what the first left.
        dialog.Command(kGaterCancel);
        // The settings live outside the dialog. The second one finds them already filled and takes
        // them over instead of setting the defaults, which would select volume mode.
        CGATER again(source, object);
        EXPECT_TRUE(qobject_cast<QRadioButton*>(again.Control(kGaterFilter))->isChecked());
    }

} // namespace
} // namespace vistrel
