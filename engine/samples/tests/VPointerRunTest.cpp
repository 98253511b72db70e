// Run access of sample pointers: many samples per call, checked against the
// per-sample accessors on memory and file tracks of every width.

#include "engine/samples/VPointer.h"

#include "engine/core/EngineState.h"
#include "engine/testing/SampleStoreFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    using testing::SampleStoreTest;

    // One track layout on which the run tests are repeated. The name only becomes the last part of
    // the test's name, while bits and inFile decide what NewTrack builds.
    struct RunCase {
        const char* name;
        int32_t bits;
        bool inFile;
    };
    // Three widths times two kinds of storage. The cases share one set of expected values, so the
    // pattern must fit the narrowest width, 8 bits.
    const RunCase kRunCases[] = {
        { "Bytes", 8, false },
        { "Shorts", 16, false },
        { "Floats", 32, false },
        { "BytesInFile", 8, true },
        { "ShortsInFile", 16, true },
        { "FloatsInFile", 32, true },
    };

    // Longer than the eight pages the cache keeps, so that file tracks page
    // out and in again during the runs.
    constexpr int64_t kLength = 300000;

    class RunAccess : public SampleStoreTest, public ::testing::WithParamInterface<RunCase> {
    protected:
        // Makes a mono track of kLength samples for the current case; memory and file tracks
        // differ in one flag and in the path. The caller owns the track and ends with
        // DeleteSample, after freeing its pointers.
        SampleInfo* NewTrack()
        {
            const RunCase& c = GetParam();
            int32_t const flags = (c.inFile ? kSampleInFile : kSampleInMemory) | kSampleMono;
            return CreateSample(nullptr, kLength, c.bits, flags, c.inFile ? PathOf("run.S0") : "", false);
        }

        // A value every width holds exactly, different for neighbours.
        static float Pattern(int64_t i) { return float(int(i * 37 % 251) - 125); }
    };

    TEST_P(RunAccess, RunsGiveWhatPerSampleCallsGiveAcrossBlocks)
    {
        SampleInfo* track = NewTrack();
        ASSERT_NE(track, nullptr);
        // Written in runs of odd sizes that straddle block ends.
        std::vector<float> values(kLength);
        // Pattern stays within -125 to 125: i = 0 gives -125, i = 1 gives 37 - 125 = -88. As 251
        // is prime, values repeat only after 251 samples, so a run that lands a few samples off is
        // noticed.
        for (int64_t i = 0; i < kLength; ++i)
            values[size_t(i)] = Pattern(i);
        VPointer* out = CreateSamplePointer(track, 0, kPointerWrite, __FILE__, __LINE__);
        for (int64_t at = 0; at < kLength;) {
            // 300000 samples make 24 runs of 12345 and a last one of 3720.
            int64_t const n = std::min<int64_t>(kLength - at, 12345);
            ASSERT_EQ(WriteFloatSamples(out, values.data() + at, n), n);
            at += n;
            // The position is not compared after the last run, because a pointer that reaches the
            // end stays on the last sample, 299999, and not on 300000.
            if (at < kLength) {
                EXPECT_EQ(PointerPosition(out), at);
            }
        }
        FreeVPointer(out, __FILE__, __LINE__);

        // Per-sample reads see what the runs wrote.
        VPointer* in = CreateSamplePointer(track, 0, kPointerRead, __FILE__, __LINE__);
        for (int64_t i = 0; i < kLength; ++i)
            ASSERT_EQ(ReadFloatSample(in), values[size_t(i)]) << i;
        FreeVPointer(in, __FILE__, __LINE__);

        // A run from inside a block over several block ends, as floats and as
        // 16-bit integers, ends where per-sample reads end.
        int64_t const start = 1001;
        // The run covers samples 1001 to 101003. In a 16-bit track, with 16384 samples to a block,
        // it crosses six block ends, the last at 98304.
        int64_t const count = 100003;
        std::vector<float> floats(count);
        std::vector<int16_t> shorts(count);
        // Two pointers on one track keep separate positions, so the float run does not move the
        // place where the short run starts.
        VPointer* a = CreateSamplePointer(track, start, kPointerRead, __FILE__, __LINE__);
        VPointer* b = CreateSamplePointer(track, start, kPointerRead, __FILE__, __LINE__);
        ASSERT_EQ(ReadFloatSamples(a, floats.data(), count), count);
        ASSERT_EQ(ReadShortSamples(b, shorts.data(), count), count);
        for (int64_t i = 0; i < count; ++i) {
            ASSERT_EQ(floats[size_t(i)], values[size_t(start + i)]) << i;
            ASSERT_EQ(shorts[size_t(i)], int16_t(values[size_t(start + i)])) << i;
        }
        EXPECT_EQ(PointerPosition(a), start + count);
        EXPECT_EQ(PointerPosition(b), start + count);
        // The position could be right while the page behind it is not, so a single read checks
        // that the pointer really goes on with sample 101004.
        EXPECT_EQ(ReadFloatSample(a), values[size_t(start + count)]);
        FreeVPointer(a, __FILE__, __LINE__);
        FreeVPointer(b, __FILE__, __LINE__);

        // 16-bit runs written back read the same.
        std::vector<int16_t> back(count);
        // The changed sign makes the new values differ from the old ones wherever they are not 0.
        // Negating -125 to 125 stays in the 8-bit range, so nothing is clipped in the byte cases.
        for (int64_t i = 0; i < count; ++i)
            back[size_t(i)] = int16_t(-shorts[size_t(i)]);
        out = CreateSamplePointer(track, start, kPointerWrite, __FILE__, __LINE__);
        ASSERT_EQ(WriteShortSamples(out, back.data(), count), count);
        FreeVPointer(out, __FILE__, __LINE__);
        in = CreateSamplePointer(track, start - 1, kPointerRead, __FILE__, __LINE__);
        // Reading starts one sample early. Samples 1000 and 101004 must still hold the first
        // pattern, which shows that the run wrote neither before nor after its range.
        EXPECT_EQ(ReadFloatSample(in), values[size_t(start - 1)]);
        for (int64_t i = 0; i < count; ++i)
            ASSERT_EQ(ReadFloatSample(in), float(back[size_t(i)])) << i;
        EXPECT_EQ(ReadFloatSample(in), values[size_t(start + count)]);
        FreeVPointer(in, __FILE__, __LINE__);
        EXPECT_TRUE(requesters.Shown().empty());
        DeleteSample(nullptr, track);
    }

    // One pointer reads the tail as a run, another sample by sample. Both must end with the same
    // position and errorCount, so callers can mix the two ways of reading near the end.
    TEST_P(RunAccess, RunStopsAtTheTrackEndLikePerSampleCalls)
    {
        SampleInfo* track = NewTrack();
        ASSERT_NE(track, nullptr);
        VPointer* out = CreateSamplePointer(track, kLength - 10, kPointerWrite, __FILE__, __LINE__);
        std::vector<float> tail(10);
        for (int i = 0; i < 10; ++i)
            tail[size_t(i)] = float(i + 1);
        EXPECT_EQ(WriteFloatSamples(out, tail.data(), 10), 10);
        EXPECT_EQ(out->errorCount, 1); // the last write steps onto the end once
        FreeVPointer(out, __FILE__, __LINE__);

        VPointer* run = CreateSamplePointer(track, kLength - 10, kPointerRead, __FILE__, __LINE__);
        VPointer* single = CreateSamplePointer(track, kLength - 10, kPointerRead, __FILE__, __LINE__);
        // The fill value -7 is none of the tail's values 1 to 10, so an element the run did not
        // touch can be told from a sample. With 10 samples left, a request for 25 returns 10.
        std::vector<float> got(25, -7.0f);
        EXPECT_EQ(ReadFloatSamples(run, got.data(), 25), 10);
        // Ten single reads and not 25: single reads past the end go on counting overruns, while a
        // run stops after the last sample and counts one.
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(got[size_t(i)], tail[size_t(i)]);
            ReadFloatSample(single);
        }
        EXPECT_EQ(got[10], -7.0f); // left as it was
        EXPECT_EQ(run->errorCount, single->errorCount);
        EXPECT_EQ(PointerPosition(run), PointerPosition(single));
        EXPECT_EQ(PointerPosition(run), kLength - 1);
        FreeVPointer(run, __FILE__, __LINE__);
        FreeVPointer(single, __FILE__, __LINE__);
        EXPECT_TRUE(requesters.Shown().empty());
        DeleteSample(nullptr, track);
    }
    INSTANTIATE_TEST_SUITE_P(VPointer, RunAccess, ::testing::ValuesIn(kRunCases),
        [](const auto& info) { return std::string(info.param.name); });

    // For 200.7, -300 and -3.9 the expected bytes are those kWriteCases lists for single writes:
    // clipped at the limits, otherwise cut toward zero. NaN must give 0; C++ leaves its conversion
    // to an integer undefined, so it has to be dealt with before any cast.
    TEST_F(SampleStoreTest, RunsClipAsThePerSampleWritesDo)
    {
        float const nan = std::numeric_limits<float>::quiet_NaN();
        SampleInfo* bytes = MemoryTrack(6, 8);
        VPointer* p = CreateBytePointer(bytes, 0, kPointerWrite, __FILE__, __LINE__);
        float const high[] = { 200.7f, -300.0f, -3.9f, nan };
        ASSERT_EQ(WriteFloatSamples(p, high, 4), 4);
        // This run goes on at sample 4, where the float run ended, and fills the track. 300 and
        // -300 clip to 127 and -128.
        int16_t const wide[] = { 300, -300 };
        ASSERT_EQ(WriteShortSamples(p, wide, 2), 2);
        FreeVPointer(p, __FILE__, __LINE__);
        p = CreateBytePointer(bytes, 0, kPointerRead, __FILE__, __LINE__);
        int16_t got[6] = {};
        ASSERT_EQ(ReadShortSamples(p, got, 6), 6);
        EXPECT_EQ(std::vector<int16_t>(got, got + 6), (std::vector<int16_t> { 127, -128, -3, 0, 127, -128 }));
        FreeVPointer(p, __FILE__, __LINE__);
        DeleteSample(nullptr, bytes);

        SampleInfo* floats = MemoryTrack(4, 32);
        p = CreateFloatPointer(floats, 0, kPointerWrite, __FILE__, __LINE__);
        // The limits seen here are those of the 16-bit buffer the samples are read into: 40000
        // comes back as 32767, and -3.9 as -3.
        float const stored[] = { 40000.0f, -40000.0f, -3.9f, nan };
        ASSERT_EQ(WriteFloatSamples(p, stored, 4), 4);
        FreeVPointer(p, __FILE__, __LINE__);
        p = CreateFloatPointer(floats, 0, kPointerRead, __FILE__, __LINE__);
        ASSERT_EQ(ReadShortSamples(p, got, 4), 4);
        EXPECT_EQ(std::vector<int16_t>(got, got + 4), (std::vector<int16_t> { 32767, -32768, -3, 0 }));
        FreeVPointer(p, __FILE__, __LINE__);
        DeleteSample(nullptr, floats);

        SampleInfo* shorts = MemoryTrack(3, 16);
        p = CreateShortPointer(shorts, 0, kPointerWrite, __FILE__, __LINE__);
        // A 16-bit track written from floats clips 40000.4 to 32767 and cuts -3.9 to -3, where
        // WriteFloatSampleRounded would store -4.
        float const cut[] = { 40000.4f, -3.9f, nan };
        ASSERT_EQ(WriteFloatSamples(p, cut, 3), 3);
        FreeVPointer(p, __FILE__, __LINE__);
        p = CreateShortPointer(shorts, 0, kPointerRead, __FILE__, __LINE__);
        ASSERT_EQ(ReadShortSamples(p, got, 3), 3);
        EXPECT_EQ(std::vector<int16_t>(got, got + 3), (std::vector<int16_t> { 32767, -3, 0 }));
        FreeVPointer(p, __FILE__, __LINE__);
        DeleteSample(nullptr, shorts);
    }

    // A null pointer is a permitted argument for float runs in both directions and gives a count
    // of 0.
    TEST_F(SampleStoreTest, RunsOnNothingTransferNothing)
    {
        float buffer[4] = {};
        EXPECT_EQ(ReadFloatSamples(nullptr, buffer, 4), 0);
        EXPECT_EQ(WriteFloatSamples(nullptr, buffer, 4), 0);
        SampleInfo* track = MemoryTrack(10, 16);
        VPointer* p = CreateShortPointer(track, 5, kPointerRead, __FILE__, __LINE__);
        // A count of zero or less returns 0 and leaves the position at 5, so a caller may pass a
        // computed remainder that has dropped below zero.
        EXPECT_EQ(ReadFloatSamples(p, buffer, 0), 0);
        EXPECT_EQ(ReadFloatSamples(p, buffer, -3), 0);
        EXPECT_EQ(PointerPosition(p), 5);
        FreeVPointer(p, __FILE__, __LINE__);
        DeleteSample(nullptr, track);
    }

    TEST_F(SampleStoreTest, MoveToANegativePositionIsRefusedAndThePointerStays)
    {
        SampleInfo* track = MemoryTrack(40000, 16);
        VPointer* p = CreateShortPointer(track, 20000, kPointerWrite, __FILE__, __LINE__);
        // Sample 20000 lies in the second block, 3616 samples in. A refused move returns 0 and
        // must keep this place, since writing simply goes on from there.
        EXPECT_EQ(MovePointer(p, -5), 0);
        EXPECT_EQ(PointerPosition(p), 20000);
        // The next write lands where the pointer stood, inside the track.
        WriteFloatSample(p, 9.0f);
        FreeVPointer(p, __FILE__, __LINE__);
        // A new pointer reads the sample, so the check rests on the track's data and not on the
        // state of the pointer that wrote it.
        p = CreateShortPointer(track, 20000, kPointerRead, __FILE__, __LINE__);
        EXPECT_EQ(ReadFloatSample(p), 9.0f);
        FreeVPointer(p, __FILE__, __LINE__);
        DeleteSample(nullptr, track);
    }

} // namespace
} // namespace vistrel
