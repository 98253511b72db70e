// Regions, the storyboard slot mapping and loop repetitions of track views.

#include "shell/arranger/tests/ArrangerTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace vistrel::testing {
namespace {

    // Slots of 120 pixels: [0, 1000), [1000, 3000), a gap, [4000, 4500).
    class StoryboardMapping : public ArrangerTest {
    protected:
        void SetUp() override
        {
            // The base set-up has to come first: the lines after it already use the project and
            // its first track.
            ArrangerTest::SetUp();
            // With display type 1 the mapping goes by slots; the linear tests below leave it unset
            // and get a constant scale.
            Project()->displayType = 1;
            Add(0, 0, 1000);
            Add(0, 1000, 3000);
            Add(0, 4000, 4500);
            // Tests that put other objects in the row run this again before they measure anything.
            CalcTrackCrossfades(Project(), Track(0));
        }
    };

    // One time and the pixel it must land on, in a view that starts at `viewFirst`.
    struct SlotCase {
        const char* name;
        int32_t viewFirst;
        int32_t time;
        // Counts the view's left edge in and may lie outside the view: time 500 seen from 3500
        // gives 10 + 60 - 240 = -170.
        int32_t x;
    };
    // View left 10. Slot n starts at 10 + 120 n + offset; the offset is
    // minus the pixel of the view's first time in the slot layout.
    const SlotCase kSlotCases[] = {
        { "FirstSlotStart", 0, 0, 10 },
        { "InsideFirstSlot", 0, 500, 70 }, // 10 + 120 * 500 / 1000
        { "SecondSlotStart", 0, 1000, 130 },
        { "InsideSecondSlot", 0, 2000, 190 }, // 130 + 120 * 1000 / 2000
        { "GapMapsToNextSlot", 0, 3500, 250 },
        { "InsideLastSlot", 0, 4250, 310 },
        { "LastSlotEnd", 0, 4500, 370 },
        { "AfterLastSlotOnePixelPerSample", 0, 4600, 470 },
        { "ScrolledIntoSecondSlot", 1500, 1500, 10 }, // offset -30 - 120
        { "ScrolledSecondSlotEnd", 1500, 3000, 100 },
        { "ScrolledIntoGap", 3500, 4000, 10 }, // offset -240
        { "ScrolledBeforeView", 3500, 500, -170 },
        // Pixels that do not divide evenly round to the nearest.
        { "InexactInFirstSlot", 0, 333, 50 }, // 10 + 39.96
        { "InexactJustBeforeTheGap", 0, 2999, 250 }, // 130 + 119.94
        { "InexactInLastSlot", 0, 4499, 370 }, // 250 + 119.76
        { "InexactScrolledTime", 1500, 1510, 11 }, // -20 + 30.6
        { "ScrolledToAnInexactTime", 1333, 1333, 10 }, // offset -19.98 - 120
        { "InexactOffsetSlotMiddle", 1333, 2000, 50 }, // -10 + 60
    };
    class StoryboardSlots : public StoryboardMapping, public ::testing::WithParamInterface<SlotCase> {};

    TEST_P(StoryboardSlots, MapTimeToPixelAndBack)
    {
        const SlotCase& c = GetParam();
        // A linear view of 6000 samples on 600 pixels would put time 500 at 60; the slot layout
        // ignores that scale and gives 70.
        const ViewRegion v = View(10, 0, 600, 100, c.viewFirst, c.viewFirst + 6000);
        EXPECT_EQ(SampleToViewX(c.time, v, Project()), c.x);
        // Back from a pixel: slot starts map to the slot's start time, which
        // for a time in a gap is the next slot's start.
        const int32_t back = ViewXToSample(c.x, v, Project());
        // Pixels are compared, not times, because many times share one pixel: 3500 in the gap
        // lands on 250, which reads back as 4000, and 4000 lands on 250 again.
        EXPECT_EQ(SampleToViewX(back, v, Project()), c.x);
    }
    // GoogleTest appends the row's name to the test's name, so names in the table must be unique
    // and hold only letters, digits and underscores.
    INSTANTIATE_TEST_SUITE_P(Arranger, StoryboardSlots, ::testing::ValuesIn(kSlotCases),
        [](const auto& info) { return std::string(info.param.name); });

    TEST_F(StoryboardMapping, PixelsBeyondTheSlotsAdvanceOneSamplePerPixel)
    {
        const ViewRegion v = View(10, 0, 600, 100, 0, 6000);
        EXPECT_EQ(ViewXToSample(400, v, Project()), 4530); // 4500 + (400 - 370)
        EXPECT_EQ(ViewXToSample(190, v, Project()), 2000);
        // Ten pixels left of the first slot at 1000 samples per 120 pixels is -83.3; the result is
        // not held at 0.
        EXPECT_EQ(ViewXToSample(0, v, Project()), -83); // the first slot's line, extended
        // The two storyboard functions know no view, so neither its left edge nor its scrolling
        // counts: 240 + 120 * 250 / 500. Unlike `ViewXToSample`, the way back stops at 0 for
        // pixels before the first slot.
        EXPECT_EQ(StoryboardTimeToPixel(4250, Project()), 300);
        EXPECT_EQ(StoryboardPixelToTime(-5, Project()), 0);
        EXPECT_EQ(StoryboardPixelToTime(360, Project()), 4500);
    }

    TEST_F(StoryboardMapping, EmptyRowMapsEveryTimeToTheViewsLeftEdge)
    {
        // The three objects of the set-up go and an empty list takes their place, so there is no
        // slot to measure by.
        FreePlayList(&Track(0)->playList);
        NewList(&Track(0)->playList, &Track(0)->entryCount);
        const ViewRegion v = View(10, 0, 600, 100, 0, 6000);
        // Without a last slot there is also no run of one sample per pixel behind it: 100000 stays
        // at the left edge too.
        for (int32_t t : { 0, 999, 5000, 100000 })
            EXPECT_EQ(SampleToViewX(t, v, Project()), 10) << t;
    }

    TEST_F(StoryboardMapping, AttachedAndEmptyObjectsTakeNoSlotAndOtherTracksUseTheRowsSlots)
    {
        PlayListEntry* title = Add(0, 1000, 1500);
        title->flags2 = kEntryAttached;
        // A node can be linked in one place only, so the title is taken out before it goes in
        // again beside the row's first object.
        RemoveNode(&title->node, &Track(0)->entryCount);
        InsertNode(&Track(0)->playList, &title->node, FirstNode(&Track(0)->playList), &Track(0)->entryCount);
        CalcTrackCrossfades(Project(), Track(0));
        const ViewRegion v = View(10, 0, 600, 100, 0, 6000);
        EXPECT_FALSE(HasStoryboardSlot(title));
        // A slot for the title ahead of the second slide would push this to 310.
        EXPECT_EQ(SampleToViewX(2000, v, Project()), 190);
        // A sound on the second track at 2000 lies below the second slot.
        PlayListEntry* sound = Add(1, 2000, 3000);
        ViewRegion r;
        ASSERT_TRUE(CalcViewRegion(r, v, sound, Track(1), Project(), kRegionObject, kRegionAbsolute, 0));
        // Time 2000 is halfway through the second slot, 130 + 60, and the sound's end at 3000 is
        // that slot's end at 250, which leaves a width of 60.
        EXPECT_EQ(r.left, 190);
        EXPECT_EQ(r.width, 60);
    }

    TEST_F(StoryboardMapping, SlotsOfCrossfadedSlidesMeetInTheMiddleOfTheOverlap)
    {
        FreePlayList(&Track(0)->playList);
        NewList(&Track(0)->playList, &Track(0)->entryCount);
        PlayListEntry* a = Add(0, 0, 1000, kEntryFadesIntoNext);
        // The overlap runs from 799 to 1000, an odd 201, so its two halves differ by one.
        PlayListEntry* b = Add(0, 799, 2000, kEntryAutoCrossfade);
        CalcTrackCrossfades(Project(), Track(0));
        // Both sides come to 899: rounding one half up and the other down leaves neither a gap nor
        // an overlap between the slots.
        EXPECT_EQ(GetSlotTimeEnd(a), 1000 - 101); // half of 201, rounded up
        EXPECT_EQ(GetSlotTimeStart(b), 799 + 100); // half of 201, rounded down
        // The storyboard row: slide height 80 centred in a view of 120.
        const ViewRegion v = View(0, 40, 600, 120, 0, 6000);
        ViewRegion r;
        ASSERT_TRUE(CalcViewRegion(r, v, b, Track(0), Project(), kRegionObject, kRegionRelativeToView, 0));
        EXPECT_EQ(r.left, 120);
        // (120 - 80) / 2; the view's own top of 40 is left out because the region is relative to
        // the view.
        EXPECT_EQ(r.top, 20);
        EXPECT_EQ(r.height, 80);
        ASSERT_TRUE(CalcViewRegion(r, v, b, Track(0), Project(), kRegionContent, kRegionRelativeToObject, 0));
        EXPECT_EQ(r.left, 10 + 5); // half the spacing plus the frame's left
        EXPECT_EQ(r.top, 5);
        // The slot's 120 less 10 of spacing and 5 of frame on either side.
        EXPECT_EQ(r.width, 90);
        EXPECT_EQ(r.height, 55);
    }

    TEST_F(ArrangerTest, TimelineRegionsClipToTheViewAndLoseTheHeaderAndLabelStrip)
    {
        PlayListEntry* o = Add(0, 500, 3000);
        // Source and object are both 2500 long, so a source time is the track time less 400.
        o->sourceStart = 100;
        o->sourceEnd = 2600;
        // Less the header, 1000 pixels show 10000 samples: ten samples a pixel.
        ViewRegion v = View(50, 10, 1030, 100, 1000, 11000); // a header of 30 pixels
        v.kind = kRegionView;
        v.headerWidth = 30;
        ViewRegion r;
        ASSERT_TRUE(CalcViewRegion(r, v, nullptr, nullptr, Project(), kRegionInner, kRegionAbsolute, 0));
        EXPECT_EQ(r.left, 80);
        EXPECT_EQ(r.width, 1000);
        ASSERT_TRUE(CalcViewRegion(r, v, o, Track(0), Project(), kRegionObject, kRegionAbsolute, 0));
        // The object starts at 500, left of the view, so its region begins at the view's first
        // time, and 1000 to 3000 takes 200 pixels.
        EXPECT_EQ(r.left, 80);
        EXPECT_EQ(r.width, 200);
        EXPECT_EQ(r.first, 1000);
        EXPECT_EQ(r.last, 3000);
        ASSERT_TRUE(CalcViewRegion(r, v, o, Track(0), Project(), kRegionContent, kRegionRelativeToView, 0));
        // Relative to the view means from behind the header: the absolute 80 less the left edge 50
        // and the header's 30.
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.height, 100 - kLabelStripHeight);
        EXPECT_EQ(r.first, 600); // the source start plus the part left of the view
        EXPECT_EQ(r.last, 2600);
        EXPECT_EQ(r.topValue, 32767);
        Project()->displayType = 2; // contents from 0 upward
        Settings().DisplayFlagTable[2] = 0x73;
        ASSERT_TRUE(CalcViewRegion(r, v, o, Track(0), Project(), kRegionContent, kRegionRelativeToView, 0));
        EXPECT_EQ(r.bottomValue, 0);
        // Outside the view only the unclipped region exists.
        PlayListEntry* later = Add(0, 20000, 21000);
        // The result says whether the region exists, so it has to be checked before `r` is read.
        // This object starts at 20000, past the view's end at 11000.
        EXPECT_FALSE(CalcViewRegion(r, v, later, Track(0), Project(), kRegionObject, kRegionAbsolute, 0));
        EXPECT_TRUE(
            CalcViewRegion(r, v, later, Track(0), Project(), kRegionObject, kRegionAbsolute, kRegionUnclipped));
    }

    TEST_F(ArrangerTest, LinearMappingRoundsToNearestAndSurvivesAViewWithoutWidth)
    {
        ViewRegion v = View(10, 0, 300, 100, 0, 1000);
        EXPECT_EQ(SampleToViewX(500, v, Project()), 160);
        EXPECT_EQ(SampleToViewX(5, v, Project()), 12); // 1.5 rounds away from zero
        EXPECT_EQ(ViewXToSample(160, v, Project()), 500);
        EXPECT_EQ(ViewXToSampleClamped(-100, v, Project()), 0);
        EXPECT_EQ(ViewXToSampleClamped(5000, v, Project()), 1000);
        // Width and time span are the divisors of the two directions, and each must still give a
        // result when it is 0. With no span, every time falls on the left edge.
        v.width = 0;
        v.last = 600;
        EXPECT_EQ(ViewXToSample(20, v, Project()), 10); // 600 x 10 / 600
        v.last = 0;
        EXPECT_EQ(SampleToViewX(100, v, Project()), 10);
    }

    TEST_F(ArrangerTest, EntryIndexCountsInTheTrackOrLooksTheTrackUp)
    {
        PlayListEntry* a = Add(0, 0, 100);
        PlayListEntry* b = Add(0, 100, 200);
        PlayListEntry* c = Add(1, 0, 100);
        EXPECT_EQ(GetEntryIndex(b, Track(0), Project()), 1);
        // With a track given, an object from elsewhere yields one past the last index, so a result
        // of 0 or more does not prove that it is in the track.
        EXPECT_EQ(GetEntryIndex(c, Track(0), Project()), 2); // not there: the count
        EXPECT_EQ(GetEntryIndex(c, nullptr, Project()), 0);
        PlayListEntry loose {};
        // Only the search without a track reports an object that is in none, with -1.
        EXPECT_EQ(GetEntryIndex(&loose, nullptr, Project()), -1);
        EXPECT_EQ(GetEntryIndex(a, Track(0), Project()), 0);
    }

    struct LoopCase {
        const char* name;
        int32_t first; ///< the region's first source time (its last is 1000)
        int32_t loopStart;
        int32_t loopEnd;
        // Counts the pieces visible in the region from 0, not the passes since the object's start.
        int32_t n;
        // When false, the test stops before it compares the regions, and the zeros that follow in
        // the row mean nothing.
        bool exists;
        int32_t left, right, timeFirst, timeLast;
    };
    // A region of 0..500 pixels over source times first..1000.
    const LoopCase kLoopCases[] = {
        { "BeforeTheLoop", 0, 200, 400, 0, true, 0, 100, 0, 200 },
        { "FirstPass", 0, 200, 400, 1, true, 100, 200, 200, 400 },
        { "LastPassCutByTheRegion", 0, 200, 400, 4, true, 400, 500, 200, 400 },
        { "NoPassAfterTheEnd", 0, 200, 400, 5, false, 0, 0, 0, 0 },
        { "ScrolledIntoAPass", 500, 200, 400, 0, true, 0, 100, 300, 400 },
        { "ScrolledNextPass", 500, 200, 400, 1, true, 100, 300, 200, 400 },
        { "ScrolledPastTheEnd", 500, 200, 400, 3, false, 0, 0, 0, 0 },
        { "WithoutLoopOnlyOnce", 0, 300, 300, 0, true, 0, 500, 0, 1000 },
        { "WithoutLoopNoSecond", 0, 300, 300, 1, false, 0, 0, 0, 0 },
    };
    class LoopRegions : public ArrangerTest, public ::testing::WithParamInterface<LoopCase> {};

    // A region scrolled into the loop first folds its start back into it: source time 500 with a
    // loop of 200 to 400 becomes 200 + (500 - 200) % 200 = 300. At one sample a pixel, piece 0
    // shows 300 to 400 on 100 pixels, pieces 1 and 2 the full 200 each, and piece 3 would start at
    // the right edge, so it does not exist.
    TEST_P(LoopRegions, RepetitionsFollowTheLoopSpan)
    {
        const LoopCase& c = GetParam();
        // The loop flag is set in every case; where `loopStart` equals `loopEnd`, the whole region
        // still comes just once, as piece 0.
        PlayListEntry* o = Add(0, 0, 1000, kEntryLoop);
        o->loopStart = c.loopStart;
        o->loopEnd = c.loopEnd;
        ViewRegion region = View(0, 0, 500, 100, c.first, 1000);
        ViewRegion r;
        ASSERT_EQ(CalcLoopRegion(r, region, o, c.n), c.exists);
        if (!c.exists)
            return;
        EXPECT_EQ(r.left, c.left);
        EXPECT_EQ(r.left + r.width, c.right);
        EXPECT_EQ(r.first, c.timeFirst);
        EXPECT_EQ(r.last, c.timeLast);
        EXPECT_EQ(r.height, 100);
    }
    INSTANTIATE_TEST_SUITE_P(Arranger, LoopRegions, ::testing::ValuesIn(kLoopCases),
        [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vistrel::testing
