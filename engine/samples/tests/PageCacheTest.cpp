/*
 * Checks the cache that keeps track data in 32768-byte pages: loading, conversion between file and
 * memory form, reuse, write-back and release. A typical test makes a file, opens a track on it
 * with CreateSample and touches samples through a VPointer, which brings a page in and holds it in
 * use until FreeVPointer. It then writes pages back and compares file bytes or page records. The
 * engine's page list, count, limit and clock are state shared by these calls, so the helpers read
 * them straight from Engine(). Pointers are freed before their track is deleted, because deletion
 * also gives up the track's pages.
 */
#include "engine/samples/PageCache.h"

#include "engine/samples/BlockEntry.h"
#include "engine/core/EngineState.h"
#include "engine/core/FileIO.h"
#include "engine/samples/PageEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/VPointer.h"
#include "engine/testing/SampleStoreFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    using testing::SampleStoreTest;

    // Carries no channel flag: callers add kSampleMono or kSampleStereo.
    constexpr int32_t kExistingWave = kSampleInFile | kSampleOpenExisting | kSampleWaveHeader;

    // Returns the pages in list order, which the reuse test depends on for ties. The cast from
    // node to page holds only while the node is the first member of PageEntry. The result is a
    // snapshot, so pages allocated later are missing from it.
    std::vector<PageEntry*> Pages()
    {
        std::vector<PageEntry*> pages;
        for (ListNode* node = FirstNode(&Engine()->pages); node; node = NextNode(node))
            pages.push_back(reinterpret_cast<PageEntry*>(node));
        return pages;
    }

    // The loop ends only because AllocPageEntry raises pageCount. A failed ASSERT leaves just this
    // helper, not the calling test, so a caller has to check the page count itself.
    void FillToLimit()
    {
        while (Engine()->pageCount < Engine()->pageLimit)
            ASSERT_NE(AllocPageEntry(false), nullptr);
    }

    // Reads the whole track through one pointer that moves on with each read. Values keep the
    // track's own scale: 8-bit samples come back as -128 to 127, 16-bit ones as whole numbers,
    // 24-bit ones as fractions of full scale. The pointer is freed before returning, so no page
    // stays in use on its account.
    std::vector<float> ReadAll(SampleInfo* track)
    {
        std::vector<float> values;
        VPointer* in = CreateSamplePointer(track, 0, kPointerRead, __FILE__, __LINE__);
        for (int64_t i = 0; i < track->length; ++i)
            values.push_back(ReadFloatSample(in));
        FreeVPointer(in, __FILE__, __LINE__);
        return values;
    }

    // Uses sox as an independent decoder: the same WAVE is read once by sox into 32-bit floats and
    // once through the cache. 0.3 seconds at 48000 Hz, sox's rate when none is given, makes the
    // 14400 values.
    TEST_F(SampleStoreTest, Sox24BitWaveReadsAsSoxFloats)
    {
        std::string const wav = PathOf("t24.wav");
        std::string const dump = PathOf("t24.f32");
        ASSERT_EQ(
            testing::RunProgram({ "sox", "-n", "-b", "24", "-c", "1", wav, "synth", "0.3", "sine", "440" }),
            0);
        ASSERT_EQ(testing::RunProgram({ "sox", wav, "-t", "f32", dump }), 0);
        std::vector<float> const want = testing::ReadValues<float>(dump);
        ASSERT_EQ(want.size(), 14400u);

        SampleInfo* track
            = CreateSample(nullptr, int64_t(want.size()), 24, kExistingWave | kSampleMono, wav, true);
        ASSERT_NE(track, nullptr);
        // A 24-bit file from sox has an extensible header: 12 bytes of RIFF header, 48 of fmt
        // chunk, 12 of fact chunk and 8 of data chunk header make 80. Taking the plain 44 bytes
        // for granted would read header bytes as samples.
        EXPECT_EQ(track->extension->dataOffset, 80);
        std::vector<float> const got = ReadAll(track);
        // One 24-bit step is 1/8388608, about 1.2e-7, so the tolerance allows roughly eight steps.
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_NEAR(got[i], want[i], 1e-6) << i;
        DeleteSample(nullptr, track);
        EXPECT_TRUE(requesters.Shown().empty());
    }

    // WAVE stores 8-bit samples unsigned around 128, while the cache holds them signed, so a file
    // byte of 200 must read as 72. The 40000 samples are more than one 32768-byte page, which
    // makes the read cross a page boundary.
    TEST_F(SampleStoreTest, EightBitWaveReadsAsSignedBytes)
    {
        std::string const wav = PathOf("t8.wav");
        std::string const dump = PathOf("t8.u8");
        ASSERT_EQ(testing::RunProgram({ "sox", "-n", "-b", "8", "-c", "1", "-r", "8000", wav, "synth", "5",
                      "sine", "300", "vol", "0.9" }),
            0);
        ASSERT_EQ(testing::RunProgram({ "sox", wav, "-t", "u8", dump }), 0);
        std::vector<uint8_t> const raw = testing::ReadBytes(dump);
        ASSERT_EQ(raw.size(), 40000u);

        SampleInfo* track
            = CreateSample(nullptr, int64_t(raw.size()), 8, kExistingWave | kSampleMono, wav, true);
        ASSERT_NE(track, nullptr);
        std::vector<float> const got = ReadAll(track);
        for (size_t i = 0; i < raw.size(); ++i)
            ASSERT_EQ(got[i], float(int(raw[i]) - 128)) << i;
        DeleteSample(nullptr, track);
    }

    // `samples` counts both channels together, so 0.3 seconds of stereo is 28800 and not 14400.
    // `flags` holds just the channel flag; the test adds the flags for an existing WAVE file.
    struct RoundTripCase {
        const char* name;
        std::vector<std::string> soxFormat;
        int32_t bits;
        int32_t flags;
        int64_t samples;
    };
    // Test names show the case's name, not the bytes of the record.
    void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }
    // The cases cover different conversions between file and memory: 24-bit samples take 3 bytes
    // in the file and 4 in memory, 8-bit ones change from unsigned to signed, and the 16-bit and
    // float ones keep their width.
    const RoundTripCase kRoundTripCases[] = {
        { "Mono24", { "-b", "24", "-c", "1" }, 24, kSampleMono, 14400 },
        { "Mono8", { "-b", "8", "-c", "1" }, 8, kSampleMono, 14400 },
        { "Stereo16", { "-b", "16", "-c", "2" }, 16, kSampleStereo, 28800 },
        { "MonoFloat", { "-e", "floating-point", "-b", "32", "-c", "1" }, 32, kSampleMono, 14400 },
    };
    class PageWriteBack : public SampleStoreTest, public ::testing::WithParamInterface<RoundTripCase> { };

    // Marks pages dirty without changing a sample and writes them back. The file can stay
    // identical only if the conversion on loading and the one on writing undo each other exactly
    // and the header keeps its bytes.
    TEST_P(PageWriteBack, UnchangedPagesLeaveTheFileByteIdentical)
    {
        const RoundTripCase& c = GetParam();
        std::string const wav = PathOf("in.wav");
        std::vector<std::string> args { "sox", "-n", "-r", "48000" };
        args.insert(args.end(), c.soxFormat.begin(), c.soxFormat.end());
        args.insert(args.end(), { wav, "synth", "0.3", "sine", "440", "vol", "0.9" });
        ASSERT_EQ(testing::RunProgram(args), 0);
        std::vector<uint8_t> const before = testing::ReadBytes(wav);

        // CreateSample takes the length per channel, whereas track->length counts the samples of
        // both: the stereo case passes 28800 / 2 = 14400 and must get 28800 back.
        SampleInfo* track = CreateSample(nullptr, c.samples / (c.flags == kSampleStereo ? 2 : 1), c.bits,
            kExistingWave | c.flags, wav, true);
        ASSERT_NE(track, nullptr);
        ASSERT_EQ(track->length, c.samples);
        // The final comparison covers the header as well, so the track has to carry the rate that
        // sox was given above.
        track->sampleRate = 48000; // set by the track's creator
        // A write pointer marks every page it stands on dirty.
        VPointer* p = CreateSamplePointer(track, 0, kPointerWrite, __FILE__, __LINE__);
        // Skipping moves the pointer over the pages of the track but stores nothing, so a byte
        // that differs later can come only from loading or writing back.
        for (int64_t i = 0; i < c.samples; ++i)
            SkipSample(p);
        FreeVPointer(p, __FILE__, __LINE__);
        // Guards against an empty success: with no dirty page the write-back would have nothing to
        // do, and the file would match whatever the conversion does.
        int dirty = 0;
        for (PageEntry* page : Pages())
            dirty += (page->owner == track && (page->flags & kPageDirty)) ? 1 : 0;
        EXPECT_GT(dirty, 0);
        ASSERT_EQ(WriteAllPagesForSI(nullptr, track), 1);
        DeleteSample(nullptr, track);
        EXPECT_EQ(testing::ReadBytes(wav), before);
        EXPECT_TRUE(requesters.Shown().empty());
    }
    // The case name becomes the last part of the test name, as in
    // PageCache/PageWriteBack.UnchangedPagesLeaveTheFileByteIdentical/Mono24. Google Test wants
    // these names unique and free of spaces and punctuation.
    INSTANTIATE_TEST_SUITE_P(PageCache, PageWriteBack, ::testing::ValuesIn(kRoundTripCases),
        [](const auto& info) { return std::string(info.param.name); });

    // Needs no fixture, since packing touches no engine state. It runs through all 16777216 values
    // of 24 bits and counts mismatches, so that a broken conversion gives one failure instead of
    // millions.
    TEST(PageCache, Every24BitSampleSurvivesUnpackAndPack)
    {
        int mismatches = 0;
        for (int32_t s = -8388608; s < 8388608; ++s) {
            // The lowest byte comes first, as in a WAVE file: -2 becomes FE FF FF.
            uint8_t const in[3] = { uint8_t(s), uint8_t(s >> 8), uint8_t(s >> 16) };
            uint8_t out[3];
            Pack24(Unpack24(in), out);
            mismatches += (in[0] != out[0] || in[1] != out[1] || in[2] != out[2]) ? 1 : 0;
        }
        EXPECT_EQ(mismatches, 0);
        // Values beyond full scale must be clamped, not wrapped: the top byte stays 7F on the
        // positive side and 80 on the negative. In the other direction, bytes 00 00 40 are
        // 4194304, and 4194304 / 8388608 is 0.5.
        uint8_t out[3];
        Pack24(2.0f, out);
        EXPECT_EQ(out[2], 0x7F);
        Pack24(-2.0f, out);
        EXPECT_EQ(out[2], 0x80);
        EXPECT_FLOAT_EQ(Unpack24(std::array<uint8_t, 3> { 0, 0, 0x40 }.data()), 0.5f);
    }

    TEST_F(SampleStoreTest, LeastRecentlyReleasedIdlePageIsReused)
    {
        // With the cache at its limit, GetPageForPointer has to pick an existing page and cannot
        // simply allocate another.
        FillToLimit();
        SampleInfo* track = MemoryTrack(10, 16);
        std::vector<PageEntry*> const pages = Pages();
        ASSERT_EQ(pages.size(), 8u);
        // The lowest stamp, 1, stands at indexes 2 and 3. The expected answer, pages[2], shows
        // that the earlier page in the list wins a tie.
        const int32_t stamps[] = { 3, 7, 1, 1, 5, 2, 6, 4 };
        for (size_t i = 0; i < pages.size(); ++i) {
            pages[i]->owner = track;
            pages[i]->stamp = stamps[i];
        }
        // The clock is set past the highest stamp, 7, so that every stamp lies in its past.
        Engine()->pageClock = 8;
        EXPECT_EQ(GetPageForPointer(), pages[2]);
        // The owners were set by hand, and the track never loaded these pages. They are cleared
        // before the deletion so that no page is left pointing at a track that is gone.
        for (PageEntry* page : pages)
            page->owner = nullptr;
        DeleteSample(nullptr, track);
    }

    // A raw track of `blocks` 16-bit blocks whose file holds sample i = i.
    SampleInfo* RampTrack(const std::string& path, int blocks)
    {
        std::vector<uint8_t> bytes(size_t(blocks) * 32768);
        // Samples are stored low byte first and wrap at 16 bits, so from index 32768 on they read
        // as negative numbers: sample 40000 comes back as -25536.
        for (size_t i = 0; i < bytes.size() / 2; ++i) {
            bytes[2 * i] = uint8_t(i);
            bytes[2 * i + 1] = uint8_t(i >> 8);
        }
        testing::WriteBytes(path, bytes);
        return CreateSample(
            nullptr, blocks * 16384, 16, kSampleInFile | kSampleOpenExisting | kSampleMono, path, true);
    }

    TEST_F(SampleStoreTest, NinthPageIsMadeWhenEightAreInUse)
    {
        SampleInfo* track = RampTrack(PathOf("ramp.S0"), 9);
        ASSERT_NE(track, nullptr);
        std::vector<VPointer*> pointers;
        for (int b = 0; b < 9; ++b) {
            // Each pointer stands on sample 5 of a block of its own and stays alive, which keeps
            // its page in use. By the ninth pointer no idle page is left to take over, so the
            // cache must grow past its limit of eight.
            pointers.push_back(CreateShortPointer(track, b * 16384 + 5, kPointerRead, __FILE__, __LINE__));
            ASSERT_NE(pointers.back(), nullptr);
        }
        EXPECT_EQ(Engine()->pageCount, 9);
        // Reading starts only once all nine pointers exist, so a page reused under an earlier
        // pointer would show up as a wrong value. For b = 2 the sample is 32773, which as a 16-bit
        // number is -32763.
        for (int b = 0; b < 9; ++b)
            EXPECT_EQ(ReadFloatSample(pointers[size_t(b)]), float(int16_t(b * 16384 + 5)));
        for (VPointer* p : pointers)
            FreeVPointer(p, __FILE__, __LINE__);
        DeleteSample(nullptr, track);
        EXPECT_TRUE(requesters.Shown().empty());
    }

    TEST_F(SampleStoreTest, OverwriteBlockIsAttachedWithoutReadingAndFailedReadAttachesNothing)
    {
        // The file is empty, so any read of it comes up short.
        std::string const path = PathOf("empty.S0");
        testing::WriteBytes(path, {});
        SampleInfo* track = CreateSample(nullptr, 16384, 16,
            kSampleInFile | kSampleOpenExisting | kSampleKeepFile | kSampleMono, path, true);
        ASSERT_NE(track, nullptr);
        auto* block = reinterpret_cast<BlockEntry*>(FirstNode(&track->blocks));

        // Announces that the whole block will be replaced, so its page is attached without a read.
        // Without the flag this pointer would fail, as the file has nothing to load.
        block->flags |= kBlockOverwrite;
        VPointer* p = CreateShortPointer(track, 0, kPointerWrite, __FILE__, __LINE__);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(requesters.Shown().empty());
        // Fills the entire block, because nothing was loaded that could supply the samples left
        // out.
        for (int i = 0; i < 16384; ++i)
            WriteFloatSample(p, 7.0f);
        FreeVPointer(p, __FILE__, __LINE__);
        ASSERT_EQ(WriteAllPagesForSI(nullptr, track), 1);
        // The write-back clears the flag, since the file now holds the block's data. It also
        // extends the file from nothing to one full page.
        EXPECT_EQ(block->flags & kBlockOverwrite, 0);
        EXPECT_EQ(testing::ReadBytes(path).size(), 32768u);
        ASSERT_EQ(FreeAllPagesForSI(track), 1);
        DeleteSample(nullptr, track);

        std::string const shortPath = PathOf("short.S0");
        testing::WriteBytes(shortPath, { 1, 2, 3 });
        track = CreateSample(nullptr, 16384, 16,
            kSampleInFile | kSampleOpenExisting | kSampleKeepFile | kSampleMono, shortPath, true);
        ASSERT_NE(track, nullptr);
        // Three bytes cannot fill a 32768-byte page, so the load fails. The page taken for it must
        // go back without an owner or a user, and the track's pointer count must not keep the
        // failed pointer.
        EXPECT_EQ(CreateShortPointer(track, 0, kPointerRead, __FILE__, __LINE__), nullptr);
        EXPECT_TRUE(Reported("Read error"));
        for (PageEntry* page : Pages()) {
            EXPECT_EQ(page->owner, nullptr);
            EXPECT_EQ(page->useCount, 0);
        }
        EXPECT_EQ(track->pointerCount, 0);
        DeleteSample(nullptr, track);
    }

    // A track file cut by another program while it is open: the pages past
    // the cut are read from the file, not from what the read window held of
    // it before, so they fail to read; and since they never load, writing
    // the loaded pages back leaves the file at its cut size.
    TEST_F(SampleStoreTest, TrackFileCutWhileOpenReadsAsAFailedReadAndDoesNotGrow)
    {
        constexpr int64_t kPageSamples = 16384; // 32768 bytes of 16-bit mono
        std::string const path = PathOf("cut.S0");
        std::vector<uint8_t> bytes(11 * 32768);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 7 + 1);
        testing::WriteBytes(path, bytes);
        SampleInfo* track = CreateSample(nullptr, 11 * kPageSamples, 16,
            kSampleInFile | kSampleOpenExisting | kSampleKeepFile | kSampleMono, path, true);
        ASSERT_NE(track, nullptr);
        // Page 3 brings pages 3 to 10 into the window.
        VPointer* p = CreateShortPointer(track, 3 * kPageSamples, kPointerRead, __FILE__, __LINE__);
        ASSERT_NE(p, nullptr);
        FreeVPointer(p, __FILE__, __LINE__);
        // 300000 bytes hold nine whole pages (294912 bytes) and 5088 bytes of page 9. Page 10 lies
        // entirely past the cut.
        std::filesystem::resize_file(path, 300000);

        EXPECT_EQ(CreateShortPointer(track, 10 * kPageSamples, kPointerRead, __FILE__, __LINE__), nullptr);
        EXPECT_TRUE(Reported("Read error"));
        // Write pointers load their page too, because only one sample is replaced and the rest
        // must come from the file. Pages 4 to 8 therefore succeed, while 9 and 10 fail.
        for (int64_t page = 4; page <= 10; ++page) {
            VPointer* w = CreateShortPointer(track, page * kPageSamples, kPointerWrite, __FILE__, __LINE__);
            EXPECT_EQ(w != nullptr, page < 9) << page; // page 9 is cut in two
            if (w) {
                WriteFloatSample(w, 0.5f);
                FreeVPointer(w, __FILE__, __LINE__);
            }
        }
        // Writing succeeds because the failed pages left nothing dirty behind. The last dirty
        // page, 8, ends at byte 294912, below the cut, so the file has no reason to grow.
        EXPECT_EQ(WriteAllPagesForSI(nullptr, track), 1);
        EXPECT_EQ(std::filesystem::file_size(path), 300000u);
        ASSERT_EQ(FreeAllPagesForSI(track), 1);
        DeleteSample(nullptr, track);
        EXPECT_EQ(std::filesystem::file_size(path), 300000u);
    }

    // Makes `count` adjoining idle dirty pages of `track` holding blocks
    // 0.. of the track, filled with `value`.
    std::vector<PageEntry*> DirtyPages(SampleInfo* track, int count, uint8_t value)
    {
        std::vector<PageEntry*> pages;
        for (int i = 0; i < count; ++i) {
            // Turns a page number into a sample index: page 1 starts at sample 16384 with 2-byte
            // samples, and at 32768 with 1-byte ones.
            VPointer* p = CreateVPointer(track, int64_t(i) * 32768 / track->memBytesPerSample, kPointerWrite,
                track->memBytesPerSample, __FILE__, __LINE__);
            std::memset(p->start, value, size_t(p->end - p->start));
            // The page is noted before the pointer is freed, as it is reached through the pointer.
            // The page itself belongs to the cache and stays there, idle and dirty.
            pages.push_back(p->block->page);
            FreeVPointer(p, __FILE__, __LINE__);
        }
        return pages;
    }

    // Lives outside the test so that the observer lambda can fill it without a capture. It keeps
    // its contents between uses, hence the clear before the observer is set.
    std::vector<int64_t> s_writtenStarts;

    TEST_F(SampleStoreTest, WritingTheMiddleOfThreeDirtyPagesWritesTheRun)
    {
        std::string const path = PathOf("run.S0");
        SampleInfo* track = RampTrack(path, 3);
        std::vector<PageEntry*> const pages = DirtyPages(track, 3, 0x5A);
        s_writtenStarts.clear();
        SetPageWriteObserver([](const PageEntry& page) { s_writtenStarts.push_back(page.physicalStart); });
        // Starting from the middle page, the write must reach back to the first adjoining dirty
        // page and then go forward, giving the starts 0, 32768 and 65536 in file order.
        ASSERT_EQ(WritePageRun(pages[1]), 1);
        // The observer is global to the cache, so it is removed before other writes can be
        // recorded.
        SetPageWriteObserver(nullptr);
        EXPECT_EQ(s_writtenStarts, (std::vector<int64_t> { 0, 32768, 65536 }));
        for (PageEntry* page : pages)
            EXPECT_EQ(page->flags & kPageDirty, 0);
        // The track still has the file open, so buffered bytes are flushed before the file is read
        // by another route.
        win::mmioFlush(track->extension->file);
        std::vector<uint8_t> const bytes = testing::ReadBytes(path);
        ASSERT_EQ(bytes.size(), 3u * 32768);
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0x5A), 3 * 32768);
        DeleteSample(nullptr, track);
    }

    TEST_F(SampleStoreTest, FreeingPagesStopsAtTheFirstDirtyPage)
    {
        SampleInfo* track = RampTrack(PathOf("free.S0"), 3);
        std::vector<PageEntry*> const pages = DirtyPages(track, 3, 1);
        // WritePage cleans this one page, unlike WritePageRun, which takes the neighbours along.
        // FreeAllPagesForSI can then release page 0 but stops at page 1 and returns 0, with pages
        // 1 and 2 still owned.
        ASSERT_EQ(WritePage(pages[0]), 1);
        EXPECT_EQ(FreeAllPagesForSI(track), 0);
        EXPECT_TRUE(Reported("Page not written in FreeAllPagesForSI"));
        EXPECT_EQ(pages[0]->owner, nullptr);
        EXPECT_EQ(pages[1]->owner, track);
        EXPECT_EQ(pages[2]->owner, track);
        DeleteSample(nullptr, track);
    }

    TEST_F(SampleStoreTest, EightBitPageKeepsItsBytesWhetherTheWriteWorksOrNot)
    {
        std::string const path = PathOf("eight.S0");
        testing::WriteBytes(path, std::vector<uint8_t>(32768, 0x80));
        SampleInfo* track
            = CreateSample(nullptr, 32768, 8, kSampleInFile | kSampleOpenExisting | kSampleMono, path, true);
        PageEntry* page = DirtyPages(track, 1, 0x10)[0];
        // Keeps a copy of the signed memory form. Writing needs the unsigned file form, 0x10 +
        // 0x80 = 0x90, and the page must hold its signed bytes again afterwards.
        std::vector<uint8_t> const memory(
            static_cast<uint8_t*>(page->memory), static_cast<uint8_t*>(page->memory) + 32768);

        ASSERT_EQ(WritePage(page), 1);
        win::mmioFlush(track->extension->file);
        EXPECT_EQ(testing::ReadBytes(path), std::vector<uint8_t>(32768, 0x90));
        EXPECT_TRUE(std::equal(memory.begin(), memory.end(), static_cast<uint8_t*>(page->memory)));

        page->flags |= kPageDirty;
        win::HMMIO const file = track->extension->file;
        // Without a file handle the write fails at positioning. The page must stay dirty, so that
        // its data still counts as unwritten, and its bytes must be signed as before.
        track->extension->file = nullptr;
        EXPECT_EQ(WritePage(page), 0);
        // The handle is put back so that the deletion below can close the file.
        track->extension->file = file;
        EXPECT_TRUE(Reported("WritePosition in WritePage"));
        EXPECT_NE(page->flags & kPageDirty, 0);
        EXPECT_TRUE(std::equal(memory.begin(), memory.end(), static_cast<uint8_t*>(page->memory)));
        // Cleared by hand, so the deletion finds no page left to write.
        page->flags &= ~kPageDirty;
        DeleteSample(nullptr, track);
    }

    TEST_F(SampleStoreTest, MovePositionOnMemoryTrackTransfersNothing)
    {
        SampleInfo* track = MemoryTrack(10, 16);
        uint8_t buffer[4] = { 9, 9, 9, 9 };
        // The call reports the misuse yet returns 1, so that result alone does not mean that bytes
        // were moved. The buffer starts as nines to make a transfer visible.
        EXPECT_EQ(MovePosition(track, buffer, 4, 0, 1), 1);
        EXPECT_EQ(buffer[0], 9);
        EXPECT_TRUE(Reported("SI is MEM_RAM  MovePosition"));
        DeleteSample(nullptr, track);
    }

    // A page without an owner is free. Once the tracks are deleted, an owner still set would point
    // at a track that no longer exists.
    bool AnyPageOwned()
    {
        for (PageEntry* page : Pages())
            if (page->owner)
                return true;
        return false;
    }

    TEST_F(SampleStoreTest, ProjektWriteBackReachesTracksAndOverviewsUnlessForbidden)
    {
        auto project = std::make_unique<ProjektInfo>();
        project->kind = kProjektWave;
        NewList(&project->tracks, &project->trackCount);
        std::vector<SampleInfo*> tracks;
        for (int t = 0; t < 2; ++t) {
            SampleInfo* track = RampTrack(PathOf("song.S" + std::to_string(t)), 2);
            // 32768 track samples share 256 overview samples, 128 to each. As a track is filled
            // with one constant value, its overview must hold that same value.
            track->overview = CreateSample(
                nullptr, 256, 16, kSampleInFile | kSampleMono, PathOf("song.H" + std::to_string(t)), false);
            ASSERT_NE(track->overview, nullptr);
            AddTail(&project->tracks, &track->node, &project->trackCount);
            tracks.push_back(track);
        }
        // Writing with overview mode leaves dirty pages on both tracks and on
        // both overview files.
        auto writeAll = [&](SampleInfo* track, int64_t count, float value) {
            VPointer* out
                = CreateShortPointer(track, 0, kPointerWrite | kPointerOverview, __FILE__, __LINE__);
            for (int64_t i = 0; i < count; ++i)
                WriteFloatSample(out, value);
            FreeVPointer(out, __FILE__, __LINE__);
        };
        writeAll(tracks[0], 32768, 100.0f);
        writeAll(tracks[1], 32768, 200.0f);
        ASSERT_EQ(WriteAllPagesForProjekt(project.get()), 1);
        for (PageEntry* page : Pages())
            EXPECT_EQ(page->flags & kPageDirty, 0);
        for (int t = 0; t < 2; ++t) {
            auto const expected = int16_t(100 * (t + 1));
            EXPECT_EQ(testing::ReadValues<int16_t>(PathOf("song.S" + std::to_string(t))),
                std::vector<int16_t>(32768, expected));
            EXPECT_EQ(testing::ReadValues<int16_t>(PathOf("song.H" + std::to_string(t))),
                std::vector<int16_t>(256, expected));
        }

        // A project whose pages are not to be written back keeps its files:
        // the changes stay in the cache and go with the tracks.
        project->projektFlags |= kProjektNoWriteBack;
        // The call below still returns 1 although it writes nothing: with the flag set, skipping
        // the write counts as success.
        writeAll(tracks[0], 100, 7.0f);
        ASSERT_EQ(WriteAllPagesForProjekt(project.get()), 1);
        EXPECT_EQ(testing::ReadValues<int16_t>(PathOf("song.S0"))[0], 100);
        // Each track is unlinked before it is deleted, so the list never holds a dead node.
        // Passing the project makes its flag apply to the deletion too, which drops the dirty
        // pages instead of writing them.
        while (ListNode* node = RemHead(&project->tracks, &project->trackCount))
            DeleteOneSample(project.get(), reinterpret_cast<SampleInfo*>(node));
        EXPECT_FALSE(AnyPageOwned());
        EXPECT_EQ(testing::ReadValues<int16_t>(PathOf("song.S0")), std::vector<int16_t>(32768, 100));
        EXPECT_EQ(testing::ReadValues<int16_t>(PathOf("song.H0")), std::vector<int16_t>(256, 100));
        EXPECT_EQ(WriteAllPagesForProjekt(nullptr), 0);
        EXPECT_TRUE(requesters.Shown().empty());
    }

    TEST_F(SampleStoreTest, PagesThatCannotBeWrittenDoNotOutliveTheirTrack)
    {
        SampleInfo* track = RampTrack(PathOf("lost.S0"), 2);
        DirtyPages(track, 2, 3);
        win::HMMIO const file = track->extension->file;
        // Taking the handle away makes the write during deletion fail. The pages have to be
        // released all the same, and their data is lost.
        track->extension->file = nullptr;
        DeleteSample(nullptr, track);
        EXPECT_TRUE(Reported("WritePosition in WritePage"));
        EXPECT_FALSE(AnyPageOwned());
        // The track no longer knew the handle when it was deleted, so the test closes it.
        MioClose(file);
        // The cache goes on working with the pages it dropped.
        SampleInfo* next = RampTrack(PathOf("next.S0"), 2);
        // Sample 20000 lies in the second block, so both pages of the new track have been loaded
        // by then.
        EXPECT_EQ(ReadAll(next)[20000], float(20000));
        DeleteSample(nullptr, next);
    }

} // namespace
} // namespace vistrel
