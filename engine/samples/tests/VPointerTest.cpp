/*
 * Walks tracks through pointers, mostly one sample or one page at a time, and checks what is
 * stored, where the pointer stands and what it counts or reports. The usual path is to make a
 * track, write through one pointer, free it, read back through a second one and delete the track
 * last. Positions in the longer tracks are chosen around the 16-bit block of 16384 samples. The
 * progress tests compare a list of recorded shell calls, so the order and number of calls matter
 * as well as their values.
 */
#include "engine/samples/VPointer.h"

#include "engine/core/EngineState.h"
#include "engine/testing/ProgressShell.h"
#include "engine/testing/SampleStoreFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vistrel {
namespace {

    using testing::SampleStoreTest;

    // Opening exactly at the length gives null without a message, so callers must test for null
    // even when nothing was shown. One sample further also gives null, but with a report that
    // carries the file name passed by the caller.
    TEST_F(SampleStoreTest, PointerAtTheLengthIsNullAndBeyondItReports)
    {
        SampleInfo* track = MemoryTrack(100, 16);
        EXPECT_EQ(CreateShortPointer(track, 100, kPointerRead, __FILE__, __LINE__), nullptr);
        EXPECT_TRUE(requesters.Shown().empty());
        EXPECT_EQ(CreateShortPointer(track, 101, kPointerRead, "Caller.cpp", 77), nullptr);
        EXPECT_TRUE(Reported("AdressError in CreateVPointer"));
        EXPECT_TRUE(Reported("Caller.cpp"));
        // Neither refused pointer may stay counted on the track.
        EXPECT_EQ(track->pointerCount, 0);
        DeleteSample(nullptr, track);
    }

    // A typed pointer needs exactly its own width: on a 16-bit track both the narrower and the
    // wider type give null and a message. The matching type still opens after these refusals.
    TEST_F(SampleStoreTest, TypedPointersRefuseOtherWidths)
    {
        SampleInfo* track = MemoryTrack(100, 16);
        EXPECT_EQ(CreateBytePointer(track, 0, kPointerRead, __FILE__, __LINE__), nullptr);
        EXPECT_TRUE(Reported("Cannot allocate BytePointer for other sample"));
        EXPECT_EQ(CreateFloatPointer(track, 0, kPointerRead, __FILE__, __LINE__), nullptr);
        EXPECT_TRUE(Reported("Cannot allocate FloatPointer for other sample"));
        VPointer* p = CreateShortPointer(track, 0, kPointerRead, __FILE__, __LINE__);
        EXPECT_NE(p, nullptr);
        FreeVPointer(p, __FILE__, __LINE__);
        DeleteSample(nullptr, track);
    }

    TEST_F(SampleStoreTest, ReadingPastTheEndRepeatsTheLastSampleAndCountsOverruns)
    {
        SampleInfo* track = MemoryTrack(20000, 16); // two blocks
        VPointer* out = CreateShortPointer(track, 0, kPointerWrite, __FILE__, __LINE__);
        for (int i = 0; i < 20000; ++i)
            WriteFloatSample(out, float(i % 1000));
        // The last write steps onto the end once.
        EXPECT_EQ(out->errorCount, 1);
        FreeVPointer(out, __FILE__, __LINE__);

        // Ten reads return 990 to 999, and the tenth steps onto the end, which makes the count 1.
        // Nine more repeat 999 and bring it to 10, still without a message.
        VPointer* in = CreateShortPointer(track, 19990, kPointerRead, __FILE__, __LINE__);
        for (int i = 19990; i < 20000; ++i)
            EXPECT_EQ(ReadFloatSample(in), float(i % 1000));
        EXPECT_EQ(in->errorCount, 1);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(ReadFloatSample(in), 999.0f);
        EXPECT_EQ(in->errorCount, 10);
        FreeVPointer(in, __FILE__, __LINE__);
        EXPECT_TRUE(requesters.Shown().empty());

        in = CreateShortPointer(track, 19999, kPointerRead, "Reader.cpp", 12);
        // The first read is still valid but already steps onto the end, so 201 reads count 201
        // overruns. That many are reported, while the ten above were not.
        for (int i = 0; i < 201; ++i)
            ReadFloatSample(in);
        EXPECT_EQ(in->errorCount, 201);
        FreeVPointer(in, "Reader.cpp", 12);
        EXPECT_TRUE(Reported("ReadErrors in NextPage"));
        EXPECT_TRUE(Reported("Reader.cpp"));
        DeleteSample(nullptr, track);
    }

    // Sample 16384 is the first of the second block, so stepping back lands on 16383. The first
    // block has no page before it: the call returns 0 and adds to errorCount, as an overrun at the
    // end does.
    TEST_F(SampleStoreTest, PrevPageStandsOnThePreviousBlocksLastSample)
    {
        SampleInfo* track = MemoryTrack(40000, 16);
        VPointer* p = CreateShortPointer(track, 16384, kPointerRead, __FILE__, __LINE__);
        EXPECT_EQ(PrevPage(p), 1);
        EXPECT_EQ(PointerPosition(p), 16383);
        EXPECT_EQ(PrevPage(p), 0);
        EXPECT_EQ(p->errorCount, 1);
        // A failed PrevPage does not hinder later moves. The last sample, 39999, is accepted, and
        // 40001, beyond the length, returns 0.
        EXPECT_EQ(MovePointer(p, 39999), 1);
        EXPECT_EQ(PointerPosition(p), 39999);
        EXPECT_EQ(MovePointer(p, 40001), 0);
        FreeVPointer(p, __FILE__, __LINE__);
        DeleteSample(nullptr, track);
    }

    // One value to write and what reading it back must give. The rounded flag selects
    // WriteFloatSampleRounded in place of WriteFloatSample.
    struct WriteCase {
        const char* name;
        int32_t bits;
        bool rounded;
        float value;
        float stored;
    };
    // Test names show the case's name, not the bytes of the record.
    void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }
    // The value -3.9 separates the two ways of writing: cut it gives -3, rounded -4. The stored
    // values are exact in a float, so the test can compare them for equality.
    const WriteCase kWriteCases[] = {
        { "ByteClipsHigh", 8, false, 200.7f, 127.0f },
        { "ByteClipsLow", 8, false, -300.0f, -128.0f },
        { "ByteCutsTowardZero", 8, false, -3.9f, -3.0f },
        { "ShortCutsTowardZero", 16, false, -3.9f, -3.0f },
        { "ShortRounded", 16, true, -3.9f, -4.0f },
        { "ShortRoundedClips", 16, true, 40000.4f, 32767.0f },
        { "ShortClipsLow", 16, false, -40000.0f, -32768.0f },
        { "FloatAsIs", 32, false, 1.75f, 1.75f },
    };
    class PointerWrite : public SampleStoreTest, public ::testing::WithParamInterface<WriteCase> { };

    TEST_P(PointerWrite, StoresTheValueAsTheTrackWidthAllows)
    {
        const WriteCase& c = GetParam();
        SampleInfo* track = MemoryTrack(4, c.bits);
        // The width changes with the case, so the general CreateSamplePointer is used; a typed
        // pointer would refuse the other widths.
        VPointer* out = CreateSamplePointer(track, 0, kPointerWrite, __FILE__, __LINE__);
        (c.rounded ? WriteFloatSampleRounded : WriteFloatSample)(out, c.value);
        FreeVPointer(out, __FILE__, __LINE__);
        VPointer* in = CreateSamplePointer(track, 0, kPointerRead, __FILE__, __LINE__);
        EXPECT_EQ(ReadFloatSample(in), c.stored);
        FreeVPointer(in, __FILE__, __LINE__);
        DeleteSample(nullptr, track);
    }
    INSTANTIATE_TEST_SUITE_P(VPointer, PointerWrite, ::testing::ValuesIn(kWriteCases),
        [](const auto& info) { return std::string(info.param.name); });

    TEST_F(SampleStoreTest, FileTrackLongerThanTheCacheKeepsEverySampleWritten)
    {
        // Twenty blocks through at most eight pages: every page is written
        // back and read again on the way. The file is checked directly.
        std::string const path = PathOf("long.S0");
        // This makes 327580 samples, so the last block is 100 short of full.
        int64_t const samples = 20 * 16384 - 100;
        SampleInfo* track = CreateSample(nullptr, samples, 16, kSampleInFile | kSampleMono, path, false);
        ASSERT_NE(track, nullptr);
        VPointer* out = CreateShortPointer(track, 0, kPointerWrite, __FILE__, __LINE__);
        // The product wraps at 16 bits: i = 4681 gives 32767, i = 4682 gives -32762. Neighbouring
        // blocks start with different values, 0 and then -16384, so a page written to its
        // neighbour's place shows up.
        for (int64_t i = 0; i < samples; ++i)
            WriteFloatSample(out, float(int16_t(i * 7)));
        FreeVPointer(out, __FILE__, __LINE__);
        EXPECT_LE(Engine()->pageCount, 8);

        VPointer* in = CreateShortPointer(track, 0, kPointerRead, __FILE__, __LINE__);
        for (int64_t i = 0; i < samples; ++i)
            ASSERT_EQ(ReadFloatSample(in), float(int16_t(i * 7))) << i;
        FreeVPointer(in, __FILE__, __LINE__);
        DeleteSample(nullptr, track);

        // The file is read after the pointers and the track are gone, so the comparison does not
        // go through the page cache. The count must match exactly: the short last block may not be
        // filled up.
        std::vector<int16_t> const file = testing::ReadValues<int16_t>(path);
        ASSERT_EQ(int64_t(file.size()), samples);
        for (int64_t i = 0; i < samples; ++i)
            ASSERT_EQ(file[size_t(i)], int16_t(i * 7)) << i;
        EXPECT_TRUE(requesters.Shown().empty());
    }

    TEST_F(SampleStoreTest, BoundProgressFollowsTheBlocksAndEndsWithItsPointer)
    {
        testing::ProgressShell shell;
        SampleInfo* track = MemoryTrack(40000, 16);
        VPointer* bound = CreateShortPointer(track, 0, kPointerRead, __FILE__, __LINE__);
        VPointer* plain = CreateShortPointer(track, 0, kPointerRead, __FILE__, __LINE__);
        // With 40000 samples the pointer enters new blocks at 16384 and 32768, which gives two
        // draws. The block it already stands in at the start is not drawn.
        StartPointerProgress(bound, 0, 40000, kTextCalculatingDisplayData, 0, 0);
        EXPECT_EQ(Engine()->progressOn, 1);
        // Both walk every block and run past the end; only the bound one
        // draws, once per block it enters.
        for (int i = 0; i < 40010; ++i) {
            ReadFloatSample(bound);
            ReadFloatSample(plain);
        }
        // The unbound pointer is freed first, and the list compared next holds no repaint: freeing
        // it must not end a progress bound to another pointer.
        FreeVPointer(plain, __FILE__, __LINE__);
        EXPECT_EQ(shell.calls,
            (std::vector<std::string> { "start 1894", "draw 16384 of 0..40000", "draw 32768 of 0..40000" }));
        FreeVPointer(bound, __FILE__, __LINE__);
        EXPECT_EQ(shell.calls.back(), "repaint");
        EXPECT_EQ(Engine()->progressOn, 0);
        DeleteSample(nullptr, track);
    }

    TEST_F(SampleStoreTest, EngineProgressMarksOnlyWhileItRuns)
    {
        testing::ProgressShell shell;
        // Marks before StartProgress and after EndProgress leave no trace: 5 and 160 are missing
        // from the list, and only 150 is there.
        ShowProgress(5);
        StartProgress(100, 200, 1893, 0, 0);
        EXPECT_EQ(Engine()->progressStart, 100);
        EXPECT_EQ(Engine()->progressEnd, 200);
        ShowProgress(150);
        EndProgress();
        ShowProgress(160);
        EXPECT_EQ(shell.calls, (std::vector<std::string> { "start 1893", "mark 150", "repaint" }));

        SampleInfo* track = MemoryTrack(40000, 16);
        VPointer* p = CreateShortPointer(track, 20000, kPointerRead, __FILE__, __LINE__);
        // The second number is a length here, not an end as in StartProgress: 20000 + 15000 gives
        // 35000.
        StartDistortionProgress(p, 20000, 15000, 0, 0);
        EXPECT_EQ(p->progressStart, 20000);
        EXPECT_EQ(p->progressEnd, 35000);
        EXPECT_EQ(shell.calls.back(), "start 1904");
        FreeVPointer(p, __FILE__, __LINE__);
        DeleteSample(nullptr, track);
    }

} // namespace
} // namespace vistrel
