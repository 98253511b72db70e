/*
 * Checks the overview: one peak per channel for each full group of 128 frames, where a peak is the
 * larger of the maximum and the negated minimum. The tests fill a track through a write pointer,
 * let the peaks arise either from that pointer or from an explicit build call, then read the
 * overview back as if it were an ordinary track. ExpectedPeak recomputes the peaks independently
 * from the samples as they were stored. Write pointers are freed before the peaks are read,
 * because freeing is what brings the last block's peaks into the overview.
 */
#include "engine/Overview.h"

#include "engine/VPointer.h"
#include "engine/tests/SampleStoreFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    using testing::SampleStoreTest;

    // Reads the whole track from position 0, relying on each read moving the pointer on by one
    // sample. The length counts samples, not frames, so a stereo track comes back interleaved:
    // left at even indexes, right at odd ones.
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
        // Both extremes start at 0, so a group with only negative samples has high 0 and its peak
        // comes from the low side alone.
        float high = 0, low = 0;
        for (size_t f = group * 128; f < std::min(samples.size() / channels, (group + 1) * 128); ++f) {
            high = std::max(high, samples[f * channels + channel]);
            low = std::min(low, samples[f * channels + channel]);
        }
        // Each side is capped before the two are compared. A low of -32768 negates to 32768, which
        // does not fit a 16-bit sample, and so becomes 32767.
        return std::max(std::min(high, cap), std::min(-low, cap));
    }

    TEST_F(SampleStoreTest, MonoShortOverviewCapsTheNegatedMinimum)
    {
        SampleInfo* track = MemoryTrack(1024, 16);
        SampleInfo* overview = AddOverview(track);
        // 1024 frames / 128 = 8 groups, with one channel.
        ASSERT_EQ(overview->length, 8);
        VPointer* out = CreateShortPointer(track, 0, kPointerWrite | kPointerOverview, __FILE__, __LINE__);
        // The first group climbs from -32768 to -32768 + 127 * 258 = -2, so it never turns
        // positive and its peak must come from the negated, capped minimum. The other groups hold
        // a constant 5.
        for (int i = 0; i < 1024; ++i)
            WriteFloatSample(out, i < 128 ? -32768.0f + float(i) * 258.0f : 5.0f);
        // The 1024 samples do not fill one 16384-sample block, so no block is crossed while
        // writing and the peaks are due at this call.
        FreeVPointer(out, __FILE__, __LINE__);
        std::vector<float> const peaks = Samples(overview);
        EXPECT_EQ(peaks[0], 32767.0f);
        EXPECT_EQ(peaks[1], 5.0f);
        DeleteOneSample(nullptr, track);
    }

    TEST_F(SampleStoreTest, StereoOverviewHasOnePeakPerChannelAndGroup)
    {
        SampleInfo* track = MemoryTrack(1000, 16, true);
        SampleInfo* overview = AddOverview(track);
        // 1000 / 128 gives 7 full groups, times 2 channels. The last 104 frames make no full group
        // and get no peak.
        ASSERT_EQ(overview->length, 14);
        VPointer* out = CreateShortPointer(track, 0, kPointerWrite, __FILE__, __LINE__);
        for (int f = 0; f < 1000; ++f) {
            WriteFloatSample(out, -float(f % 300) - 1.0f); // left: only negative values
            WriteFloatSample(out, float(f % 200));
        }
        FreeVPointer(out, __FILE__, __LINE__);
        // The write pointer was made without kPointerOverview, so the peaks have to be built here
        // before the overview is compared.
        ASSERT_EQ(BuildSamplePeaks(track, 0, track->length, false), 1);
        std::vector<float> const samples = Samples(track);
        std::vector<float> const peaks = Samples(overview);
        for (size_t g = 0; g < 7; ++g) {
            EXPECT_EQ(peaks[2 * g], ExpectedPeak(samples, 2, 0, g, 32767)) << g;
            EXPECT_EQ(peaks[2 * g + 1], ExpectedPeak(samples, 2, 1, g, 32767)) << g;
        }
        // A fixed number beside the computed ones: the left channel of group 0 runs from -1 down
        // to -128.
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
        VPointer* mark = CreateShortPointer(overview, 0, kPointerWrite, __FILE__, __LINE__);
        // Fills the overview with a value that none of the track's peaks can take (they are 0 or
        // 1000 to 1127), so a 77 found later proves that the entry has not been written.
        for (int64_t i = 0; i < overview->length; ++i)
            WriteFloatSample(mark, 77.0f);
        FreeVPointer(mark, __FILE__, __LINE__);
        VPointer* out = CreateShortPointer(track, 0, kPointerWrite | kPointerOverview, __FILE__, __LINE__);
        // One nonzero sample per group, the fourth, holds 1000 plus the group number. Each peak
        // thus identifies its group, and a shifted or skipped group would show.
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
        // The second block covers groups 128 to 255. Both of its ends are checked, and then group
        // 256, the first of the third block, which must still hold the marker.
        EXPECT_EQ(peaks[128], 0.0f);
        EXPECT_EQ(peaks[255], 0.0f);
        EXPECT_EQ(peaks[256], 77.0f);
        DeleteOneSample(nullptr, track);
    }

    TEST_F(SampleStoreTest, NewWaveTrackWrittenThroughPointerMatchesSox)
    {
        std::string const path = PathOf("new.wav");
        int64_t const frames = 70000;
        SampleInfo* track = CreateSample(
            nullptr, frames, 16, kSampleInFile | kSampleWaveHeader | kSampleStereo, path, false);
        ASSERT_NE(track, nullptr);
        track->sampleRate = 44100;
        SampleInfo* overview = AddOverview(track);
        // 70000 / 128 = 546 full groups, so 1092 peaks; the last 112 frames have none.
        ASSERT_EQ(overview->length, frames / 128 * 2);
        VPointer* out = CreateShortPointer(track, 0, kPointerWrite | kPointerOverview, __FILE__, __LINE__);
        uint32_t noise = 12345;
        // Repeatable noise: the unsigned product wraps by definition, and the shift leaves 24
        // bits, so the remainder is 0 to 65535 and the sample -32768 to 32767. Odd indexes, the
        // right channel, are halved so that the two channels have different peaks.
        for (int64_t i = 0; i < track->length; ++i) {
            noise = noise * 1103515245u + 12345u;
            WriteFloatSample(out, float(int32_t(noise >> 8) % 65536 - 32768) * (i % 2 ? 0.5f : 1.0f));
        }
        FreeVPointer(out, __FILE__, __LINE__);
        std::vector<float> const peaks = Samples(overview);
        // The peaks are already copied and the track is deleted before the outside programs read
        // its file.
        DeleteSample(nullptr, track);

        std::string info;
        ASSERT_EQ(testing::RunProgram({ "soxi", "-s", path }, &info), 0);
        EXPECT_EQ(std::stol(info), frames);
        ASSERT_EQ(testing::RunProgram({ "soxi", "-r", path }, &info), 0);
        EXPECT_EQ(std::stol(info), 44100);
        ASSERT_EQ(testing::RunProgram({ "soxi", "-c", path }, &info), 0);
        EXPECT_EQ(std::stol(info), 2);

        // Raw 16-bit output has no header, so the dump is just the interleaved samples. The
        // expected peaks come from these stored values, not from the generated floats, since the
        // halved right channel contains fractions that a 16-bit file cannot hold.
        std::string const raw = PathOf("new.s16");
        ASSERT_EQ(testing::RunProgram({ "sox", path, "-t", "s16", raw }), 0);
        std::vector<int16_t> const dumped = testing::ReadValues<int16_t>(raw);
        std::vector<float> const samples(dumped.begin(), dumped.end());
        ASSERT_EQ(int64_t(samples.size()), 2 * frames);
        for (size_t g = 0; g < size_t(frames / 128); ++g) {
            ASSERT_EQ(peaks[2 * g], ExpectedPeak(samples, 2, 0, g, 32767)) << g;
            ASSERT_EQ(peaks[2 * g + 1], ExpectedPeak(samples, 2, 1, g, 32767)) << g;
        }
        DeleteSample(nullptr, overview);
        EXPECT_TRUE(requesters.Shown().empty());
    }

    TEST_F(SampleStoreTest, LevelTwoIsThePeakOfLevelOnePeaks)
    {
        SampleInfo* track = MemoryTrack(16384 * 3, 16);
        SampleInfo* level1 = AddOverview(track);
        SampleInfo* level2 = AddOverview(level1);
        // 49152 samples give 384 first-level peaks, and those give 384 / 128 = 3 second-level
        // ones, each covering 16384 samples.
        ASSERT_EQ(level2->length, 3);
        VPointer* out = CreateShortPointer(track, 0, kPointerWrite | kPointerOverview, __FILE__, __LINE__);
        // Sample 20000 falls in the second span of 16384 and sample 40000 in the third. The
        // negative one must arrive as 999, since the first level already stores it without its
        // sign.
        for (int i = 0; i < 16384 * 3; ++i)
            WriteFloatSample(out, float(i == 20000 ? -999 : i == 40000 ? 321 : 1));
        FreeVPointer(out, __FILE__, __LINE__);
        ASSERT_EQ(BuildTrackOverviewLevel2(track, false), 1);
        EXPECT_EQ(Samples(level2), (std::vector<float> { 1.0f, 999.0f, 321.0f }));
        DeleteOneSample(nullptr, track);
    }

} // namespace
} // namespace vistrel
