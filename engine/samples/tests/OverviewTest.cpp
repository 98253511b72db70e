/*
 * Checks overview peaks against values worked out separately, for tracks in memory and in files,
 * mono and stereo. Samples go in through write pointers; the peaks come from a pointer in overview
 * mode, as it leaves or frees a page, or from an explicit build call, and are read back through
 * read pointers. A write pointer must be freed before its last page's peaks are read. Level one
 * holds one peak per 128 frames and channel, level two one per 128 of those, so 16384 frames make
 * one level-two peak.
 */
#include "engine/samples/Overview.h"

#include "engine/core/EngineState.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/VPointer.h"
#include "engine/testing/ProgressShell.h"
#include "engine/testing/SampleStoreFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    using testing::SampleStoreTest;

    // The last read finds no next block and counts one overrun, far below the limit for a report.
    // An empty track gives a null pointer, which the loop never uses and FreeVPointer ignores.
    std::vector<float> Samples(SampleInfo* track)
    {
        std::vector<float> values;
        VPointer* in = CreateSamplePointer(track, 0, kPointerRead, __FILE__, __LINE__);
        for (int64_t i = 0; i < track->length; ++i)
            values.push_back(ReadFloatSample(in));
        FreeVPointer(in, __FILE__, __LINE__);
        return values;
    }

    // Peak per group of 128 frames of `channel`, as the overview defines it.
    float ExpectedPeak(const std::vector<float>& samples, int channels, int channel, size_t group, float cap)
    {
        // Both extremes start at 0, so a group with only positive samples has low 0 and the result
        // is never negative. The cap applies to each side: a lone -32768 with cap 32767 gives
        // 32767.
        float high = 0, low = 0;
        for (size_t f = group * 128; f < std::min(samples.size() / channels, (group + 1) * 128); ++f) {
            high = std::max(high, samples[f * channels + channel]);
            low = std::min(low, samples[f * channels + channel]);
        }
        return std::max(std::min(high, cap), std::min(-low, cap));
    }

    // The first group climbs from -32768 in steps of 258 to -2 at sample 127, so its peak can come
    // only from the minimum, whose negation 32768 does not fit 16 bits and must become 32767. The
    // other seven groups hold 5.
    TEST_F(SampleStoreTest, MonoShortOverviewCapsTheNegatedMinimum)
    {
        SampleInfo* track = MemoryTrack(1024, 16);
        SampleInfo* overview = AddOverview(track);
        ASSERT_EQ(overview->length, 8);
        VPointer* out = CreateShortPointer(track, 0, kPointerWrite | kPointerOverview, __FILE__, __LINE__);
        for (int i = 0; i < 1024; ++i)
            WriteFloatSample(out, i < 128 ? -32768.0f + float(i) * 258.0f : 5.0f);
        FreeVPointer(out, __FILE__, __LINE__);
        std::vector<float> const peaks = Samples(overview);
        EXPECT_EQ(peaks[0], 32767.0f);
        EXPECT_EQ(peaks[1], 5.0f);
        DeleteOneSample(nullptr, track);
    }

    // 1000 frames hold seven whole groups of 128; the last 104 frames get no peak, so the overview
    // has 7 * 2 = 14 values, left and right in turn. The pointer has no overview mode, so the
    // peaks come from BuildSamplePeaks.
    TEST_F(SampleStoreTest, StereoOverviewHasOnePeakPerChannelAndGroup)
    {
        SampleInfo* track = MemoryTrack(1000, 16, true);
        SampleInfo* overview = AddOverview(track);
        ASSERT_EQ(overview->length, 14);
        VPointer* out = CreateShortPointer(track, 0, kPointerWrite, __FILE__, __LINE__);
        for (int f = 0; f < 1000; ++f) {
            WriteFloatSample(out, -float(f % 300) - 1.0f); // left: only negative values
            WriteFloatSample(out, float(f % 200));
        }
        FreeVPointer(out, __FILE__, __LINE__);
        ASSERT_EQ(BuildSamplePeaks(track, 0, track->length, false), 1);
        std::vector<float> const samples = Samples(track);
        std::vector<float> const peaks = Samples(overview);
        for (size_t g = 0; g < 7; ++g) {
            EXPECT_EQ(peaks[2 * g], ExpectedPeak(samples, 2, 0, g, 32767)) << g;
            EXPECT_EQ(peaks[2 * g + 1], ExpectedPeak(samples, 2, 1, g, 32767)) << g;
        }
        // The left samples of group 0 run from -1 to -128, which fixes this peak without
        // ExpectedPeak.
        EXPECT_EQ(peaks[0], 128.0f);
        DeleteOneSample(nullptr, track);
        EXPECT_TRUE(requesters.Shown().empty());
    }

    TEST_F(SampleStoreTest, OverviewWritePointerUpdatesPeaksWhenItCrossesABlock)
    {
        std::string const path = PathOf("walk.S0");
        SampleInfo* track = CreateSample(nullptr, 3 * 16384, 16, kSampleInFile | kSampleMono, path, false);
        ASSERT_NE(track, nullptr);
        SampleInfo* overview = AddOverview(track);
        // These writes never produce a peak of 77, so a value still at 77 was not rebuilt.
        VPointer* mark = CreateShortPointer(overview, 0, kPointerWrite, __FILE__, __LINE__);
        for (int64_t i = 0; i < overview->length; ++i)
            WriteFloatSample(mark, 77.0f);
        FreeVPointer(mark, __FILE__, __LINE__);
        VPointer* out = CreateShortPointer(track, 0, kPointerWrite | kPointerOverview, __FILE__, __LINE__);
        // One spike per group, at its fourth sample, carries the group's number: group 5 peaks at
        // 1005. Exactly one block is filled, and the last write moves the pointer into the second.
        for (int i = 0; i < 16384; ++i)
            WriteFloatSample(out, float(i % 128 == 3 ? 1000 + i / 128 : 0));
        // The pointer now stands in the second block: the first block's
        // peaks are in the overview, the second's not yet.
        EXPECT_EQ(PointerPosition(out), 16384);
        std::vector<float> peaks = Samples(overview);
        for (int g = 0; g < 128; ++g)
            ASSERT_EQ(peaks[size_t(g)], float(1000 + g)) << g;
        EXPECT_EQ(peaks[128], 77.0f);
        // Freeing it writes the peaks of the block it stands on (still the
        // file's zeros), and no further.
        FreeVPointer(out, __FILE__, __LINE__);
        peaks = Samples(overview);
        // Peaks 128 to 255 belong to samples 16384 to 32767, the second block; 256 is the first
        // peak of the third, which the pointer never entered.
        EXPECT_EQ(peaks[128], 0.0f);
        EXPECT_EQ(peaks[255], 0.0f);
        EXPECT_EQ(peaks[256], 77.0f);
        DeleteOneSample(nullptr, track);
    }

    // Takes the expected peaks from the finished file as sox reads it, so they do not depend on
    // the engine's own reading.
    TEST_F(SampleStoreTest, NewWaveTrackWrittenThroughPointerMatchesSox)
    {
        std::string const path = PathOf("new.wav");
        int64_t const frames = 70000;
        SampleInfo* track = CreateSample(
            nullptr, frames, 16, kSampleInFile | kSampleWaveHeader | kSampleStereo, path, false);
        ASSERT_NE(track, nullptr);
        track->sampleRate = 44100;
        SampleInfo* overview = AddOverview(track);
        // 70000 / 128 cuts to 546 groups, so the last 112 frames have no peak and the overview
        // holds 1092 values.
        ASSERT_EQ(overview->length, frames / 128 * 2);
        VPointer* out = CreateShortPointer(track, 0, kPointerWrite | kPointerOverview, __FILE__, __LINE__);
        uint32_t noise = 12345;
        for (int64_t i = 0; i < track->length; ++i) {
            // The fixed seed repeats the same noise in every run, and unsigned arithmetic may
            // wrap. Samples lie in -32768..32767; the right channel is halved, so swapped channels
            // would show.
            noise = noise * 1103515245u + 12345u;
            WriteFloatSample(out, float(int32_t(noise >> 8) % 65536 - 32768) * (i % 2 ? 0.5f : 1.0f));
        }
        FreeVPointer(out, __FILE__, __LINE__);
        std::vector<float> const peaks = Samples(overview);
        // The track is deleted before sox opens the file, so the check sees what was left on disk;
        // the peaks were copied beforehand.
        DeleteSample(nullptr, track);

        std::string info;
        ASSERT_EQ(testing::RunProgram({ "soxi", "-s", path }, &info), 0);
        EXPECT_EQ(std::stol(info), frames);
        ASSERT_EQ(testing::RunProgram({ "soxi", "-r", path }, &info), 0);
        EXPECT_EQ(std::stol(info), 44100);
        ASSERT_EQ(testing::RunProgram({ "soxi", "-c", path }, &info), 0);
        EXPECT_EQ(std::stol(info), 2);

        std::string const raw = PathOf("new.s16");
        ASSERT_EQ(testing::RunProgram({ "sox", path, "-t", "s16", raw }), 0);
        std::vector<int16_t> const dumped = testing::ReadValues<int16_t>(raw);
        // Halved odd values lost their fraction when stored, so the expected peaks are taken from
        // the stored integers rather than from the noise.
        std::vector<float> const samples(dumped.begin(), dumped.end());
        ASSERT_EQ(int64_t(samples.size()), 2 * frames);
        for (size_t g = 0; g < size_t(frames / 128); ++g) {
            ASSERT_EQ(peaks[2 * g], ExpectedPeak(samples, 2, 0, g, 32767)) << g;
            ASSERT_EQ(peaks[2 * g + 1], ExpectedPeak(samples, 2, 1, g, 32767)) << g;
        }
        DeleteSample(nullptr, overview);
        EXPECT_TRUE(requesters.Shown().empty());
    }

    // A level-two peak covers 128 * 128 = 16384 samples. Sample 20000 falls in the second such
    // stretch and its -999 counts as 999; 40000 falls in the third. The first holds only 1.
    TEST_F(SampleStoreTest, LevelTwoIsThePeakOfLevelOnePeaks)
    {
        SampleInfo* track = MemoryTrack(16384 * 3, 16);
        SampleInfo* level1 = AddOverview(track);
        SampleInfo* level2 = AddOverview(level1);
        ASSERT_EQ(level2->length, 3);
        VPointer* out = CreateShortPointer(track, 0, kPointerWrite | kPointerOverview, __FILE__, __LINE__);
        for (int i = 0; i < 16384 * 3; ++i)
            WriteFloatSample(out, float(i == 20000 ? -999 : i == 40000 ? 321 : 1));
        FreeVPointer(out, __FILE__, __LINE__);
        ASSERT_EQ(BuildTrackOverviewLevel2(track, false), 1);
        EXPECT_EQ(Samples(level2), (std::vector<float> { 1.0f, 999.0f, 321.0f }));
        DeleteOneSample(nullptr, track);
    }

    // A wave project record holding `tracks`, which it deletes.
    struct PeakProject {
        explicit PeakProject(const std::vector<SampleInfo*>& tracks)
            : project(std::make_unique<ProjektInfo>())
        {
            project->kind = kProjektWave;
            NewList(&project->tracks, &project->trackCount);
            for (SampleInfo* track : tracks)
                AddTail(&project->tracks, &track->node, &project->trackCount);
        }
        // The list still exists here, since `project` is destroyed only after this body. RemHead
        // unlinks each track before it is deleted, so the list never points to a freed one.
        ~PeakProject()
        {
            while (ListNode* node = RemHead(&project->tracks, &project->trackCount))
                DeleteOneSample(nullptr, reinterpret_cast<SampleInfo*>(node));
        }
        // `t` counts from 0 and must be below the number of tracks, since the walk has no end
        // check.
        SampleInfo* Track(int t) const
        {
            ListNode* node = FirstNode(&project->tracks);
            for (int i = 0; i < t; ++i)
                node = NextNode(node);
            return reinterpret_cast<SampleInfo*>(node);
        }
        std::unique_ptr<ProjektInfo> project;
    };

    // Writes without overview mode, so filling one level leaves the levels above it as they are.
    void Fill(SampleInfo* track, float value)
    {
        VPointer* out = CreateShortPointer(track, 0, kPointerWrite, __FILE__, __LINE__);
        for (int64_t i = 0; i < track->length; ++i)
            WriteFloatSample(out, value);
        FreeVPointer(out, __FILE__, __LINE__);
    }

    struct PeakCase {
        const char* name;
        bool stereo;
    };
    // Test names show the case's name, not the bytes of the record.
    void PrintTo(const PeakCase& c, std::ostream* os) { *os << c.name; }

    class ProjektPeaks : public SampleStoreTest, public ::testing::WithParamInterface<PeakCase> {
    protected:
        // Memory tracks of `frames` frames, each with both overview levels.
        static std::vector<SampleInfo*> TracksWithOverviews(int count, int64_t frames, bool stereo)
        {
            std::vector<SampleInfo*> tracks;
            for (int t = 0; t < count; ++t) {
                tracks.push_back(MemoryTrack(frames, 16, stereo));
                // The second level hangs on the first, so it can be added only after this line.
                // With zeros in both, a peak found there later must come from a build.
                Fill(AddOverview(tracks.back()), 0.0f);
                Fill(AddOverview(tracks.back()->overview), 0.0f);
            }
            return tracks;
        }
    };

    TEST_P(ProjektPeaks, ShortRangeReachesBothLevelsOfEveryTrack)
    {
        testing::ProgressShell shell;
        int const channels = GetParam().stereo ? 2 : 1;
        int64_t const frames = 16384 * 3;
        PeakProject hand(TracksWithOverviews(2, frames, GetParam().stereo));
        // Samples written without overview mode: the overviews stay empty
        // until built. Track t holds 1 everywhere and -(1000 + t) at frame
        // 20000 of its last channel.
        for (int t = 0; t < 2; ++t) {
            VPointer* out = CreateShortPointer(hand.Track(t), 0, kPointerWrite, __FILE__, __LINE__);
            // The spike's index counts samples, not frames: 20000 in mono, 40001 in stereo.
            for (int64_t i = 0; i < frames * channels; ++i)
                WriteFloatSample(out, i == 20000 * channels + channels - 1 ? -float(1000 + t) : 1.0f);
            FreeVPointer(out, __FILE__, __LINE__);
        }

        // Ten frames around the spike: level 1 gets the peak of its whole
        // group (frame 20000 lies in group 156), level 2 that of level-1
        // group 1.
        ASSERT_EQ(BuildProjektPeaks(hand.project.get(), 19995, 10), 1);
        for (int t = 0; t < 2; ++t) {
            std::vector<float> const level1 = Samples(hand.Track(t)->overview);
            std::vector<float> const level2 = Samples(hand.Track(t)->overview->overview);
            // Group 156 covers frames 19968 to 20095 and so the whole range asked for. Group 155
            // stays 0 although its samples are 1, which shows that untouched groups were left
            // alone. Level-2 group 1 spans level-1 groups 128 to 255.
            EXPECT_EQ(level1[size_t(156 * channels + channels - 1)], float(1000 + t)) << t;
            EXPECT_EQ(level1[size_t(155 * channels)], 0.0f) << t;
            EXPECT_EQ(level2[size_t(1 * channels + channels - 1)], float(1000 + t)) << t;
            EXPECT_EQ(level2[0], 0.0f) << t;
        }
        // Checked before the second build, because the shell's record goes on growing: one start
        // per track so far, and last the repaint that EndProgress asks for.
        EXPECT_EQ(std::count(shell.calls.begin(), shell.calls.end(), "start 1894"), 2);
        EXPECT_EQ(shell.calls.back(), "repaint");
        EXPECT_EQ(Engine()->progressOn, 0);

        // The whole length: every peak of both levels.
        ASSERT_EQ(BuildProjektPeaks(hand.project.get(), 0, frames), 1);
        for (int t = 0; t < 2; ++t) {
            std::vector<float> const samples = Samples(hand.Track(t));
            std::vector<float> const level1 = Samples(hand.Track(t)->overview);
            std::vector<float> const level2 = Samples(hand.Track(t)->overview->overview);
            for (size_t g = 0; g < level1.size() / channels; ++g)
                for (int c = 0; c < channels; ++c)
                    ASSERT_EQ(level1[g * channels + c], ExpectedPeak(samples, channels, c, g, 32767)) << g;
            for (size_t g = 0; g < level2.size() / channels; ++g)
                for (int c = 0; c < channels; ++c)
                    ASSERT_EQ(level2[g * channels + c], ExpectedPeak(level1, channels, c, g, 32767)) << g;
        }
        EXPECT_EQ(BuildProjektPeaks(nullptr, 0, 10), 0);
        EXPECT_TRUE(requesters.Shown().empty());
    }

    // The case's name becomes part of the test's name, so it has to be unique and fit for an
    // identifier.
    INSTANTIATE_TEST_SUITE_P(Overview, ProjektPeaks,
        ::testing::Values(PeakCase { "Mono", false }, PeakCase { "Stereo", true }),
        [](const auto& info) { return std::string(info.param.name); });

    // Peak 200 of level 1 lies in the second group of 128, so level 2 must come out as 0 and 50 +
    // t. The test writes no samples, only level 1, and a different number per track would reveal a
    // mix-up.
    TEST_F(SampleStoreTest, ProjektOverviewsRebuildLevelTwoOfEveryTrack)
    {
        PeakProject hand(
            { MemoryTrack(16384 * 2, 16), MemoryTrack(16384 * 2, 16), MemoryTrack(16384 * 2, 16) });
        for (int t = 0; t < 3; ++t) {
            AddOverview(AddOverview(hand.Track(t)));
            Fill(hand.Track(t)->overview, 0.0f);
            VPointer* out
                = CreateShortPointer(hand.Track(t)->overview, 200, kPointerWrite, __FILE__, __LINE__);
            WriteFloatSample(out, float(50 + t));
            FreeVPointer(out, __FILE__, __LINE__);
        }
        ASSERT_EQ(BuildProjektOverviews(hand.project.get(), false), 1);
        for (int t = 0; t < 3; ++t)
            EXPECT_EQ(
                Samples(hand.Track(t)->overview->overview), (std::vector<float> { 0.0f, float(50 + t) }));
        EXPECT_EQ(BuildProjektOverviews(nullptr, false), 0);
    }

} // namespace
} // namespace vistrel
