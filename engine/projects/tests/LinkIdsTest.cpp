/*
 * Checks how link ids are chosen from the clock in seconds, given to a set of objects, renewed
 * across slideshows and collected again. The fixture starts the engine and fixes the clock at
 * kNow, so the expected ids are exact numbers. The slideshows live inside the test bodies, so they
 * are gone before TearDown stops the engine.
 */
#include "engine/projects/LinkIds.h"

#include "engine/core/EngineState.h"
#include "engine/core/Memory.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/testing/FakeSlideshow.h"
#include "platform/Clock.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

    using testing::FakeSlideshow;

    constexpr int64_t kNow = 1700000000;

    class LinkIdsTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            ASSERT_EQ(InitEngine(), 1);
            SetClockForTests(kNow);
        }
        void TearDown() override
        {
            // Gives up the fixed time, which outlives the fixture, so that tests running later in
            // the process do not inherit it.
            SetClockForTests(std::nullopt);
            ExitEngine();
        }
        ui::ScriptedRequesters requesters;
    };

    TEST_F(LinkIdsTest, NewIdIsTheFirstSecondNoSlideshowCarries)
    {
        EXPECT_EQ(NewLinkId(), kNow);
        FakeSlideshow first(1);
        FakeSlideshow second(2);
        second.AddObject(1)->linkId = int32_t(kNow);
        first.AddMarker(0)->linkId = int32_t(kNow + 1);
        // kNow sits on an object of the second slideshow and kNow + 1 on a marker of the first, so
        // the search must cover both kinds of carrier in both slideshows to reach kNow + 2.
        EXPECT_EQ(NewLinkId(), kNow + 2);
        EXPECT_EQ(ProjektUsesLinkId(first.Project(), int32_t(kNow + 1)), 1);
        EXPECT_EQ(ProjektUsesLinkId(first.Project(), int32_t(kNow)), 0);
        EXPECT_EQ(ProjektUsesLinkId(first.Project(), 0), 0);
        EXPECT_EQ(ProjektUsesLinkId(nullptr, int32_t(kNow)), 0);
    }

    TEST_F(LinkIdsTest, NoIdFromAClockAtTheEndOfTheRange)
    {
        SetClockForTests(0x7FFFFFFF);
        // 0x7FFFFFFF is refused although it fits the 32-bit field; 0x7FFFFFFE is the last id given
        // out. Once that one is taken, the search ends with 0.
        EXPECT_EQ(NewLinkId(), 0);
        SetClockForTests(0x7FFFFFFE);
        EXPECT_EQ(NewLinkId(), 0x7FFFFFFE);
        FakeSlideshow show(1);
        show.AddObject(0)->linkId = 0x7FFFFFFE;
        EXPECT_EQ(NewLinkId(), 0);
    }

    TEST_F(LinkIdsTest, LinkingSkipsNullEntriesAndMarksOnlyTheLeader)
    {
        FakeSlideshow show(1);
        PlayListEntry* a = show.AddObject(0);
        PlayListEntry* c = show.AddObject(0);
        c->linkKind = 1; // led a set before; stays as it is
        PlayListEntry* objects[] = { a, nullptr, c };
        // No leader is named, and the first entry is the one that gets link kind 1.
        EXPECT_EQ(LinkObjects(objects, 3, nullptr), kNow);
        EXPECT_EQ(a->linkId, kNow);
        EXPECT_EQ(c->linkId, kNow);
        EXPECT_EQ(a->linkKind, 1);
        EXPECT_EQ(c->linkKind, 1);
        EXPECT_EQ(LinkObjects(objects, 0, nullptr), 0);
        EXPECT_EQ(LinkObjects(nullptr, 3, nullptr), 0);
        SetClockForTests(0x7FFFFFFF);
        // A call that gets no new id gives 0 and leaves the objects with the ids they had.
        EXPECT_EQ(LinkObjects(objects, 3, c), 0);
        EXPECT_EQ(a->linkId, kNow);
    }

    TEST_F(LinkIdsTest, RenewingGivesEveryCarrierOneFreshIdAndKeepsKinds)
    {
        FakeSlideshow first(1);
        FakeSlideshow second(1);
        PlayListEntry* marker = first.AddMarker(5);
        PlayListEntry* object = second.AddObject(0);
        PlayListEntry* unlinked = second.AddObject(0);
        marker->linkId = object->linkId = int32_t(kNow);
        object->linkKind = 1;
        // Id 0 marks objects without a link, so renewing it must do nothing; otherwise unrelated
        // objects would become one set.
        RenewLinkId(0);
        EXPECT_EQ(unlinked->linkId, 0);
        EXPECT_EQ(marker->linkId, kNow);
        RenewLinkId(int32_t(kNow));
        // The old id is still in use while the new one is chosen.
        EXPECT_EQ(marker->linkId, kNow + 1);
        EXPECT_EQ(object->linkId, kNow + 1);
        EXPECT_EQ(object->linkKind, 1);
        EXPECT_EQ(unlinked->linkId, 0);
    }

    TEST_F(LinkIdsTest, CollectingGivesMarkersThenObjectsInTrackOrder)
    {
        int32_t const temporary = MemTypeCounter(kMemTemporary);
        FakeSlideshow show(2);
        // The object on the second track is added first, so the expected order can come only from
        // the track order.
        PlayListEntry* onSecond = show.AddObject(1);
        PlayListEntry* onFirst = show.AddObject(0);
        PlayListEntry* marker = show.AddMarker(10);
        show.AddObject(0)->linkId = 99;
        onSecond->linkId = onFirst->linkId = marker->linkId = 42;
        int32_t count = -1;
        PlayListEntry** set = CollectLinkedObjects(show.Project(), 42, &count);
        ASSERT_EQ(count, 3);
        EXPECT_EQ(set[0], marker);
        EXPECT_EQ(set[1], onFirst);
        EXPECT_EQ(set[2], onSecond);
        FreeObjectArray(set, count);
        EXPECT_EQ(MemTypeCounter(kMemTemporary), temporary);
        EXPECT_EQ(CollectLinkedObjects(show.Project(), 7, &count), nullptr);
        // The count still held 3 from the call before, so this shows that a search without a match
        // writes 0.
        EXPECT_EQ(count, 0);
        EXPECT_EQ(CollectLinkedObjects(show.Project(), 0, &count), nullptr);
        EXPECT_EQ(CollectLinkedObjects(show.Project(), 42, nullptr), nullptr);
    }

} // namespace
} // namespace vistrel
