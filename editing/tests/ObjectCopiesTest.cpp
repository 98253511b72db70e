/*
 * Copies play list entries and checks that a copy shares no owned memory with its source. The
 * tests build an entry by hand, copy it through CopyPlayListEntry or DuplicatePlayListEntry,
 * compare the fields and free both entries. The fixture reads the allocation counters before the
 * engine starts and again after it ends, so a block that is not freed exactly once shows up as a
 * difference. FakeTitles serves as the registered video service and draws title data from the same
 * counted allocator. A test must therefore free its own entries before TearDown runs.
 */
#include "editing/ObjectCopies.h"

#include "engine/core/EngineState.h"
#include "engine/core/Memory.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/core/Pools.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/RubberCurves.h"
#include "engine/projects/RubberListEntry.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/VideoService.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>

namespace vistrel {
namespace {

    // Used for allocating, copying and freeing alike. The ownership test reads byte 135, the last
    // of the 136, so that index must follow any change here.
    constexpr int32_t kTitleBytes = 136;

    // Title data as the title subsystem keeps it: a block the object owns.
    class FakeTitles : public VideoService {
    public:
        // Replaces the destination's pointer without looking at it, so the destination must not
        // own title data yet. The source must hold a full kTitleBytes block.
        void CopyTitleData(PlayListEntry& destination, const PlayListEntry& source) override
        {
            void* copy = MyGlobalAllocMemPtr(kTitleBytes, kMemTitle);
            std::memcpy(copy, source.titleData, kTitleBytes);
            destination.titleData = static_cast<TitleRecord*>(copy);
        }
        // Size and type repeat those of the allocation, because the counters checked in TearDown
        // are kept by memory type.
        void FreeTitleData(PlayListEntry& entry) override
        {
            MyGlobalFreeMem(entry.titleData, kTitleBytes, kMemTitle);
            entry.titleData = nullptr;
        }
    };

    class ObjectCopiesTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            // Taken before InitEngine, so that whatever the engine itself allocates is also
            // covered by the comparison after ExitEngine.
            before = MemTypeCounters();
            ASSERT_EQ(InitEngine(), 1);
            RegisterVideoService(&titles);
            Settings().StudioBuffer = 16;
        }
        void TearDown() override
        {
            // The service is a member of the fixture, so the registration is withdrawn before the
            // object goes away.
            RegisterVideoService(nullptr);
            ExitEngine();
            // Compares only after the engine has shut down, the same state in which the counters
            // were first read.
            EXPECT_EQ(MemTypeCounters(), before) << "a copy or its source leaked or was freed twice";
        }

        // Runs no constructor: the result is a raw block with the same byte throughout. The entry
        // that receives it becomes its owner, so the type must be the one under which that part is
        // freed.
        template <typename T> T* Filled(int32_t bytes, int32_t type, int fill)
        {
            void* block = MyGlobalAllocMemPtr(bytes, type);
            std::memset(block, fill, size_t(bytes));
            return static_cast<T*>(block);
        }

        ui::ScriptedRequesters requesters;
        FakeTitles titles;
        std::array<int32_t, kMemTypeCount> before {};
        // Source track and project records are large; keep them off the stack.
        std::unique_ptr<SampleInfo> sourceTrack = std::make_unique<SampleInfo>();
        // Entries hold plain pointers to these two records, which live until the fixture is
        // destroyed, after the tests have freed their entries.
        std::unique_ptr<ProjektInfo> sourceProjekt = std::make_unique<ProjektInfo>();
    };

    // The entry must have a curve under this key with at least one point, as neither lookup is
    // checked here.
    int32_t FirstPointValue(PlayListEntry* entry, int32_t key)
    {
        RubberCurve* curve = FindRubberCurve(entry, key, false);
        return reinterpret_cast<RubberListEntry*>(FirstNode(&curve->points))->value;
    }

    TEST_F(ObjectCopiesTest, CopyOwnsEverythingAndOutlivesNothing)
    {
        // The visual effect flag matters for the picture block: the next test shows that a source
        // flagged as a picture does not get its block copied.
        sourceTrack->sampleFlags = kSampleVisualEffect;
        sourceProjekt->sampleFlags = kSampleTitle;
        PlayListEntry* original = CreatePlayListEntry(__FILE__, __LINE__, false);
        original->sourceTrack = sourceTrack.get();
        original->sourceProjekt = sourceProjekt.get();
        RubberCurve* curve = NewRubberCurve(original, 8);
        curve->furtherWord = 77;
        // The two points differ in every value, so a swapped or repeated point would be noticed in
        // the copy.
        AppendRubberPoint(curve, 100, 2000, 1, 0.25);
        AppendRubberPoint(curve, 200, -3000, 0, 0.75);
        // Each block gets its own fill byte, which tells the parts apart when they are compared
        // and when the source is read again at the end.
        original->titleData = Filled<TitleRecord>(kTitleBytes, kMemTitle, 0x11);
        original->pictureBlock = Filled<void>(kEntryPictureBlockBytes, kMemPictureBlock, 0x22);
        original->colourTable = Filled<uint8_t>(kEntryColourTableBytes, kMemPictureEffectTable, 0x33);
        original->auxRecord = Filled<void>(kEntryAuxRecordBytes, kEntryAuxRecordMemType, 0x44);
        original->linkId = 1700000000;
        original->linkKind = 1;
        // One flag that belongs to the single object and one that describes it: the copy is
        // expected to drop the focus and keep the other.
        original->flags3 = kEntryFocus | kEntryEndAtSourceEnd;
        original->volume = 1234;

        PlayListEntry* copy = CreatePlayListEntry(__FILE__, __LINE__, true);
        CopyPlayListEntry(copy, original, kCopyModeDuplicate);
        EXPECT_EQ(copy->volume, 1234);
        EXPECT_EQ(copy->flags3, kEntryEndAtSourceEnd);
        // The link is not inherited, although the source has both an id and a kind.
        EXPECT_EQ(copy->linkId, 0);
        EXPECT_EQ(copy->linkKind, 0);
        ASSERT_EQ(copy->curveCount, 1);
        RubberCurve* copiedCurve = FindRubberCurve(copy, 8, false);
        ASSERT_NE(copiedCurve, curve);
        EXPECT_EQ(copiedCurve->furtherWord, 77);
        ASSERT_EQ(copiedCurve->pointCount, 2);
        // The tail's predecessor is the last node of the list, here the point appended second, at
        // position 200.
        auto* last = reinterpret_cast<RubberListEntry*>(copiedCurve->points.tailPred);
        EXPECT_EQ(last->position, 200);
        EXPECT_EQ(last->value, -3000);
        EXPECT_EQ(last->relativePosition, 0.75);
        // Checks that each owned part is present in the copy and lies at another address than the
        // source's.
        for (auto [mine, theirs] : { std::pair<void*, void*> { copy->titleData, original->titleData },
                 { copy->pictureBlock, original->pictureBlock }, { copy->colourTable, original->colourTable },
                 { copy->auxRecord, original->auxRecord } }) {
            ASSERT_NE(mine, nullptr);
            EXPECT_NE(mine, theirs);
        }
        // The contents are compared before the copy is overwritten below; afterwards they differ
        // on purpose.
        EXPECT_EQ(std::memcmp(copy->titleData, original->titleData, kTitleBytes), 0);
        EXPECT_EQ(std::memcmp(copy->colourTable, original->colourTable, kEntryColourTableBytes), 0);
        EXPECT_EQ(std::memcmp(copy->auxRecord, original->auxRecord, kEntryAuxRecordBytes), 0);

        // Change the copy, then free it: the original must be whole (the
        // sanitizer reports any part the two still shared).
        reinterpret_cast<RubberListEntry*>(FirstNode(&copiedCurve->points))->value = 9;
        std::memset(copy->titleData, 0x55, kTitleBytes);
        std::memset(copy->pictureBlock, 0x55, kEntryPictureBlockBytes);
        FreePlayListEntry(copy);
        // Read after the copy is gone. The copy's first point was set to 9, so 2000 here means the
        // two curves have separate points.
        EXPECT_EQ(FirstPointValue(original, 8), 2000);
        EXPECT_EQ(static_cast<unsigned char*>(static_cast<void*>(original->titleData))[135], 0x11);
        EXPECT_EQ(static_cast<unsigned char*>(original->pictureBlock)[87], 0x22);
        EXPECT_EQ(original->colourTable[767], 0x33);
        EXPECT_EQ(static_cast<unsigned char*>(original->auxRecord)[47], 0x44);
        EXPECT_EQ(original->linkKind, 1);
        FreePlayListEntry(original);
    }

    TEST_F(ObjectCopiesTest, OwnedPartsAreNotSharedWhenTheSourceKindDoesNotCopyThem)
    {
        // A picture block on an object whose source is no visual effect is not
        // copied; the copy must not keep the source's pointer either.
        sourceTrack->sampleFlags = kSamplePicture;
        // No title, curve or other block is set, so the picture block is the only owned part in
        // play.
        PlayListEntry* original = CreatePlayListEntry(__FILE__, __LINE__, false);
        original->sourceTrack = sourceTrack.get();
        original->pictureBlock = Filled<void>(kEntryPictureBlockBytes, kMemPictureBlock, 0x22);
        PlayListEntry* copy = CreatePlayListEntry(__FILE__, __LINE__, true);
        CopyPlayListEntry(copy, original, kCopyModeDuplicate);
        // A pointer carried over would be released by both frees below, and the counters would no
        // longer match.
        EXPECT_EQ(copy->pictureBlock, nullptr);
        FreePlayListEntry(copy);
        FreePlayListEntry(original);
    }

    struct PlayStateCase {
        const char* name;
        int32_t sampleFlags;
        int32_t mode;
        // Whether the copy should come with an input buffer of its own.
        bool setUp;
    };
    // Test names show the case's name, not the bytes of the record.
    void PrintTo(const PlayStateCase& c, std::ostream* os) { *os << c.name; }

    class CopiedPlayState : public ObjectCopiesTest, public ::testing::WithParamInterface<PlayStateCase> { };

    // Splits the play state in two: settings must reach the copy in every case, running values
    // must be cleared in every case, and only the input buffer depends on source kind and mode.
    TEST_P(CopiedPlayState, KeepsItsSettingsAndStartsAfresh)
    {
        sourceTrack->sampleFlags = GetParam().sampleFlags;
        PlayListEntry* original = CreatePlayListEntry(__FILE__, __LINE__, false);
        original->sourceTrack = sourceTrack.get();
        EntryPlayState& running = original->playState;
        // Settings, given values that differ from zero so that a copy which skipped them would
        // fail.
        running.stretchKind = 1;
        running.speed = 1.5f;
        running.pitch = -2.0f;
        running.sampleFormat = 1;
        // Progress of a playback under way, which must not leak into the copy.
        running.phase = 0x8000;
        running.counters[1] = 12;
        running.flags = kPlayStatePrimed;
        PlayListEntry* copy = CreatePlayListEntry(__FILE__, __LINE__, true);
        CopyPlayListEntry(copy, original, GetParam().mode);
        EntryPlayState const& fresh = copy->playState;
        EXPECT_EQ(fresh.stretchKind, 1);
        EXPECT_EQ(fresh.speed, 1.5f);
        EXPECT_EQ(fresh.pitch, -2.0f);
        EXPECT_EQ(fresh.sampleFormat, 1);
        EXPECT_EQ(fresh.phase, 0u);
        EXPECT_EQ(fresh.counters[1], 0);
        EXPECT_EQ(fresh.flags, 0);
        EXPECT_EQ(fresh.queuedCount, 0);
        // With set-up the buffer holds 4 * 32 = 128 bytes; without it the pointer is null and the
        // size 0.
        EXPECT_EQ(fresh.inputBuffer != nullptr, GetParam().setUp);
        EXPECT_EQ(fresh.inputBytes, GetParam().setUp ? 4 * 32 : 0);
        FreePlayListEntry(copy);
        FreePlayListEntry(original);
    }

    // The third row differs from the first only in the mode, and the fourth only in the source
    // kind, so each shows one reason for leaving out the set-up.
    const PlayStateCase kPlayStates[] = {
        { "AudioIsSetUp", kSampleInMemory, kCopyModeDuplicate, true },
        { "FileAudioIsSetUp", kSampleInFile, 4, true },
        { "ModeEightSkipsTheSetUp", kSampleInMemory, kCopySkipPlayState, false },
        { "PictureHasNoPlayState", kSamplePicture, kCopyModeDuplicate, false },
    };
    // The case name becomes part of the test name, so it must be unique and made of letters and
    // digits.
    INSTANTIATE_TEST_SUITE_P(, CopiedPlayState, ::testing::ValuesIn(kPlayStates),
        [](const auto& info) { return std::string(info.param.name); });

    TEST_F(ObjectCopiesTest, DuplicateLocksItsSourceAndLeavesTheGroup)
    {
        sourceTrack->sampleFlags = kSamplePicture;
        PlayListEntry* original = CreatePlayListEntry(__FILE__, __LINE__, false);
        original->sourceTrack = sourceTrack.get();
        original->groupId = 12;
        original->start = 500;
        std::strcpy(original->text, "Holiday");
        PlayListEntry* duplicate = DuplicatePlayListEntry(original);
        ASSERT_NE(duplicate, nullptr);
        ASSERT_NE(duplicate, original);
        // The original got its source by plain assignment, without a lock, so the single user
        // counted is the duplicate.
        EXPECT_EQ(sourceTrack->si_Users, 1);
        // The group number 12 is dropped while start and text are kept.
        EXPECT_EQ(duplicate->groupId, 0);
        EXPECT_EQ(duplicate->start, 500);
        EXPECT_STREQ(duplicate->text, "Holiday");
        // A null source gives null back and creates no entry that would have to be freed.
        EXPECT_EQ(DuplicatePlayListEntry(nullptr), nullptr);
        FreePlayListEntry(duplicate);
        FreePlayListEntry(original);
    }

} // namespace
} // namespace vistrel
