// Scrolling through the overview bar: the storyboard's pixel range with its
// lead-in left of the first slot, the clamped view starts, the scroll offset
// every track's view takes, the thumb and its way back to a view range.

#include "shell/arranger/OverviewScroll.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/Rulers.h"
#include "shell/arranger/tests/ArrangerTestSupport.h"

#include <gtest/gtest.h>

namespace vistrel::testing {
namespace {

    // Slots of 120 pixels (the fixture's skin), a transition picture 16 wide:
    // the row may start 8 pixels left of the first slot.
    class OverviewScrollTest : public ArrangerTest {
    protected:
        void SetUp() override
        {
            ArrangerTest::SetUp();
            Project()->rate = kRate;
            Project()->displayType = 1; // storyboard
            Project()->viewCount = 1;
            Project()->trackSpan[0] = 2;
            Project()->length = 12 * kRate;
            picture.sampleFlags = kSamplePicture;
            for (int i = 0; i < 3; ++i)
                Add(0, i * 4 * kRate, (i + 1) * 4 * kRate)->sourceTrack = &picture;
            for (int n = 0; n < 2; ++n)
                SetView(n, 40, 30 + 150 * n, 240, 0, 6 * kRate);
            // A bar of 480 pixels: one bar pixel per storyboard pixel.
            DrawStateOf(Project()).overviewBar[0] = View(100, 300, 480, 16, 0, 0);
        }
        void TearDown() override
        {
            for (int n = 0; n < 2; ++n)
                FreeTrackDrawState(*Track(n));
            ForgetProjektDrawState(Project());
            ArrangerTest::TearDown();
        }
        void SetView(int n, int left, int top, int width, int32_t first, int32_t last)
        {
            int32_t* v = Track(n)->views[0];
            v[kViewLeft] = left;
            v[kViewTop] = top;
            v[kViewWidth] = width;
            v[kViewHeight] = 140;
            v[kViewFirstSample] = first;
            v[kViewRightSample] = last;
        }
        ViewRegion Region(int n) { return TrackViewRegion(Track(n), 0); }
        int32_t StartPixel()
        {
            int32_t start = 0, end = 0;
            StoryboardViewPixels(Project(), Region(0), start, end);
            return start;
        }
        SampleInfo picture {};
    };

    TEST_F(OverviewScrollTest, StoryboardRangeAndClampedStarts)
    {
        EXPECT_EQ(StoryboardLeadIn(), 8);
        EXPECT_EQ(GetStoryboardWidth(Project()), 4 * 120);
        int32_t first = 0, last = 0;
        OverviewRange(Project(), first, last);
        EXPECT_EQ(first, -8);
        EXPECT_EQ(last, 472);

        struct Row {
            int32_t asked;
            int32_t start; // storyboard pixel the view starts at
            int32_t first; // its first time
            int32_t scroll;
        } rows[] = {
            { -50, -8, 0, 8 }, // no further left than the lead-in
            { -3, -3, 0, 3 },
            { 0, 0, 0, 0 },
            { 120, 120, 4 * kRate, 0 },
            { 60, 60, 2 * kRate, 0 },
            { 400, 232, StoryboardPixelToTime(232, Project()), 0 }, // the end stays inside the bar
        };
        for (const Row& r : rows) {
            SetViewStartClamped(Project(), 0, r.asked);
            EXPECT_EQ(Region(0).first, r.first) << r.asked;
            EXPECT_EQ(Region(0).scrollOffset, r.scroll) << r.asked;
            EXPECT_EQ(StartPixel(), r.start) << r.asked;
            // Every track shows the same range with the same offset.
            EXPECT_EQ(Region(1).first, r.first) << r.asked;
            EXPECT_EQ(Region(1).last, Region(0).last) << r.asked;
            EXPECT_EQ(Region(1).scrollOffset, r.scroll) << r.asked;
        }
        // Past the last slot one pixel is one sample; the project grows to
        // the view's new end.
        EXPECT_EQ(Region(0).last, 12 * kRate + 112);
        EXPECT_EQ(Project()->length, 12 * kRate + 112);

        // The offset moves the slot row right in the view.
        SetViewStartClamped(Project(), 0, -8);
        EXPECT_EQ(SampleToViewX(0, Region(0), Project()), 40 + 8);
        EXPECT_EQ(SampleToViewX(4 * kRate, Region(1), Project()), 40 + 8 + 120);
        EXPECT_EQ(ViewXToSample(40 + 8 + 120, Region(0), Project()), 4 * kRate);
    }

    TEST_F(OverviewScrollTest, ScrollingByPercentAndToAPosition)
    {
        SetViewStartClamped(Project(), 0, -8);
        ScrollViewByPercent(Project(), 0, 50);
        EXPECT_EQ(StartPixel(), 112);
        ScrollViewByPercent(Project(), 0, -100);
        EXPECT_EQ(StartPixel(), -8);

        struct Row {
            int32_t position;
            int32_t placement;
            int32_t start;
        } rows[] = {
            { 8 * kRate, kPlaceAtStart, 232 }, // 240 would pass the bar's end
            { 8 * kRate, kPlaceAtCentre, 120 },
            { 8 * kRate, kPlaceAtEnd, 0 },
            { 2 * kRate, kPlaceAtEnd, -8 },
        };
        for (const Row& r : rows) {
            ScrollViewToPosition(Project(), 0, r.position, r.placement);
            EXPECT_EQ(StartPixel(), r.start) << r.position << " " << r.placement;
        }
    }

    TEST_F(OverviewScrollTest, ThumbAndItsWayBack)
    {
        const ViewRegion& bar = DrawStateOf(Project()).overviewBar[0];
        SetViewStartClamped(Project(), 0, -8);
        win::RECT thumb = GetOverviewThumbRect(Project(), bar, Region(0), false);
        EXPECT_EQ(thumb.left, 100);
        EXPECT_EQ(thumb.right, 340);

        // Dragged past the bar's end, the thumb stops there.
        MoveOverviewThumb(Project(), 0, 1000);
        EXPECT_EQ(StartPixel(), 232);
        thumb = GetOverviewThumbRect(Project(), bar, Region(0), false);
        EXPECT_EQ(thumb.right, 580);
        MoveOverviewThumb(Project(), 0, -120);
        EXPECT_EQ(StartPixel(), 112);

        // Laid out at time 0, a view starts with the lead-in.
        SetView(0, 40, 30, 240, 0, 6 * kRate);
        EXPECT_EQ(GetStoryboardScrollOffset(Project(), Region(0), bar), 8);
        SetView(0, 40, 30, 240, kRate, 6 * kRate);
        EXPECT_EQ(GetStoryboardScrollOffset(Project(), Region(0), bar), 0);

        // A thumb that fills the bar changes nothing.
        const int32_t before = Region(0).first;
        ThumbRectToViewRange(Project(), 0, win::RECT { 100, 300, 580, 316 });
        EXPECT_EQ(Region(0).first, before);

        // A storyboard narrower than the view: the thumb spans the bar, and a
        // view at time 0 gets the whole lead-in as its offset.
        SetView(0, 40, 30, 600, 0, 6 * kRate);
        thumb = GetOverviewThumbRect(Project(), bar, Region(0), false);
        EXPECT_EQ(thumb.left, 100);
        EXPECT_EQ(thumb.right, 580);
        EXPECT_EQ(GetStoryboardScrollOffset(Project(), Region(0), bar), 8);
        FinishTrackViewLayout(Project(), Track(0), 0);
        EXPECT_EQ(Region(0).scrollOffset, 8);
        EXPECT_TRUE(TrackStateOf(Track(0))->layoutUpdated[0][0]);
        EXPECT_TRUE(TrackStateOf(Track(0))->layoutUpdated[0][1]);
        // Scrolled away from time 0 the offset is 0.
        SetView(0, 40, 30, 600, kRate, 6 * kRate);
        FinishTrackViewLayout(Project(), Track(0), 0);
        EXPECT_EQ(Region(0).scrollOffset, 0);
    }

    TEST_F(OverviewScrollTest, TimelineThumbMovesTheViewAndGrowsTheProject)
    {
        Project()->displayType = 0;
        Project()->length = 100 * kRate;
        DrawStateOf(Project()).overviewBar[0] = View(40, 300, 600, 16, 0, 0);
        SetView(0, 40, 30, 600, 0, 10 * kRate);
        MoveOverviewThumb(Project(), 0, 60);
        EXPECT_EQ(Region(0).first, 10 * kRate);
        EXPECT_EQ(Region(0).last, 20 * kRate);
        EXPECT_EQ(Region(1).first, 10 * kRate);
        EXPECT_EQ(Region(0).scrollOffset, 0);
        MoveOverviewThumb(Project(), 0, 10000);
        EXPECT_EQ(Region(0).first, 90 * kRate);
        EXPECT_EQ(Region(0).last, 100 * kRate);
        EXPECT_EQ(Project()->length, 100 * kRate);
    }

} // namespace
} // namespace vistrel::testing
