/*
 * Checks the engine's start and end, the four record pools, and the limits on its pages. A pool
 * gets its memory in chunks of 50 records; a freed record goes back to a free list and is the next
 * one handed out, and the chunks stay until ExitEngine. The fixture starts an engine before each
 * of its tests and ends it afterwards, and the pool table runs the same tests on each of the four
 * record types. Memory is judged by counters per memory type, which is how the tests see chunks
 * and owned blocks come and go.
 */
#include "engine/core/Pools.h"
#include "engine/projects/ObjectRecords.h"

#include "engine/samples/BlockEntry.h"
#include "engine/core/EngineState.h"
#include "engine/core/FlagSet.h"
#include "engine/core/Memory.h"
#include "engine/core/ProgramSettings.h"
#include "engine/samples/PageEntry.h"
#include "engine/samples/PeakPositionListEntry.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/RubberListEntry.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace vistrel {
namespace {

    // The requesters are a member, so they exist before SetUp and until after TearDown, and also
    // catch a box raised while the engine starts or ends. GoogleTest runs TearDown even when a
    // test stops at an ASSERT, so a failed test does not leave its engine to the next one.
    class EngineFixture : public ::testing::Test {
    protected:
        void SetUp() override { ASSERT_EQ(InitEngine(), 1); }
        void TearDown() override { ExitEngine(); }

        // Looks the engine up on each call instead of storing it, since a test may end the engine
        // and start another. Engine() is null after ExitEngine, so E() must not be used in
        // between.
        EngineInfo& E() { return *Engine(); }
        ui::ScriptedRequesters requesters;
    };

    TEST_F(EngineFixture, StartsWithEmptyListsTwoPagesAndItsStartValues)
    {
        EXPECT_EQ(E().pageCount, 2);
        EXPECT_TRUE(CheckList(&E().pages, E().pageCount));
        // Pairs each list with its own counter. The count is kept beside the list and not in its
        // header, so both have to be checked.
        const std::pair<ListHeader*, int32_t*> lists[] = {
            { &E().blockPools, &E().blockPoolCount },
            { &E().freeBlocks, &E().freeBlockCount },
            { &E().playListPools, &E().playListPoolCount },
            { &E().freePlayListEntries, &E().freePlayListEntryCount },
            { &E().rubberPools, &E().rubberPoolCount },
            { &E().freeRubberEntries, &E().freeRubberEntryCount },
            { &E().peakPositionPools, &E().peakPositionPoolCount },
            { &E().freePeakPositionEntries, &E().freePeakPositionEntryCount },
            { &E().waveProjekts, &E().waveProjektCount },
            { &E().slideshows, &E().slideshowCount },
            { &E().positionQueue, &E().positionQueueCount },
            { &E().peakQueue, &E().peakQueueCount },
            { &E().videoCache, &E().videoCacheCount },
            { &E().storyboardClipboard, &E().storyboardClipboardCount },
        };
        for (const auto& [list, count] : lists) {
            EXPECT_EQ(*count, 0);
            EXPECT_TRUE(CheckList(list, 0));
        }
        EXPECT_EQ(E().pageLimit, 8);
        EXPECT_EQ(E().pageClock, 0);
        EXPECT_EQ(E().stripHeight, 22);
        EXPECT_EQ(E().videoStretchThreshold, 11);
        EXPECT_EQ(E().defaultArrangerMode, 3);
        EXPECT_EQ(E().activeSourceProjekt, nullptr);
    }

    // The values an engine without the shell's settings reader works with.
    TEST_F(EngineFixture, GivesTheProgramSettingsTheirStartValues)
    {
        // SetUp has already started an engine, so the settings are wiped and the engine is started
        // a second time. The values checked below are then those in force after a start from blank
        // settings, not leftovers of an earlier test.
        Settings() = ProgramSettings {};
        ExitEngine();
        ASSERT_EQ(InitEngine(), 1);
        const ProgramSettings& s = Settings();
        // Looks at the lowest bit alone; the other option bits are left open.
        EXPECT_EQ(s.UndoOptions & 1, 1);
        EXPECT_EQ(s.UndoDepth, 10);
        EXPECT_EQ(s.StudioBuffer, 8192);
        EXPECT_EQ(s.StudioBufferDirectSound, 8192);
        EXPECT_EQ(s.PlayBufferNumber, 2);
        EXPECT_EQ(s.TestBuffer1, 4096);
        EXPECT_EQ(s.TestBuffer2, 2048);
        EXPECT_EQ(s.GridColor, 12632256);
        EXPECT_EQ(s.TimeWindowBack, 12632256);
        EXPECT_EQ(s.TimeWindowFont, 255);
        EXPECT_EQ(s.ProjectAutoSave, 1);
        EXPECT_EQ(s.MaxWaveLen, 2097152);
    }

    TEST_F(EngineFixture, KeySetsHoldExactlyTheirKeys)
    {
        CFlagSet a;
        a.Init(0, 0, 0, 0);
        for (int key : { 16, 17, 18, 19, 20, 21, 22, 24, 26, 42, 43, 44, 45, 46, 59, 72, 73 })
            a.SetBit(key);
        // Compares whole sets, so a key too many fails just like a missing one.
        EXPECT_EQ(E().keySetA->Equals(a), 1);
        CFlagSet b;
        b.Init(0, 0, 0, 0);
        // A run of 40 keys from 12 to 51; the 16 single keys below bring the set to 56. The gaps,
        // such as 52 to 58, 61 and 63, are part of what is checked.
        for (int key = 12; key <= 51; ++key)
            b.SetBit(key);
        for (int key : { 59, 60, 62, 64, 65, 66, 67, 68, 72, 73, 74, 75, 76, 77, 78, 79 })
            b.SetBit(key);
        EXPECT_EQ(E().keySetB->Equals(b), 1);
    }

    // Uses no fixture, because the counters must be read before an engine exists and again after
    // it has gone.
    TEST(Engine, ExitGivesBackEverythingItAllocated)
    {
        ui::ScriptedRequesters requesters;
        // Has to be a copy, not a reference, or it would follow the counters and the comparison at
        // the end would prove nothing.
        auto before = MemTypeCounters();
        ASSERT_EQ(InitEngine(), 1);
        BlockEntry* block = CreateBlockEntry();
        PlayListEntry* object = CreatePlayListEntry(__FILE__, __LINE__, false);
        FreeBlockEntry(block);
        FreePlayListEntry(object);
        // Still above the start value although the block was freed: freeing returns a record to
        // its pool, and the chunk goes only with the engine.
        EXPECT_GT(MemTypeCounter(kMemBlockChunk), before[kMemBlockChunk]);
        ExitEngine();
        EXPECT_EQ(Engine(), nullptr);
        EXPECT_EQ(MemTypeCounters(), before);
        ExitEngine(); // nothing without an engine state
    }

    // The four pools behind one face.
    struct PoolCase {
        const char* name;
        // Records pass as void* so that one test body serves four types. The give of a case must
        // cast back to exactly the type its take created.
        void* (*take)();
        void (*give)(void*);
        // A pointer to member and not an address, because each test has its own engine; it is
        // applied to the current one as E().*chunkCount.
        int32_t EngineInfo::*chunkCount;
        // The type under which the pool's chunks are counted, in bytes.
        int32_t chunkMemType;
        size_t recordBytes;
    };
    // Test names show the case's name, not the bytes of the record.
    void PrintTo(const PoolCase& c, std::ostream* os) { *os << c.name; }

    // A new pool joins the tests with one record here. Objects are taken in their raw form, which
    // skips the defaults; NewObjectGetsItsPlainDefaults covers the other form.
    const PoolCase kPools[] = {
        { "BlockEntries", [] { return static_cast<void*>(CreateBlockEntry()); },
            [](void* r) { FreeBlockEntry(static_cast<BlockEntry*>(r)); }, &EngineInfo::blockPoolCount,
            kMemBlockChunk, sizeof(BlockEntry) },
        { "PlayListEntries", [] { return static_cast<void*>(CreatePlayListEntry(__FILE__, __LINE__, true)); },
            [](void* r) { FreePlayListEntry(static_cast<PlayListEntry*>(r)); },
            &EngineInfo::playListPoolCount, kMemPlayListChunk, sizeof(PlayListEntry) },
        { "CurvePoints", [] { return static_cast<void*>(CreateRubberListEntry(__FILE__, __LINE__)); },
            [](void* r) { FreeRubberListEntry(static_cast<RubberListEntry*>(r)); },
            &EngineInfo::rubberPoolCount, kMemRubberChunk, sizeof(RubberListEntry) },
        { "PeakPositionEvents",
            [] { return static_cast<void*>(CreatePeakPositionListEntry(__FILE__, __LINE__)); },
            [](void* r) { FreePeakPositionListEntry(static_cast<PeakPositionListEntry*>(r)); },
            &EngineInfo::peakPositionPoolCount, kMemPeakPositionChunk, sizeof(PeakPositionListEntry) },
    };

    // Inherits the fixture as well as the parameter, so each test on each pool starts with a fresh
    // engine and an empty pool.
    class PoolTable : public EngineFixture, public ::testing::WithParamInterface<PoolCase> { };

    TEST_P(PoolTable, FiftyOneTakesMakeTwoChunksAndReuseMakesNone)
    {
        const PoolCase& pool = GetParam();
        int32_t const chunkBytesBefore = MemTypeCounter(pool.chunkMemType);
        std::vector<void*> records;
        // One more than a chunk holds: the first 50 takes use up chunk one, and the 51st has to
        // open the second.
        for (int i = 0; i < 51; ++i) {
            records.push_back(pool.take());
            ASSERT_NE(records.back(), nullptr);
        }
        EXPECT_EQ(E().*pool.chunkCount, 2);
        // The byte count is exact, 2 chunks of 50 records, so a chunk header or padding added to
        // the counted size would fail here.
        EXPECT_EQ(MemTypeCounter(pool.chunkMemType) - chunkBytesBefore, int32_t(2 * 50 * pool.recordBytes));
        // Sorting by address puts a record that was handed out twice next to itself, where
        // adjacent_find sees it.
        std::sort(records.begin(), records.end());
        EXPECT_EQ(std::adjacent_find(records.begin(), records.end()), records.end())
            << "a record handed out twice";
        for (void* r : records)
            pool.give(r);
        records.clear();
        // 100 takes need every record of both chunks. If a single one had been lost on its way
        // back, a third chunk would appear.
        for (int i = 0; i < 100; ++i)
            records.push_back(pool.take());
        EXPECT_EQ(E().*pool.chunkCount, 2);
        EXPECT_EQ(std::count(records.begin(), records.end(), nullptr), 0);
        for (void* r : records)
            pool.give(r);
    }

    TEST_P(PoolTable, TheRecordJustFreedIsHandedOutNext)
    {
        const PoolCase& pool = GetParam();
        void* first = pool.take();
        void* second = pool.take();
        pool.give(first);
        EXPECT_EQ(pool.take(), first);
        // Now both are free, and the one freed last has to come out first. A pool that worked as a
        // queue would fail this and the check above.
        pool.give(second);
        pool.give(first);
        EXPECT_EQ(pool.take(), first);
        pool.give(first);
    }

    TEST_P(PoolTable, FreeingNullReportsAndChangesNothing)
    {
        const PoolCase& pool = GetParam();
        // Gives the pool a chunk and a filled free list before the snapshot, so that damage to a
        // pool in use would show.
        void* record = pool.take();
        pool.give(record);
        EngineInfo before = E();
        pool.give(nullptr);
        // Covers the counters and list headers stored in EngineInfo itself, not the records they
        // point to. The copy serves only for this comparison; its list headers still refer to the
        // engine's own nodes.
        EXPECT_EQ(std::memcmp(&before, &E(), sizeof(EngineInfo)), 0);
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_NE(requesters.Shown()[0].text.find("Internal Error"), std::string::npos);
    }

    INSTANTIATE_TEST_SUITE_P(Pools, PoolTable, ::testing::ValuesIn(kPools),
        [](const auto& info) { return std::string(info.param.name); });

    // A new chunk is handed out from its lowest address upwards. The loop starts at 1 because the
    // first record is taken before it, and it stops at 50 because the next record would come from
    // another chunk, with no fixed distance to this one.
    TEST_F(EngineFixture, FirstChunkHandsOutRecordsInAddressOrder)
    {
        BlockEntry* previous = CreateBlockEntry();
        for (int i = 1; i < 50; ++i) {
            BlockEntry* next = CreateBlockEntry();
            EXPECT_EQ(next, previous + 1);
            previous = next;
        }
    }

    TEST_F(EngineFixture, RawPlayListEntryIsAllZeroBytes)
    {
        // Dirties a record, frees it and takes it again in raw form. The zero bytes found then
        // must come from the raw creation, not from memory that was clean already.
        auto* used = CreatePlayListEntry(__FILE__, __LINE__, false);
        // The cast to void* states that overwriting a class object bytewise is intended; some
        // compilers warn without it.
        std::memset(static_cast<void*>(used), 0x77, sizeof(PlayListEntry));
        // The owned parts must stay valid for the free below.
        used->playState = {};
        // The free goes through the curves, so the list has to be a valid empty one again and not
        // a header full of 0x77.
        NewList(&used->curves, &used->curveCount);
        // Keep the links and what the entry would own out of the dirt.
        used->node = {};
        // An entry frees what these pointers lead to. Left at the fill pattern, they would be
        // passed on as addresses to release. A newly added owning member needs the same treatment
        // here.
        used->pictureBlock = used->auxRecord = used->plugInGraph = used->chapterData = nullptr;
        used->colourTable = nullptr;
        used->titleData = nullptr;
        FreePlayListEntry(used);
        auto* raw = CreatePlayListEntry(__FILE__, __LINE__, true);
        // Relies on the record just freed being handed out next. With another record, the check
        // for zeros could pass without testing anything.
        ASSERT_EQ(raw, used);
        auto* bytes = reinterpret_cast<unsigned char*>(raw);
        EXPECT_TRUE(
            std::all_of(bytes, bytes + sizeof(PlayListEntry), [](unsigned char b) { return b == 0; }));
        FreePlayListEntry(raw);
    }

    TEST_F(EngineFixture, NewObjectGetsItsPlainDefaults)
    {
        PlayListEntry* e = CreatePlayListEntry(__FILE__, __LINE__, false);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->lowerBound, -30000);
        EXPECT_EQ(e->upperBound, 30000);
        EXPECT_EQ(e->firstColour, 0x6e0000u);
        EXPECT_EQ(e->secondColour, 0xffffffu);
        EXPECT_EQ(e->volume, 65535);
        EXPECT_EQ(e->sourceTempo, 120.0f);
        EXPECT_EQ(e->linkWords[3], -1);
        EXPECT_EQ(e->pictureSettings[0], 5);
        EXPECT_EQ(e->pictureSettings[20], 15);
        EXPECT_EQ(e->floats[3], 100.0f);
        EXPECT_EQ(e->stretchLink, -1);
        EXPECT_EQ(e->activeCurve, -1);
        EXPECT_EQ(e->curveSwitches.GetCount(), 4);
        // Takes the count as it stands, so this shows that list and count agree, not that the list
        // is empty.
        EXPECT_TRUE(CheckList(&e->curves, e->curveCount));
        EXPECT_EQ(e->flags, 0u);
        FreePlayListEntry(e);
    }

    TEST_F(EngineFixture, CurvePointsAndEventsStartWithTheirValueWords)
    {
        RubberListEntry* point = CreateRubberListEntry(__FILE__, __LINE__);
        EXPECT_EQ(point->value, 30000);
        EXPECT_EQ(point->state, 0);
        EXPECT_EQ(point->relativePosition, -1.0);
        PeakPositionListEntry* event = CreatePeakPositionListEntry(__FILE__, __LINE__);
        EXPECT_EQ(event->leftPeak, 30000);
        FreeRubberListEntry(point);
        FreePeakPositionListEntry(event);
    }

    // The three functions differ in how they treat the count: FreeRubberList resets the one it is
    // given, while FreeBlockList and FreePlayList take none. A caller that keeps a count for those
    // two has to reset it itself.
    TEST_F(EngineFixture, ListFreesGiveEveryRecordBack)
    {
        ListHeader blocks;
        int32_t blockCount;
        NewList(&blocks, &blockCount);
        ListHeader points;
        int32_t pointCount;
        NewList(&points, &pointCount);
        ListHeader objects;
        // A list may be kept without a counter; NewList and AddTail then get null for it.
        NewList(&objects, nullptr);
        for (int i = 0; i < 3; ++i) {
            AddTail(&blocks, &CreateBlockEntry()->node, &blockCount);
            AddTail(&points, &CreateRubberListEntry(__FILE__, __LINE__)->node, &pointCount);
            AddTail(&objects, &CreatePlayListEntry(__FILE__, __LINE__, false)->node, nullptr);
        }
        FreeBlockList(&blocks);
        FreeRubberList(&points, &pointCount);
        FreePlayList(&objects);
        EXPECT_TRUE(CheckList(&blocks, 0));
        EXPECT_EQ(blockCount, 3); // not maintained by FreeBlockList
        EXPECT_TRUE(CheckList(&points, 0));
        EXPECT_EQ(pointCount, 0);
        EXPECT_TRUE(CheckList(&objects, 0));
        // Three records came from a chunk of 50, which left 47 free; the 3 returned ones make it
        // 50 again. A lower number would mean a record was emptied out of the list but not given
        // back.
        EXPECT_EQ(E().freeBlockCount, 50);
        EXPECT_EQ(E().freeRubberEntryCount, 50);
        EXPECT_EQ(E().freePlayListEntryCount, 50);
    }

    // An entry owns its colour table, picture block and auxiliary record once they are attached.
    // The test must not free them itself, as FreePlayListEntry does so.
    TEST_F(EngineFixture, FreeingAnObjectReleasesWhatItOwns)
    {
        int32_t const tables = MemTypeCounter(kMemPictureEffectTable);
        int32_t const blocks = MemTypeCounter(kMemPictureBlock);
        PlayListEntry* e = CreatePlayListEntry(__FILE__, __LINE__, false);
        // Owned parts are allocated with the engine's own function, size and memory type, so that
        // their release brings the counter of that type back to its old value.
        e->colourTable
            = static_cast<uint8_t*>(MyGlobalAllocMemPtr(kEntryColourTableBytes, kMemPictureEffectTable));
        e->pictureBlock = MyGlobalAllocMemPtr(kEntryPictureBlockBytes, kMemPictureBlock);
        e->auxRecord = MyGlobalAllocMemPtr(kEntryAuxRecordBytes, kEntryAuxRecordMemType);
        FreePlayListEntry(e);
        EXPECT_EQ(MemTypeCounter(kMemPictureEffectTable), tables);
        EXPECT_EQ(MemTypeCounter(kMemPictureBlock), blocks);
    }

    struct SparePagesCase {
        const char* name;
        int32_t waveProjekts;
        int32_t slideshows;
        int32_t pagesLeft;
    };
    void PrintTo(const SparePagesCase& c, std::ostream* os) { *os << c.name; }

    // One open project of either kind is enough to keep the pages; the third number is what
    // remains of five.
    const SparePagesCase kSparePages[] = {
        { "NoProjectLeavesTwo", 0, 0, 2 },
        { "OpenWaveProjectKeepsAll", 1, 0, 5 },
        { "OpenSlideshowKeepsAll", 0, 1, 5 },
    };

    class ReleaseSparePagesTable : public EngineFixture,
                                   public ::testing::WithParamInterface<SparePagesCase> { };

    TEST_P(ReleaseSparePagesTable, FreesFromTheHeadDownToTwoOnlyWithoutProjects)
    {
        // Three pages on top of the two from the start make five, still below the limit of 8, so
        // unforced requests succeed.
        for (int i = 0; i < 3; ++i)
            ASSERT_NE(AllocPageEntry(false), nullptr);
        ASSERT_EQ(E().pageCount, 5);
        // Remembers the page at the tail. Still finding it there after the release shows that
        // pages were taken from the head. The cast needs the list node to be the first member of
        // PageEntry.
        auto* last = reinterpret_cast<PageEntry*>(E().pages.tailPred);
        int32_t const pageBytes = MemTypeCounter(kMemPage);
        // Only the counters are set, with no projects in the lists, which is enough for the
        // decision under test. They go back to 0 right after the call, so that the engine does not
        // end with counts that contradict its empty lists.
        E().waveProjektCount = GetParam().waveProjekts;
        E().slideshowCount = GetParam().slideshows;
        ReleaseSparePages();
        E().waveProjektCount = 0;
        E().slideshowCount = 0;
        EXPECT_EQ(E().pageCount, GetParam().pagesLeft);
        EXPECT_TRUE(CheckList(&E().pages, E().pageCount));
        EXPECT_EQ(reinterpret_cast<PageEntry*>(E().pages.tailPred), last);
        // With no project open, 5 - 2 = 3 pages' worth of bytes must be gone; in the other cases
        // 0.
        EXPECT_EQ(pageBytes - MemTypeCounter(kMemPage), (5 - GetParam().pagesLeft) * kPageBytes);
    }

    INSTANTIATE_TEST_SUITE_P(Pools, ReleaseSparePagesTable, ::testing::ValuesIn(kSparePages),
        [](const auto& info) { return std::string(info.param.name); });

    TEST_F(EngineFixture, PageLimitRefusesUnforcedPages)
    {
        // Starts at 2 pages and adds 6 to reach the limit of 8. The next unforced request gets
        // null, and the forced one still gets a ninth page, so the limit binds only callers that
        // can do without.
        while (E().pageCount < E().pageLimit)
            ASSERT_NE(AllocPageEntry(false), nullptr);
        EXPECT_EQ(AllocPageEntry(false), nullptr);
        EXPECT_NE(AllocPageEntry(true), nullptr);
        EXPECT_EQ(E().pageCount, E().pageLimit + 1);
    }

    // Two threads keep taking without giving back, so that the pool grows again
    // and again while the other thread empties it; then both give everything
    // back.
    TEST_F(EngineFixture, TwoThreadsTakingEventsNeverGetNull)
    {
        // 20000 events need 400 chunks of 50 for one thread alone, and up to 800 if both hold
        // theirs at the same time.
        constexpr int kTakesPerThread = 20000;
        // Counted here and checked after the threads have ended; atomic because both may add to it
        // at once.
        std::atomic<int> nulls { 0 };
        auto worker = [&nulls] {
            std::vector<PeakPositionListEntry*> taken;
            taken.reserve(kTakesPerThread);
            for (int i = 0; i < kTakesPerThread; ++i) {
                if (PeakPositionListEntry* e = CreatePeakPositionListEntry(__FILE__, __LINE__))
                    taken.push_back(e);
                else
                    ++nulls;
            }
            for (PeakPositionListEntry* e : taken)
                FreePeakPositionListEntry(e);
        };
        std::thread a(worker);
        std::thread b(worker);
        // Both threads must have ended before the engine's counts are read below, as those reads
        // take no lock.
        a.join();
        b.join();
        EXPECT_EQ(nulls.load(), 0);
        // Each chunk adds 50 records, so with everything returned the free count must be 50 times
        // the chunk count. An update lost between the threads would break this or the list check
        // below.
        EXPECT_EQ(E().freePeakPositionEntryCount, E().peakPositionPoolCount * 50);
        EXPECT_TRUE(CheckList(&E().freePeakPositionEntries, E().freePeakPositionEntryCount));
    }

#ifdef VISTREL_SANITIZE
    TEST(PoolsDeathTest, UseOfAFreedRecordFails)
    {
        // This style starts the test program afresh for the child process instead of going on from
        // a plain fork, which is the sounder way when other threads may exist.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The block runs in the child process, so it sets up its own requesters and engine.
        // Freeing a record leaves its chunk allocated, so the sanitizer can notice the write to it
        // only because the freed record is marked as poisoned; that is the report expected here.
        EXPECT_DEATH(
            {
                ui::ScriptedRequesters requesters;
                InitEngine();
                BlockEntry* entry = CreateBlockEntry();
                FreeBlockEntry(entry);
                entry->size = 1;
            },
            "use-after-poison");
    }
#endif

} // namespace
} // namespace vistrel
