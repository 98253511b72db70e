/*
 * Checks how tracks are created, resized, named and deleted, and how projects act on the tracks
 * and play list entries they hold. Tracks are made in memory or in files, changed through calls
 * such as SetSampleSize, and then compared by block list, header or sample values.
 * ExpectBlockInvariants states the layout that resizing must preserve. Where the header matters,
 * the sox tools read the file as an outside judge. Deleting a track may still complete its WAVE
 * header and releases the locks its entries hold on source tracks, so the order of deletions and
 * checks counts.
 */
#include "engine/samples/Tracks.h"

#include "engine/samples/BlockEntry.h"
#include "engine/core/FileIO.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/core/Pools.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/TrackFiles.h"
#include "engine/samples/VPointer.h"
#include "engine/testing/SampleStoreFixture.h"
#include "platform/ByteOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    using testing::SampleStoreTest;

    // Sizes are bytes in memory form, not samples, listed in block order.
    std::vector<int32_t> BlockSizes(const SampleInfo* track)
    {
        std::vector<int32_t> sizes;
        for (ListNode* node = FirstNode(&track->blocks); node; node = NextNode(node))
            sizes.push_back(reinterpret_cast<BlockEntry*>(node)->size);
        return sizes;
    }

    // Blocks are contiguous, in sample order, page-aligned, and cover the length.
    void ExpectBlockInvariants(const SampleInfo* track)
    {
        // The list itself is checked first, because the walk below relies on its links and on the
        // count being right.
        ASSERT_TRUE(CheckList(&track->blocks, track->blockCount));
        int64_t next = 0;
        for (ListNode* node = FirstNode(&track->blocks); node; node = NextNode(node)) {
            auto* block = reinterpret_cast<BlockEntry*>(node);
            EXPECT_EQ(block->firstSample, next);
            // Positions count bytes of the memory form, so a 24-bit track advances 4 bytes a
            // sample here although its file uses 3.
            EXPECT_EQ(block->physicalStart, next * track->memBytesPerSample);
            EXPECT_EQ(block->physicalStart % 32768, 0);
            EXPECT_EQ(block->physicalEnd - block->physicalStart, block->size);
            EXPECT_EQ((block->endSample - block->firstSample) * track->memBytesPerSample, block->size);
            // Only the last block may be partly filled. A short block in the middle would also
            // push the next one off its 32768-byte boundary.
            if (NextNode(node)) {
                EXPECT_EQ(block->size, 32768);
            }
            next = block->endSample;
        }
        // For an empty track the loop does not run, and 0 must equal the length.
        EXPECT_EQ(next, track->length);
    }

    TEST_F(SampleStoreTest, MemoryTrackOf40000ShortsHasThreeBlocks)
    {
        SampleInfo* track = MemoryTrack(40000, 16);
        ASSERT_NE(track, nullptr);
        // 40000 samples of 2 bytes are 80000 bytes: two full blocks take 65536 and leave 14464 for
        // the third.
        EXPECT_EQ(BlockSizes(track), (std::vector<int32_t> { 32768, 32768, 14464 }));
        ExpectBlockInvariants(track);
        EXPECT_EQ(track->volume, 32767);
        EXPECT_EQ(track->state, 0x3000);
        EXPECT_EQ(track->effectId, -1);
        EXPECT_EQ(track->effectMode, 4);
        EXPECT_EQ(track->minValue, -32768);
        EXPECT_EQ(track->maxValue, 32767);
        DeleteSample(nullptr, track);
    }

    // The length passed in is per channel, while the stored length counts the samples of both.
    TEST_F(SampleStoreTest, StereoTrackCountsBothChannels)
    {
        SampleInfo* track = MemoryTrack(1000, 16, true);
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->length, 2000);
        EXPECT_EQ(track->channels, 2);
        DeleteSample(nullptr, track);
    }

    // A placeholder is the exception to the block rules: its single block has 200 bytes, or 100
    // samples of 2 bytes, while its length still says 250000. ExpectBlockInvariants would
    // therefore fail on it.
    TEST_F(SampleStoreTest, PlaceholderHoldsHundredSamplesButStatesItsLength)
    {
        SampleInfo* track = CreateSample(nullptr, 250000, 16, kSamplePicture, "", false);
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->length, 250000);
        EXPECT_EQ(BlockSizes(track), (std::vector<int32_t> { 200 }));
        DeleteSample(nullptr, track);
        // Memory and file storage exclude each other, so asking for both yields no track.
        EXPECT_EQ(CreateSample(nullptr, 10, 16, kSampleInMemory | kSampleInFile, "", false), nullptr);
    }

    // `from` and `to` are lengths in samples, `sizes` the expected block sizes in bytes after the
    // change.
    struct ResizeCase {
        const char* name;
        int64_t from;
        int64_t to;
        std::vector<int32_t> sizes;
    };
    // Test names show the case's name, not the bytes of the record.
    void PrintTo(const ResizeCase& c, std::ostream* os) { *os << c.name; }
    // 20000 samples are 40000 bytes, so one full block and 7232 bytes remain. In the last case the
    // track starts with one block of 16384 bytes; it must be filled up to 32768 before a new one
    // is added, or a short block would end up in the middle.
    const ResizeCase kResizeCases[] = {
        { "ShrinkToBlockBoundary", 40000, 16384, { 32768 } },
        { "ShrinkToZero", 40000, 0, {} },
        { "ShrinkInsideBlock", 40000, 20000, { 32768, 7232 } },
        { "GrowFullLastBlock", 32768, 40000, { 32768, 32768, 14464 } },
        { "GrowHalfFullLastBlockFillsItFirst", 8192, 20000, { 32768, 7232 } },
    };
    class TrackResize : public SampleStoreTest, public ::testing::WithParamInterface<ResizeCase> { };

    // Writes a known pattern, resizes, then checks the layout and every sample that both lengths
    // share.
    TEST_P(TrackResize, KeepsBlocksContiguousAndSamplesInPlace)
    {
        const ResizeCase& c = GetParam();
        SampleInfo* track = MemoryTrack(c.from, 16);
        ASSERT_NE(track, nullptr);
        VPointer* out = CreateShortPointer(track, 0, kPointerWrite, __FILE__, __LINE__);
        // The remainder keeps the values below the 16-bit maximum of 32767, so they come back
        // exactly as written.
        for (int64_t i = 0; i < c.from; ++i)
            WriteFloatSample(out, float(i % 30000));
        FreeVPointer(out, __FILE__, __LINE__);

        ASSERT_EQ(SetSampleSize(nullptr, track, c.to), 1);
        EXPECT_EQ(track->length, c.to);
        EXPECT_EQ(BlockSizes(track), c.sizes);
        ExpectBlockInvariants(track);
        int64_t const kept = std::min(c.from, c.to);
        // A track shrunk to zero has no block left for a pointer to stand on, so the read is
        // skipped.
        if (kept > 0) {
            VPointer* in = CreateShortPointer(track, 0, kPointerRead, __FILE__, __LINE__);
            for (int64_t i = 0; i < kept; ++i)
                ASSERT_EQ(ReadFloatSample(in), float(i % 30000)) << i;
            FreeVPointer(in, __FILE__, __LINE__);
        }
        DeleteSample(nullptr, track);
        EXPECT_TRUE(requesters.Shown().empty());
    }
    INSTANTIATE_TEST_SUITE_P(Tracks, TrackResize, ::testing::ValuesIn(kResizeCases),
        [](const auto& info) { return std::string(info.param.name); });

    // The rows sit on both sides of each step: 8 and 9, 16 and 17, 24 and 25. From 17 to 24 bits
    // the two widths differ, with 4 bytes in memory and 3 in the file. Code that computes file
    // offsets must not use the memory width.
    TEST_F(SampleStoreTest, BitsGiveBytesPerSampleAndBadBitsReport)
    {
        struct Row {
            int32_t bits, memory, file;
        };
        for (Row r : { Row { 0, 1, 1 }, Row { 8, 1, 1 }, Row { 9, 2, 2 }, Row { 16, 2, 2 }, Row { 17, 4, 3 },
                 Row { 24, 4, 3 }, Row { 25, 4, 4 }, Row { 32, 4, 4 } }) {
            EXPECT_EQ(BitsToMemBytes(r.bits), r.memory) << r.bits;
            EXPECT_EQ(BitsToFileBytes(r.bits), r.file) << r.bits;
        }
        EXPECT_FALSE(Reported("Bad bit resolution"));
        // Above 32 bits the result is 0 along with a report, so a caller that divides by the width
        // has to check it first.
        EXPECT_EQ(BitsToFileBytes(33), 0);
        EXPECT_TRUE(Reported("Bad bit resolution"));
    }

    TEST_F(SampleStoreTest, TrackAndOverviewFilesAreNamedByIndexInHex)
    {
        struct Row {
            const char* name;
            std::string got, want;
        };
        std::string const degree(kDegreeSign);
        // The base name loses its folder and extension, and a slash after the work folder makes no
        // difference. A lone WAVE track is called .WAV; with several, the index follows .WA in
        // lower-case hex, so 10 gives .WAa and 31 gives .WA1f. A given extension replaces the
        // numbered one, and a given path replaces the whole name. Overview files use .H and the
        // index, plus the degree sign when marked.
        const Row rows[] = {
            { "WaveOfTwelve", BuildTrackFileName("/Work", "/Projects/Song.hdp", 10, kSampleWaveHeader, 12),
                "/Work/Song.WAa" },
            { "WaveOfOne", BuildTrackFileName("/Work/", "Song.hdp", 0, kSampleWaveHeader, 1),
                "/Work/Song.WAV" },
            { "Raw", BuildTrackFileName("/Work", "Song.hdp", 10, 0, 12), "/Work/Song.Sa" + degree },
            { "ExtensionOverride", BuildTrackFileName("/Work", "Song", 1, kSampleWaveHeader, 2, "wav"),
                "/Work/Song.wav" },
            { "PathOverride", BuildTrackFileName("/Work", "Song", 1, kSampleWaveHeader, 2, "", "/x/y.wav"),
                "/x/y.wav" },
            { "FromPath", BuildTrackFileNameFromPath("/Work/Song.hdp", 31, kSampleWaveHeader, 40),
                "/Work/Song.WA1f" },
            { "Overview", BuildOverviewPath("/Work", "/a/Song.hdp", 11, false), "/Work/Song.Hb" },
            { "OverviewMarked", BuildOverviewPath("/Work/", "Song.hdp", 0, true), "/Work/Song.H0" + degree },
            { "OverviewFromPath", BuildOverviewFileName("/Work/Song.hdp", 2, false), "/Work/Song.H2" },
        };
        for (const Row& r : rows)
            EXPECT_EQ(r.got, r.want) << r.name;
    }

    // Apart from the format tag the header describes ordinary 16-bit mono at 8000 Hz, and its
    // sizes agree with the file. The refusal can therefore be caused only by the tag.
    TEST_F(SampleStoreTest, ExistingWaveWithFormatTagTwoIsRefused)
    {
        std::vector<uint8_t> file(44 + 4, 0);
        auto put4 = [&](size_t at, const char* id) { std::memcpy(&file[at], id, 4); };
        put4(0, "RIFF");
        // The RIFF size leaves out the eight bytes of the id and the size field itself: 48 - 8 =
        // 40.
        StoreLe32(&file[4], uint32_t(file.size() - 8));
        put4(8, "WAVE");
        put4(12, "fmt ");
        StoreLe32(&file[16], 16);
        StoreLe16(&file[20], 2); // ADPCM
        StoreLe16(&file[22], 1);
        StoreLe32(&file[24], 8000);
        StoreLe32(&file[28], 16000);
        StoreLe16(&file[32], 2);
        StoreLe16(&file[34], 16);
        put4(36, "data");
        StoreLe32(&file[40], 4);
        std::string const path = PathOf("adpcm.wav");
        testing::WriteBytes(path, file);

        EXPECT_EQ(
            CreateSample(nullptr, 2, 16, kSampleInFile | kSampleOpenExisting | kSampleWaveHeader, path, true),
            nullptr);
        // The user must see one message, not a chain of them from the layers above. The open file
        // count shows that the refusal also closes the file it had opened to read the header.
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_EQ(requesters.Shown()[0].helpId, 1895);
        EXPECT_EQ(OpenFileCount(), 0);
    }

    TEST_F(SampleStoreTest, NewWaveTrackGrowsAndShrinksWithItsHeader)
    {
        // sox reads the header the track leaves behind after each resize.
        std::string const path = PathOf("grow.wav");
        SampleInfo* track = CreateSample(nullptr, 1000, 16,
            kSampleInFile | kSampleWaveHeader | kSampleOneChannel | kSampleMono, path, false);
        ASSERT_NE(track, nullptr);
        track->sampleRate = 22050;
        ExpectBlockInvariants(track);
        // 50001 samples fill three blocks of 16384 and leave 849 in a fourth, so growing has to
        // complete the short first block and append others.
        ASSERT_EQ(SetSampleSize(nullptr, track, 50001), 1);
        ExpectBlockInvariants(track);
        // The track is still open, so its header is brought up to date before soxi reads the file.
        ASSERT_EQ(UpdateWaveHeader(nullptr, track, -1), 1);
        std::string out;
        ASSERT_EQ(testing::RunProgram({ "soxi", "-s", path }, &out), 0);
        EXPECT_EQ(std::stol(out), 50001);
        // No header update follows this resize: the deletion has to write the new length, and the
        // file has to be cut to 44 header bytes plus 32768 of data.
        ASSERT_EQ(SetSampleSize(nullptr, track, 16384), 1);
        ExpectBlockInvariants(track);
        DeleteSample(nullptr, track);
        ASSERT_EQ(testing::RunProgram({ "soxi", "-s", path }, &out), 0);
        EXPECT_EQ(std::stol(out), 16384);
        ASSERT_EQ(testing::RunProgram({ "soxi", "-r", path }, &out), 0);
        EXPECT_EQ(std::stol(out), 22050);
        EXPECT_EQ(std::filesystem::file_size(path), 44u + 2 * 16384);
        EXPECT_TRUE(requesters.Shown().empty());
    }

    TEST_F(SampleStoreTest, TrackThatWouldPassTheWaveLimitIsRefused)
    {
        std::string const path = PathOf("big.wav");
        SampleInfo* track
            = CreateSample(nullptr, 100, 32, kSampleInFile | kSampleWaveHeader | kSampleMono, path, false);
        ASSERT_NE(track, nullptr);
        // 2^30 float samples are 4 GiB of data: one more header byte than a
        // RIFF size word can hold.
        EXPECT_EQ(SetSampleSize(nullptr, track, int64_t(1) << 30), 0);
        EXPECT_TRUE(Reported("4 GB"));
        // The refusal must come before anything is changed: length, blocks and file size stay as
        // they were, with 100 samples of 4 bytes after the header.
        EXPECT_EQ(track->length, 100);
        ExpectBlockInvariants(track);
        DeleteSample(nullptr, track);
        EXPECT_EQ(std::filesystem::file_size(path), 44u + 400);
    }

    TEST_F(SampleStoreTest, UserCountBelowZeroIsReported)
    {
        SampleInfo* track = MemoryTrack(10, 16);
        LockSample(track);
        UnLockSample(track);
        EXPECT_TRUE(requesters.Shown().empty());
        // One unlock too many is reported, but the count still drops to -1; it is not held at
        // zero.
        UnLockSample(track);
        EXPECT_EQ(track->si_Users, -1);
        EXPECT_TRUE(Reported("Negative SI->si_Users in UnLockSample"));
        DeleteSample(nullptr, track);
    }

    TEST_F(SampleStoreTest, ObjectWalksStepOverAttachedTransitions)
    {
        SampleInfo* track = MemoryTrack(10, 16);
        std::vector<PlayListEntry*> entries;
        // Entries 0 and 2 are attached, so a walk in either direction sees just 1 and 3. Starting
        // with an attached entry checks that the first lookup skips as well, not only the steps
        // between entries.
        for (uint32_t flags2 : { kEntryAttached, 0u, kEntryAttached, 0u }) {
            PlayListEntry* entry = CreatePlayListEntry(__FILE__, __LINE__, true);
            entry->flags2 = flags2;
            AddTail(&track->playList, &entry->node, &track->entryCount);
            entries.push_back(entry);
        }
        EXPECT_EQ(FirstTrackEntry(track), entries[1]);
        EXPECT_EQ(NextEntry(entries[1]), entries[3]);
        EXPECT_EQ(NextEntry(entries[3]), nullptr);
        EXPECT_EQ(PrevEntry(entries[3]), entries[1]);
        EXPECT_EQ(FirstTrackEntry(nullptr), nullptr);
        DeleteSample(nullptr, track);
    }

    // A project record of `kind` holding `tracks`; the test deletes them.
    std::unique_ptr<ProjektInfo> HandProjekt(int32_t kind, const std::vector<SampleInfo*>& tracks)
    {
        auto project = std::make_unique<ProjektInfo>();
        project->kind = kind;
        NewList(&project->tracks, &project->trackCount);
        // Tracks are linked through their own node, so a track can be in only one such list at a
        // time.
        for (SampleInfo* track : tracks)
            AddTail(&project->tracks, &track->node, &project->trackCount);
        return project;
    }

    TEST_F(SampleStoreTest, ProjektThatSuppressesHeaderUpdatesLeavesTheHeaderAsItWas)
    {
        // The track grows after its header was written; only a project
        // without the suppression bit lets the deletion complete the header.
        struct Row {
            const char* name;
            bool suppressed;
            long soxiLength;
        };
        const Row rows[] = {
            { "Suppressed", true, 1000 },
            { "Updated", false, 50001 },
        };
        for (const Row& row : rows) {
            std::string const path = PathOf(std::string(row.name) + ".wav");
            SampleInfo* track = CreateSample(nullptr, 1000, 16,
                kSampleInFile | kSampleWaveHeader | kSampleOneChannel | kSampleMono, path, false);
            ASSERT_NE(track, nullptr) << row.name;
            track->sampleRate = 22050;
            // Writes a header for 1000 samples and keeps its bytes. The resize after it leaves the
            // header alone, so the file then holds more data than the header states.
            ASSERT_EQ(UpdateWaveHeader(nullptr, track, -1), 1);
            auto const headerBefore = testing::ReadBytes(path);
            ASSERT_GE(headerBefore.size(), 44u);
            ASSERT_EQ(SetSampleSize(nullptr, track, 50001), 1);

            auto suppressing = HandProjekt(kProjektWave, {});
            suppressing->projektFlags = kProjektNoHeaderUpdate;
            // Passing no project means no suppression.
            ProjektInfo* const project = row.suppressed ? suppressing.get() : nullptr;
            // A suppressed update still returns 1, so the result does not tell whether the header
            // was written.
            EXPECT_EQ(UpdateWaveHeader(project, track, -1), 1) << row.name;
            // The deletion gets the same project, since it would otherwise complete the header on
            // its own and undo the suppression.
            DeleteSample(project, track);

            auto const after = testing::ReadBytes(path);
            ASSERT_GE(after.size(), 44u);
            // The first 44 bytes may match the old header only in the suppressed row. There soxi
            // still finds 1000 samples although the data has grown.
            EXPECT_EQ(std::equal(after.begin(), after.begin() + 44, headerBefore.begin()), row.suppressed)
                << row.name;
            std::string out;
            ASSERT_EQ(testing::RunProgram({ "soxi", "-s", path }, &out), 0) << row.name;
            EXPECT_EQ(std::stol(out), row.soxiLength) << row.name;
        }
        EXPECT_TRUE(requesters.Shown().empty());
    }

    // Gives 1 or 0 for each block in order, so a test can compare the marks as a pattern.
    std::vector<int32_t> OverwriteFlags(const SampleInfo* track)
    {
        std::vector<int32_t> flags;
        for (ListNode* node = FirstNode(&track->blocks); node; node = NextNode(node))
            flags.push_back(reinterpret_cast<BlockEntry*>(node)->flags & kBlockOverwrite ? 1 : 0);
        return flags;
    }

    TEST_F(SampleStoreTest, ProjektRangeMarksWholeBlocksOfEveryTrackByItsChannels)
    {
        // Blocks of 16384 samples: the mono track's frames 16384..49151 are
        // its blocks 1 and 2, the stereo track's are its blocks 2 to 5.
        SampleInfo* mono = MemoryTrack(65536, 16);
        SampleInfo* stereo = MemoryTrack(65536, 16, true);
        auto project = HandProjekt(kProjektWave, { mono, stereo });
        // The end is exclusive: 49152 is the first frame of mono block 3, which stays unmarked.
        // For stereo both limits double, to samples 32768 and 98304, which is where blocks 2 and 6
        // begin.
        MarkProjektRange(project.get(), 16384, 49152);
        EXPECT_EQ(OverwriteFlags(mono), (std::vector<int32_t> { 0, 1, 1, 0 }));
        EXPECT_EQ(OverwriteFlags(stereo), (std::vector<int32_t> { 0, 0, 1, 1, 1, 1, 0, 0 }));
        MarkProjektRange(nullptr, 0, 10);
        DeleteSample(nullptr, mono);
        DeleteSample(nullptr, stereo);
    }

    // An entry is empty when its start equals its end. Removing it has to unlink it, lower the
    // entry count and release its lock on the source track.
    TEST_F(SampleStoreTest, EmptyObjectsLeaveSlideshowsAndUnlockTheirSources)
    {
        SampleInfo* source = MemoryTrack(1000, 16);
        SampleInfo* track = MemoryTrack(10, 16, true);
        auto project = HandProjekt(kProjektSlideshow, { track });
        std::vector<PlayListEntry*> kept;
        struct Row {
            int32_t start, end;
            uint32_t flags2;
        };
        // The first and third rows are empty, the third one being attached as well, so attachment
        // must not save an empty entry. The other two are kept.
        for (const Row row :
            { Row { 0, 0, 0 }, Row { 0, 100, 0 }, Row { 100, 100, kEntryAttached }, Row { 100, 300, 0 } }) {
            PlayListEntry* entry = CreatePlayListEntry(__FILE__, __LINE__, false);
            entry->start = row.start;
            entry->end = row.end;
            entry->flags2 = row.flags2;
            entry->sourceTrack = source;
            // Each entry holds one lock on its source, so the count reaches 4. That count is what
            // makes the source's project appear in use.
            LockSample(source);
            AddTail(&track->playList, &entry->node, &track->entryCount);
            if (row.start != row.end)
                kept.push_back(entry);
        }
        auto sourceProjekt = HandProjekt(kProjektWave, { source });
        EXPECT_TRUE(ProjektIsInUse(sourceProjekt.get()));

        // A wave project is left alone.
        project->kind = kProjektWave;
        RemoveEmptyEntries(project.get());
        EXPECT_EQ(track->entryCount, 4);

        project->kind = kProjektSlideshow;
        RemoveEmptyEntries(project.get());
        EXPECT_EQ(track->entryCount, 2);
        EXPECT_TRUE(CheckList(&track->playList, track->entryCount));
        EXPECT_EQ(reinterpret_cast<PlayListEntry*>(FirstNode(&track->playList)), kept[0]);
        EXPECT_EQ(reinterpret_cast<PlayListEntry*>(NextNode(&kept[0]->node)), kept[1]);
        // Two of the four locks went with the removed entries.
        EXPECT_EQ(source->si_Users, 2);
        EXPECT_GT(track->redrawCounter, 0);

        // Deleting the track frees its objects, and with them their hold on
        // the source.
        RemHead(&project->tracks, &project->trackCount);
        DeleteSample(nullptr, track);
        EXPECT_EQ(source->si_Users, 0);
        EXPECT_FALSE(ProjektIsInUse(sourceProjekt.get()));
        EXPECT_FALSE(ProjektIsInUse(nullptr));
        RemoveEmptyEntries(nullptr);
        EXPECT_TRUE(requesters.Shown().empty());
        // The source goes last, because the entries of the other track referred to it until that
        // track was deleted.
        DeleteSample(nullptr, source);
    }

} // namespace
} // namespace vistrel

namespace vistrel {
namespace {

    // sox's reading of an 8-bit WAVE track as signed 16-bit samples.
    std::vector<int16_t> SoxSamples(const std::string& path)
    {
        // The string serves as a buffer for raw bytes, two to a sample, which are copied into
        // place in the machine's own byte order. EXPECT is used because ASSERT cannot return from
        // a function with a result.
        std::string out;
        EXPECT_EQ(testing::RunProgram({ "sox", path, "-t", "raw", "-e", "signed-integer", "-b", "16", "-" }, &out), 0);
        std::vector<int16_t> samples(out.size() / 2);
        std::memcpy(samples.data(), out.data(), samples.size() * 2);
        return samples;
    }

    using testing::SampleStoreTest;

    // Checks silence both on creation and in the part added by growing. A byte of zero in the file
    // would read as -128, so new space has to be filled with 0x80.
    TEST_F(SampleStoreTest, EightBitFileTrackIsCreatedAndGrownSilent)
    {
        // 8-bit samples are unsigned around 128 in a file: silence is 0x80.
        std::string const path = PathOf("eight.wav");
        SampleInfo* track = CreateSample(nullptr, 50000, 8,
            kSampleInFile | kSampleWaveHeader | kSampleOneChannel | kSampleMono, path, false);
        ASSERT_NE(track, nullptr);
        track->sampleRate = 8000;
        VPointer* out = CreateBytePointer(track, 0, kPointerWrite, __FILE__, __LINE__);
        WriteFloatSample(out, 100.0f);
        FreeVPointer(out, __FILE__, __LINE__);
        ASSERT_EQ(SetSampleSize(nullptr, track, 120000), 1);
        // Filled with ones, so a sample that the read leaves untouched is not mistaken for
        // silence.
        std::vector<float> read(120000, 1.0f);
        VPointer* in = CreateBytePointer(track, 0, kPointerRead, __FILE__, __LINE__);
        ASSERT_EQ(ReadFloatSamples(in, read.data(), 120000), 120000);
        FreeVPointer(in, __FILE__, __LINE__);
        EXPECT_EQ(read[0], 100.0f);
        EXPECT_EQ(std::count(read.begin() + 1, read.end(), 0.0f), 120000 - 1);
        // Brings the header to the new length, since sox takes the number of samples from it.
        ASSERT_EQ(UpdateWaveHeader(nullptr, track, -1), 1);
        DeleteSample(nullptr, track);

        std::vector<int16_t> const samples = SoxSamples(path);
        ASSERT_EQ(samples.size(), 120000u);
        // sox widens 8-bit samples to 16 bits by a factor of 256, so 100, stored as byte 228,
        // comes out as 25600, and silence as 0.
        EXPECT_EQ(samples[0], 100 * 256);
        EXPECT_EQ(std::count(samples.begin() + 1, samples.end(), int16_t(0)), 120000 - 1);
        EXPECT_TRUE(requesters.Shown().empty());
    }

} // namespace
} // namespace vistrel
