// The records of the project file: short chunks read over their defaults,
// size words from a file kept within their records, and the values that
// the record conversions derive.

#include "engine/projectfile/ProjectFileChunks.h"
#include "engine/projectfile/ProjectFileFormat.h"

#include "engine/core/EngineState.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/VideoService.h"
#include "engine/testing/FakeSlideshow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vistrel {
namespace {

    // A reader lays down the defaults, then copies min(chunk, record) bytes.
    template <size_t N> void ReadOver(uint8_t (&record)[N], const std::vector<uint8_t>& chunk)
    {
        // Bytes past the end of a short chunk keep the defaults already in the record, and a chunk
        // longer than N is cut. N is deduced from the array, so the limit cannot differ from the
        // record's real size.
        std::copy_n(chunk.begin(), std::min(chunk.size(), N), record);
    }

    TEST(ProjectFile, ShortSlideshowHeaderKeepsTempoFrameRateAndModeDefaults)
    {
        SlideshowHeader full;
        // The values differ from the defaults expected below (30 against 25, 140 against -1, 1
        // against 3), so one taken from the file by mistake would be noticed.
        full.trackCount = 4;
        full.version = 12;
        full.frameRate = 30.0;
        full.tempo = 140.0f;
        full.arrangerMode = 1;
        uint8_t written[kSlideshowHeaderBytes];
        StoreSlideshowHeader(full, written);

        SlideshowHeader defaults;
        defaults.frameRate = 25.0; // the program's current rate
        uint8_t record[kSlideshowHeaderBytes];
        StoreSlideshowHeader(defaults, record);
        // The first 24 bytes reach the track count and version, but not the frame rate, tempo or
        // arranger mode.
        ReadOver(record, std::vector<uint8_t>(written, written + 24));
        const SlideshowHeader read = LoadSlideshowHeader(record);
        EXPECT_EQ(read.trackCount, 4);
        EXPECT_EQ(read.version, 12);
        EXPECT_EQ(read.frameRate, 25.0);
        // The test sets no tempo or arranger mode in the defaults, so -1 and 3 are the values a
        // new SlideshowHeader starts with.
        EXPECT_EQ(read.tempo, -1.0f);
        EXPECT_EQ(read.arrangerMode, 3);
    }

    // Gives each test a fresh engine. The slideshow is made by the test itself, because the number
    // of tracks differs from test to test.
    class ProjectFileRecords : public ::testing::Test {
    protected:
        void SetUp() override { ASSERT_EQ(InitEngine(), 1); }
        void TearDown() override
        {
            // The slideshow must go while the engine still runs; left to the member's destructor,
            // it would be released after ExitEngine.
            show.reset();
            ExitEngine();
        }
        std::unique_ptr<testing::FakeSlideshow> show;
    };

    TEST_F(ProjectFileRecords, ShortTrackSettingsKeepThePanAndLeaveTheBandsOff)
    {
        show = std::make_unique<testing::FakeSlideshow>(1);
        SampleInfo* track = show->Track(0);
        // Set before DefaultTrackSettings, which takes the pan from the track into the record.
        track->pan = -1200;
        // The chunk ends at byte 100, exactly where the pan is stored, and the bands follow at
        // 104, 108 and 112. The level at 36 lies inside it.
        std::vector<uint8_t> chunk(100, 0);
        PutI32(chunk.data(), 36, 20000); // level
        uint8_t record[kTrackSettingsBytes];
        DefaultTrackSettings(*track, record);
        ReadOver(record, chunk);
        ApplyTrackSettings(*track, record, 12);
        EXPECT_EQ(track->volume, 20000);
        EXPECT_EQ(track->pan, -1200);
        for (size_t offset : { 104u, 108u, 112u })
            EXPECT_EQ(GetF32(record, offset), 0.0f);
        // The pan factor follows the pan: (pan + 32768) / 32767.
        EXPECT_NEAR(GetF32(reinterpret_cast<uint8_t*>(track->mixSettings), 12), 31568.0 / 32767.0, 1e-5);
    }

    // A record read as version 1 gives a pan of 0 even though it stores 5000 at offset 100. With
    // version 12, as in the test above, the stored pan is used.
    TEST_F(ProjectFileRecords, VersionOneResetsThePan)
    {
        show = std::make_unique<testing::FakeSlideshow>(1);
        SampleInfo* track = show->Track(0);
        uint8_t record[kTrackSettingsBytes];
        DefaultTrackSettings(*track, record);
        PutF32(record, 100, 5000.0f);
        ApplyTrackSettings(*track, record, 1);
        EXPECT_EQ(track->pan, 0);
    }

    // One pair of stored values and the pair expected after the record is applied to a project of
    // four tracks.
    struct VisibleCase {
        const char* name;
        int32_t first;
        int32_t span;
        int32_t wantFirst;
        int32_t wantSpan;
    };
    // Test names show the case's name, not the bytes of the record.
    void PrintTo(const VisibleCase& c, std::ostream* os) { *os << c.name; }
    // The first track is corrected before the span is compared with it. In the first case 7
    // becomes 0, so the span of 2 is above it and stays; compared with the 7, it would have become
    // 4. In the second case 2 is not above 3, so the span becomes 4.
    const VisibleCase kVisibleCases[] = {
        { "FirstBeyondTracksBecomesZero", 7, 2, 0, 2 },
        { "SpanNotAboveFirstBecomesTrackCount", 3, 2, 3, 4 },
        { "SpanAboveTrackCountBecomesTrackCount", 1, 9, 1, 4 },
        { "ValuesInsideStay", 1, 3, 1, 3 },
    };
    class ProjektRecordVisible : public ProjectFileRecords,
                                 public ::testing::WithParamInterface<VisibleCase> { };

    TEST_P(ProjektRecordVisible, FirstVisibleTrackAndSpanAreKeptInsideTheTracks)
    {
        const VisibleCase& c = GetParam();
        show = std::make_unique<testing::FakeSlideshow>(4);
        ProjektInfo& project = *show->Project();
        // The limit for both values is this count, so it is set before the record is applied.
        project.trackCount = 4;
        uint8_t record[kProjektRecordBytes];
        // The defaults fill the whole record first; the case then overwrites just its two words.
        DefaultProjektRecord(project, record);
        PutI32(record, 684, c.first);
        PutI32(record, 688, c.span);
        ApplyProjektRecord(project, record, false);
        EXPECT_EQ(project.firstVisibleTrack[0], c.wantFirst);
        EXPECT_EQ(project.trackSpan[0], c.wantSpan);
        // The zero fields of the defaults take their replacements.
        EXPECT_EQ(project.beatsPerBar, 4);
        EXPECT_EQ(project.tempo, 120.0);
        EXPECT_EQ(project.tickBase, 96);
        EXPECT_EQ(project.wordE, 1);
    }
    // The case names become part of the test names, so they must be unique and made of characters
    // that gtest accepts, without spaces or hyphens.
    INSTANTIATE_TEST_SUITE_P(ProjectFile, ProjektRecordVisible, ::testing::ValuesIn(kVisibleCases),
        [](const auto& info) { return std::string(info.param.name); });

    TEST_F(ProjectFileRecords, FrameRateOfTheRecordIsTakenOnlyBetweenZeroAndFiveHundred)
    {
        show = std::make_unique<testing::FakeSlideshow>(1);
        ProjektInfo& project = *show->Project();
        project.trackCount = 1;
        // Both limits are themselves excluded: 500.0 and 0.0 leave the rate at 25, while 29.97 is
        // taken.
        for (auto [stored, want] :
            { std::pair { 500.0, 25.0 }, std::pair { 0.0, 25.0 }, std::pair { 29.97, 29.97 } }) {
            // Reset in every round, so that a refused value is seen as 25 and not as a rate left
            // by an earlier round.
            Video().SetProgramFrameRate(25.0);
            uint8_t record[kProjektRecordBytes];
            DefaultProjektRecord(project, record);
            PutF64(record, 720, stored);
            ApplyProjektRecord(project, record, false);
            EXPECT_EQ(Video().ProgramFrameRate(), want) << stored;
        }
        Video().SetProgramFrameRate(25.0);
    }

    TEST(ProjectFile, TitleSizeWordIsKeptInsideItsRecord)
    {
        std::vector<uint8_t> title(kTitleRecordBytes, 0);
        // A word inside the record is used as it stands, one beyond it is cut to 136, and a
        // negative one gives 0 instead of turning into a huge unsigned size.
        for (auto [word, want] : { std::pair { 136, 136 }, std::pair { 100, 100 }, std::pair { 5000, 136 },
                 std::pair { -4, 0 } }) {
            PutI32(title.data(), 0, word);
            EXPECT_EQ(TitleRecordWriteSize(title), want) << word;
        }
    }

    TEST(ProjectFile, VideoEffectBlockIsTakenOnlyWhenItsLengthFitsTheChunk)
    {
        std::vector<uint8_t> chunk(16, 0);
        // The length counts its own four bytes, so 4 is the smallest valid value and 16 fills the
        // chunk. 17 runs past the end, 3 cannot cover the length word, and 0xFFFFFFFF is stored as
        // -1.
        for (auto [length, want] : { std::pair { 16u, true }, std::pair { 4u, true },
                 std::pair { 17u, false }, std::pair { 3u, false }, std::pair { 0xFFFFFFFFu, false } }) {
            PutI32(chunk.data(), 0, int32_t(length));
            EXPECT_EQ(IsValidVideoFxBlock(chunk), want) << length;
        }
        // Two bytes cannot hold the length word, so the size has to be checked before the word is
        // read.
        EXPECT_FALSE(IsValidVideoFxBlock(std::span<const uint8_t>(chunk.data(), 2)));
    }

    TEST(ProjectFile, SourceKindFollowsTheSampleFlags)
    {
        // The combined flags fix the order of precedence. 0x2000 wins over 0x1, which alone gives
        // 1; adding 0x10000 to 0x2000 gives 5; and 0x2 wins over 0x10, which alone gives 3.
        EXPECT_EQ(SourceKindOfFlags(0x1 | 0x2000), 4);
        EXPECT_EQ(SourceKindOfFlags(0x2000 | 0x10000), 5);
        EXPECT_EQ(SourceKindOfFlags(0x2 | 0x10), 0);
        EXPECT_EQ(SourceKindOfFlags(0x8), 2);
        EXPECT_EQ(SourceKindOfFlags(0x10), 3);
        EXPECT_EQ(SourceKindOfFlags(0x1), 1);
    }

    TEST(ProjectFile, SourceEntryRoundTripsAndCutsLongNamesOnACharacter)
    {
        SourceEntry entry;
        entry.folder = "/home/anna/Music";
        entry.name = std::string(96, 'a') + "\xC3\xA9"; // 98 bytes: the last character does not fit
        entry.kind = 4;
        // Above 32767, so it would come back negative if it passed through a signed 16-bit value.
        entry.history[0][0] = 33519;
        entry.frameRate = 25.0;
        uint8_t record[kSourceEntryBytes];
        StoreSourceEntry(entry, record);
        const SourceEntry read = LoadSourceEntry(record);
        EXPECT_EQ(read.folder, entry.folder);
        // The whole two-byte character is dropped; a cut between its bytes would leave a lone
        // 0xC3, which is not valid UTF-8.
        EXPECT_EQ(read.name, std::string(96, 'a'));
        EXPECT_EQ(read.kind, 4);
        EXPECT_EQ(read.history[0][0], 33519);
        EXPECT_EQ(read.frameRate, 25.0);
    }

    TEST(ProjectFile, TextsOfOlderFilesAreDecodedFromTheWindowsCodePage)
    {
        uint8_t record[kSourceEntryBytes] = {};
        const char older[] = "Caf\xe9 \x80"; // Windows-1252: e acute, euro sign
        // The raw bytes go straight to the name's place at offset 130, and sizeof includes the
        // terminating zero. 0xE9 followed by a space is not valid UTF-8, which marks the text as
        // the older kind.
        std::memcpy(record + 130, older, sizeof older);
        PutText(record, 0, 130, "Ordner/\xc3\xa9t\xc3\xa9"); // already UTF-8
        const SourceEntry entry = LoadSourceEntry(record);
        EXPECT_EQ(entry.name, "Caf\xc3\xa9 \xe2\x82\xac");
        // The folder is judged apart from the name in the same record: being valid UTF-8, it stays
        // as it is, where a second decoding would garble it.
        EXPECT_EQ(entry.folder, "Ordner/\xc3\xa9t\xc3\xa9");
    }

    TEST(ProjectFile, OlderCurveKeysMapToTheirNewKeys)
    {
        EXPECT_EQ(ConvertOldCurveKey(2), 69);
        EXPECT_EQ(ConvertOldCurveKey(3), 70);
        EXPECT_EQ(ConvertOldCurveKey(4), 71);
        // Keys 2 to 4 move up by 67; -1 stands for a key with no new counterpart.
        EXPECT_EQ(ConvertOldCurveKey(5), -1);
        for (int32_t version : { 1, 3, 9, 10, 11, 12 })
            EXPECT_TRUE(IsKnownVersion(version)) << version;
        // 2 and 7 lie between accepted versions, so the check is for membership in a set and not
        // for a range.
        for (int32_t version : { 0, 2, 7, 13 })
            EXPECT_FALSE(IsKnownVersion(version)) << version;
    }

    TEST_F(ProjectFileRecords, OlderEffectScaleIsConvertedForOlderVersions)
    {
        show = std::make_unique<testing::FakeSlideshow>(1);
        PlayListEntry* entry = show->AddObject(0);
        uint8_t record[kEffectValuesBytes] = {};
        PutI32(record, 8 * 4, 32768 - 32768); // 0 in the older scale
        PutI32(record, 9 * 4, 32767);
        ApplyEffectValues(*entry, record, 9);
        // The older scale is shifted to start at zero, divided by 10 and shifted back. 0 gives
        // 3276 - 32768 = -29492, and 32767 gives 6553 - 32768 = -26215, the division dropping the
        // remainder.
        EXPECT_EQ(entry->effectParameters[8], (0 + 32768) / 10 - 32768);
        EXPECT_EQ(entry->effectParameters[9], (32767 + 32768) / 10 - 32768);
        // The same record read as version 12 is taken unscaled and replaces the converted value.
        ApplyEffectValues(*entry, record, 12);
        EXPECT_EQ(entry->effectParameters[9], 32767);
        EXPECT_TRUE(entry->flags & kEntryChanged);
    }

} // namespace
} // namespace vistrel
