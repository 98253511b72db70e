/*
 * Copies objects out of a span of one track into another and checks where the copies land, which
 * part of the source they play and what fades they keep. The fixture builds three bare samples
 * without a project: objects on the track play the source, and the copies go to the target. Each
 * object holds a lock on the source, so the user count tells whether copying took its own lock.
 * TearDown gives one lock back for each object left on either track, then expects a count of zero
 * and the memory counters from before the engine started. The last test takes the same route
 * through the registered editing service.
 */
#include "editing/RangeClipboard.h"

#include "editing/EditingServices.h"
#include "editing/ObjectCopies.h"
#include "engine/core/EngineState.h"
#include "engine/core/Memory.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/core/Pools.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/core/ProgramSettings.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/EditingService.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    class RangeClipboardTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            // Taken before InitEngine and compared after ExitEngine, so the memory of the engine
            // itself must also be given back.
            before = MemTypeCounters();
            ASSERT_EQ(InitEngine(), 1);
            Settings().StudioBuffer = 16;
            source = CreateSample(nullptr, 100, 16, kSampleInMemory | kSampleMono, "", false);
            track = CreateSample(nullptr, 10, 16, kSampleInMemory | kSampleStereo, "", false);
            target = CreateSample(nullptr, 10, 16, kSampleInMemory | kSampleStereo, "", false);
            ASSERT_TRUE(source && track && target);
        }
        void TearDown() override
        {
            // The order matters: an entry's source is unlocked while the entry can still be read,
            // then the entry is freed, then its track. The source goes last because objects on
            // both tracks point to it.
            for (SampleInfo* t : { track, target }) {
                while (ListNode* node = RemHead(&t->playList, &t->entryCount)) {
                    // The cast relies on the list node standing at the very start of
                    // PlayListEntry.
                    auto* entry = reinterpret_cast<PlayListEntry*>(node);
                    UnLockSample(entry->sourceTrack);
                    FreePlayListEntry(entry);
                }
                DeleteOneSample(nullptr, t);
            }
            EXPECT_EQ(source->si_Users, 0) << "a copy's source lock was not taken or not given back";
            DeleteOneSample(nullptr, source);
            ExitEngine();
            EXPECT_EQ(MemTypeCounters(), before);
        }

        // An object [start, end) of `on` playing [sourceStart, sourceEnd) of
        // the source, holding its lock as placed objects do.
        PlayListEntry* AddObject(SampleInfo* on, int32_t start, int32_t end, int32_t sourceStart,
            int32_t sourceEnd, int32_t fadeIn = 0, int32_t fadeOut = 0)
        {
            PlayListEntry* entry = CreatePlayListEntry(__FILE__, __LINE__, false);
            entry->sourceTrack = source;
            entry->start = start;
            entry->end = end;
            entry->sourceStart = sourceStart;
            entry->sourceEnd = sourceEnd;
            entry->fadeIn = fadeIn;
            entry->fadeOut = fadeOut;
            // Pairs with the UnLockSample in TearDown. Without it the user count would fall below
            // zero there.
            LockSample(source);
            // Objects are appended and not sorted in, so a test that needs a track in time order
            // must add them in that order.
            AddTail(&on->playList, &entry->node, &on->entryCount);
            return entry;
        }

        static std::vector<PlayListEntry*> Objects(const SampleInfo* on)
        {
            std::vector<PlayListEntry*> objects;
            for (ListNode* node = FirstNode(&on->playList); node; node = NextNode(node))
                objects.push_back(reinterpret_cast<PlayListEntry*>(node));
            return objects;
        }

        ui::ScriptedRequesters requesters;
        std::array<int32_t, kMemTypeCount> before {};
        SampleInfo* source = nullptr;
        SampleInfo* track = nullptr;
        SampleInfo* target = nullptr;
    };

    // One object copied out of the span [1000, 3000]; the copy's place is
    // relative to 1000 and at most 2000 long.
    struct ClipCase {
        const char* name;
        // These are the object's values in the track's own time; the wanted values below count
        // from 1000, where the span begins.
        int32_t start, end, sourceStart, sourceEnd, fadeIn, fadeOut;
        int32_t wantStart, wantEnd, wantSourceStart, wantSourceEnd, wantFadeIn, wantFadeOut;
    };
    // Test names show the case's name, not the bytes of the record.
    void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }
    // In CrossesTheEnd the object [2500, 3500) moves to 1500 and is cut at 2000, so 500 samples
    // fall away and the source ends at 500 instead of 1000. Touching objects give copies of length
    // zero. In FadeInLongerThanTheCopy 300 samples remain: the fade-in of 500 shrinks to 300 and
    // leaves nothing for the fade-out.
    const ClipCase kClipCases[] = {
        { "Inside", 1200, 1800, 40, 640, 100, 200, 200, 800, 40, 640, 100, 200 },
        // [500, 1500) from source 0: the first 500 samples fall away.
        { "CrossesTheStart", 500, 1500, 0, 1000, 0, 0, 0, 500, 500, 1000, 0, 0 },
        { "CrossesTheEnd", 2500, 3500, 0, 1000, 0, 0, 1500, 2000, 0, 500, 0, 0 },
        { "CoversTheSpan", 500, 3500, 0, 3000, 0, 0, 0, 2000, 500, 2500, 0, 0 },
        { "TouchesTheEnd", 3000, 4000, 0, 1000, 0, 0, 2000, 2000, 0, 0, 0, 0 },
        { "TouchesTheStart", 0, 1000, 0, 1000, 0, 0, 0, 0, 1000, 1000, 0, 0 },
        // 600 samples long: the fade-in fits, the fade-out gets what is left.
        { "FadesShrinkToTheLength", 1200, 1800, 0, 600, 100, 900, 200, 800, 0, 600, 100, 500 },
        { "FadeInLongerThanTheCopy", 2700, 3300, 0, 600, 500, 200, 1700, 2000, 0, 300, 300, 0 },
    };
    class CopyObjectClippedTable : public RangeClipboardTest,
                                   public ::testing::WithParamInterface<ClipCase> { };

    TEST_P(CopyObjectClippedTable, ClipsShiftsAndLocksTheSource)
    {
        const ClipCase& c = GetParam();
        PlayListEntry* object
            = AddObject(track, c.start, c.end, c.sourceStart, c.sourceEnd, c.fadeIn, c.fadeOut);
        std::strncpy(object->name, "Beach", sizeof object->name - 1);
        // With no object to follow, the copy goes onto an empty target, so its count must be
        // exactly one afterwards.
        PlayListEntry* copy
            = CopyObjectClipped(track, target, object, nullptr, 1000, 3000, kCopyModeDuplicate);
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(copy, object);
        EXPECT_EQ(target->entryCount, 1);
        // Checks the list's links against the count, which a wrong insertion could leave out of
        // step.
        EXPECT_TRUE(CheckList(&target->playList, target->entryCount));
        EXPECT_EQ(copy->start, c.wantStart);
        EXPECT_EQ(copy->end, c.wantEnd);
        EXPECT_EQ(copy->sourceStart, c.wantSourceStart);
        EXPECT_EQ(copy->sourceEnd, c.wantSourceEnd);
        EXPECT_EQ(copy->fadeIn, c.wantFadeIn);
        EXPECT_EQ(copy->fadeOut, c.wantFadeOut);
        EXPECT_STREQ(copy->name, "Beach");
        // One lock is held by the object and one by its copy.
        EXPECT_EQ(source->si_Users, 2);
        // The original is left as it was.
        EXPECT_EQ(object->start, c.start);
        EXPECT_EQ(object->sourceStart, c.sourceStart);
    }
    // googletest takes letters, digits and underscores in these names, and they must be unique, so
    // a new case needs a name of that kind.
    INSTANTIATE_TEST_SUITE_P(Span, CopyObjectClippedTable, ::testing::ValuesIn(kClipCases),
        [](const auto& info) { return std::string(info.param.name); });

    // The target already has two objects, so a copy simply appended would land behind the second.
    // It must come directly after the object passed in, between the two.
    TEST_F(RangeClipboardTest, ACopyFollowsTheObjectItIsPlacedAfter)
    {
        PlayListEntry* first = AddObject(target, 0, 10, 0, 10);
        PlayListEntry* last = AddObject(target, 90, 100, 0, 10);
        PlayListEntry* object = AddObject(track, 1050, 1060, 0, 10);
        PlayListEntry* copy = CopyObjectClipped(track, target, object, first, 1000, 3000, kCopyModeDuplicate);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(Objects(target), (std::vector<PlayListEntry*> { first, copy, last }));
        EXPECT_EQ(target->entryCount, 3);
        EXPECT_TRUE(CheckList(&target->playList, target->entryCount));
    }

    // Seven objects lie on the track and five meet the span. One ends at 500 and one begins at
    // 3001, and both stay out, while those that meet 1000 or 3000 exactly come along with no
    // length.
    TEST_F(RangeClipboardTest, ObjectsMeetingTheSpanAreCopiedInOrderIncludingTouchingOnes)
    {
        AddObject(track, 0, 500, 0, 500); // ends before the span
        AddObject(track, 500, 1000, 0, 500); // touches the start
        AddObject(track, 500, 1500, 0, 1000);
        PlayListEntry* transition = AddObject(track, 1400, 1500, 0, 100);
        transition->flags2 = kEntryAttached;
        AddObject(track, 1600, 2000, 0, 400);
        AddObject(track, 3000, 4000, 0, 1000); // touches the end
        AddObject(track, 3001, 4000, 0, 999); // begins after the span

        ASSERT_TRUE(CopyTrackObjectsInRange(track, target, 1000, 3000, kCopyModeDuplicate));
        struct Want {
            int32_t start, end, sourceStart;
        };
        // The object [500, 1500) loses its first 500 samples, so its copy is [0, 500) from source
        // 500. The attached one, [1400, 1500), lies inside the span and just moves to [400, 500).
        const Want want[]
            = { { 0, 0, 500 }, { 0, 500, 500 }, { 400, 500, 0 }, { 600, 1000, 0 }, { 2000, 2000, 0 } };
        const std::vector<PlayListEntry*> copies = Objects(target);
        // Must stop the test on a mismatch, because the loop below reads both arrays with the same
        // index.
        ASSERT_EQ(copies.size(), std::size(want));
        EXPECT_EQ(target->entryCount, int32_t(std::size(want)));
        EXPECT_TRUE(CheckList(&target->playList, target->entryCount));
        for (size_t i = 0; i < copies.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(copies[i]->start, want[i].start);
            EXPECT_EQ(copies[i]->end, want[i].end);
            EXPECT_EQ(copies[i]->sourceStart, want[i].sourceStart);
        }
        EXPECT_EQ(copies[2]->flags2, kEntryAttached);
        // Seven locks from the objects on the track and five from the copies.
        EXPECT_EQ(source->si_Users, 7 + 5);
        EXPECT_EQ(track->entryCount, 7);
    }

    // The same object is copied twice over its full length, so the mode is the one difference
    // between the two copies.
    TEST_F(RangeClipboardTest, ModeEightCopiesGetNoPlayState)
    {
        PlayListEntry* object = AddObject(track, 0, 100, 0, 100);
        object->playState.stretchKind = 1; // played through the own resampler, which buffers
        PlayListEntry* plain = CopyObjectClipped(track, target, object, nullptr, 0, 100, kCopyModeDuplicate);
        PlayListEntry* quiet = CopyObjectClipped(track, target, object, nullptr, 0, 100, kCopySkipPlayState);
        ASSERT_TRUE(plain && quiet);
        EXPECT_NE(plain->playState.inputBuffer, nullptr);
        EXPECT_EQ(quiet->playState.inputBuffer, nullptr);
    }

    TEST_F(RangeClipboardTest, TheEngineReachesTheCopiesThroughTheRegisteredService)
    {
        AddObject(track, 1200, 1800, 0, 600);
        // From here Editing() leads to the real implementation. Passing null below brings the
        // engine's default back, which the second half of the test relies on.
        RegisterEditingServices();
        EXPECT_TRUE(Editing().CopyTrackObjectsInRange(track, target, 1000, 3000, kCopyModeDuplicate));
        RegisterEditingService(nullptr);
        ASSERT_EQ(target->entryCount, 1);
        EXPECT_EQ(Objects(target)[0]->start, 200);
        EXPECT_TRUE(requesters.Shown().empty());

        // Without the editing library the engine's default says so.
        EXPECT_FALSE(Editing().CopyTrackObjectsInRange(track, target, 1000, 3000, kCopyModeDuplicate));
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_NE(requesters.Shown()[0].text.find("Internal Error"), std::string::npos);
        EXPECT_EQ(target->entryCount, 1);
    }

} // namespace
} // namespace vistrel
