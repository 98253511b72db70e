#include "shell/arranger/ArrangerLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shell {
namespace {

    win::RECT MakeRect(int l, int t, int r, int b)
    {
        win::RECT rect;
        rect.left = l;
        rect.top = t;
        rect.right = r;
        rect.bottom = b;
        return rect;
    }

    ::testing::AssertionResult SameRect(const win::RECT& a, const win::RECT& b)
    {
        if (a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << a.left << "," << a.top << "," << a.right << "," << a.bottom
                                             << " is not " << b.left << "," << b.top << "," << b.right << ","
                                             << b.bottom;
    }

    // The track-layout table: one view in a client area of the given
    // height; the view is the client height less the 51 + 35 pixels of the
    // frame.
    struct LayoutRow {
        const char* name;
        int clientHeight;
        int firstTrack;
        int rows;
        bool arrangerMode;
        bool storyboard;
        int trackHeight;
        std::vector<int> heights;
    };
    const LayoutRow kLayoutRows[] = {
        // 386 - 86 = 300 pixels.
        { "ThreeTracksShareEvenly", 386, 0, 3, false, false, 100, { 100, 100, 100 } },
        { "FourTracksLastTakesTheRest", 386, 0, 4, false, false, 75, { 75, 75, 75, 75 } },
        // 300 / 7 = 42.86 -> 43; the last gets 300 - 6 * 43 = 42.
        { "SevenTracksRoundToNearest", 386, 0, 7, false, false, 43, { 43, 43, 43, 43, 43, 43, 42 } },
        // 300 / 8 = 37.5 -> 38 (halves up); the last 300 - 7 * 38 = 34.
        { "HalvesRoundUp", 386, 0, 8, false, false, 38, { 38, 38, 38, 38, 38, 38, 38, 34 } },
        // h = 60: track 0 twice, track 3 none, track 4 the rest (300 - 240).
        { "ArrangerModeDoublesTrackZeroAndHidesTrackThree", 386, 0, 5, true, false, 60, { 120, 60, 60, 0, 60 } },
        // Scrolled down: the first visible row is track 2, so nothing doubles.
        { "ArrangerModeScrolled", 386, 2, 3, true, false, 100, { 100, 0, 200 } },
        { "StoryboardRowTakesTheWholeView", 386, 0, 4, false, true, 300, { 300, 0, 0, 0 } },
        { "StoryboardInASmallWindow", 186, 0, 2, true, true, 100, { 100, 0 } },
        // 400 rows of at least one pixel overrun 300: the last gets 0, never
        // a negative height.
        { "MoreRowsThanPixels", 386, 0, 400, false, false, 1, {} },
        { "NoRows", 386, 0, 0, false, false, 0, {} },
    };
    class TrackLayoutTable : public ::testing::TestWithParam<LayoutRow> { };

    TEST_P(TrackLayoutTable, GivesEachRowItsHeight)
    {
        const LayoutRow& row = GetParam();
        const auto views = CalcViewRects(1, MakeRect(0, 0, 800, row.clientHeight), {});
        TrackRowsLayout layout;
        layout.viewHeight = views[0].bottom - views[0].top;
        layout.firstTrack = row.firstTrack;
        layout.rowCount = row.rows;
        layout.arrangerMode = row.arrangerMode;
        layout.storyboard = row.storyboard;
        EXPECT_EQ(TrackHeightOf(layout), row.trackHeight);
        const std::vector<int> heights = TrackRowHeights(layout);
        ASSERT_EQ(int(heights.size()), row.rows);
        if (!row.heights.empty()) {
            EXPECT_EQ(heights, row.heights);
        }
        for (int c : heights)
            EXPECT_GE(c, 0);
        if (row.rows == 400) {
            EXPECT_EQ(heights.back(), 0);
        }
    }
    INSTANTIATE_TEST_SUITE_P(Arranger, TrackLayoutTable, ::testing::ValuesIn(kLayoutRows),
        [](const auto& info) { return std::string(info.param.name); });

    TEST(CalcViewRects, OneTwoAndThreeViews)
    {
        const win::RECT area = MakeRect(0, 0, 1000, 600);
        const CornerSizes corners { 6, 8, 5 };
        // One view: inside the frame; its left edge 14 in.
        auto one = CalcViewRects(1, area, corners);
        EXPECT_TRUE(SameRect(one[0], MakeRect(14, 51, 985, 565)));
        // Two views, one above the other: M = 300; each moved in by the
        // corner pictures; the lower begins 12 + 6 below the middle.
        auto two = CalcViewRects(2, area, corners);
        EXPECT_TRUE(SameRect(two[0], MakeRect(14, 16, 992, 295)));
        EXPECT_TRUE(SameRect(two[1], MakeRect(0, 318, 992, 595)));
        // Three views: the lower two split at C = 500, 3 pixels apart.
        auto three = CalcViewRects(3, area, corners);
        EXPECT_TRUE(SameRect(three[0], MakeRect(14, 10, 1000, 300)));
        EXPECT_TRUE(SameRect(three[1], MakeRect(0, 312, 500, 600)));
        EXPECT_TRUE(SameRect(three[2], MakeRect(503, 312, 1000, 600)));
        // Any other count lays out one view.
        EXPECT_TRUE(SameRect(CalcViewRects(0, area, corners)[0], one[0]));
    }

    TEST(PlaceViewControls, SitBelowTheViewAndZoomHidesInTheStoryboard)
    {
        ViewControlSizes sizes;
        sizes.scrollBarHeight = 16;
        sizes.scrollLeftWidth = sizes.scrollRightWidth = 20;
        sizes.scrollLeftHeight = sizes.scrollRightHeight = 16;
        sizes.zoomInWidth = sizes.zoomOutWidth = 24;
        sizes.zoomInHeight = sizes.zoomOutHeight = 16;
        const win::RECT view = MakeRect(14, 51, 985, 565);
        ViewControlPlaces p = PlaceViewControls(view, sizes, false);
        EXPECT_TRUE(SameRect(p.overviewBar, MakeRect(38, 565, 38 + 880, 581)));
        EXPECT_TRUE(SameRect(p.scrollLeft, MakeRect(16, 565, 36, 581)));
        EXPECT_TRUE(SameRect(p.scrollRight, MakeRect(921, 565, 941, 581)));
        EXPECT_TRUE(SameRect(p.zoomIn, MakeRect(964, 565, 988, 581)));
        EXPECT_TRUE(SameRect(p.zoomOut, MakeRect(943, 565, 967, 581)));
        p = PlaceViewControls(view, sizes, true);
        EXPECT_EQ(p.zoomIn.bottom - p.zoomIn.top, 0);
        EXPECT_EQ(p.zoomOut.bottom - p.zoomOut.top, 0);
        EXPECT_EQ(p.scrollLeft.bottom - p.scrollLeft.top, 16);
    }

    TEST(PlaceHeaderControl, AnchorsTheRightGroupAtTheExpertButton)
    {
        // Every control 30 wide at x 0..30 in the skin.
        std::vector<win::RECT> placed;
        for (int i = 0; i < kHeaderControlCount; ++i)
            placed.push_back(PlaceHeaderControl(i, MakeRect(0, 4, 30, 32), placed, false));
        EXPECT_TRUE(SameRect(placed[0], MakeRect(979, 4, 1009, 32))); // right at 1020 - 11
        EXPECT_TRUE(SameRect(placed[1], MakeRect(20, 4, 50, 32))); // moved right by 20
        EXPECT_TRUE(SameRect(placed[4], MakeRect(947, 4, 977, 32))); // tools: 2 left of expert
        EXPECT_TRUE(SameRect(placed[5], MakeRect(914, 4, 944, 32))); // sound: 3 left of tools
        EXPECT_TRUE(SameRect(placed[6], MakeRect(914, 4, 944, 32))); // optimize: sound's left + tools' width
        EXPECT_TRUE(SameRect(placed[7], MakeRect(881, 4, 911, 32))); // delete: 3 left of optimize
        EXPECT_TRUE(SameRect(placed[13], MakeRect(683, 4, 713, 32)));
        const win::RECT small = PlaceHeaderControl(0, MakeRect(0, 4, 30, 32), {}, true);
        EXPECT_EQ(small.right, 785);
        EXPECT_EQ(PlaceHeaderControl(2, MakeRect(0, 4, 30, 32), placed, true).left, 3);
    }

} // namespace
} // namespace shell
