// Scrolling and zooming a slideshow's timeline without its window: the
// visible range every track takes, the project length that grows past the
// end (never for wave projects), the block of visible tracks and the track
// overview of the video monitor.

#include "editing/RangesTrackViews.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Undo.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/TimelineScroll.h"
#include "shell/arranger/tests/ArrangerTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace vistrel::testing {
namespace {

    // Each test sets a view and sometimes a marked range, calls one scroll or zoom function and
    // compares the samples then shown. SetUp gives every test a project of 10000 samples whose
    // first two tracks both show 0 to 1000, so a test that expects other limits changes the length
    // or kind itself first.
    class TimelineScrollTest : public ArrangerTest {
    protected:
        void SetUp() override
        {
            // The base SetUp comes first because everything after it writes into the project and
            // tracks it provides.
            ArrangerTest::SetUp();
            Project()->rate = 44100;
            Project()->displayType = 0; // timeline
            Project()->viewCount = 1;
            Project()->trackSpan[0] = 2;
            Project()->length = 10000;
            // Each change of length takes an undo copy.
            NewList(&Project()->undoList, &Project()->undoCount);
            Show(0, 1000);
        }
        void TearDown() override
        {
            // The undo copies and draw state are released through the project, so this happens
            // before the base TearDown.
            DeleteAllUndoCopies(Project());
            ForgetProjektDrawState(Project());
            ArrangerTest::TearDown();
        }
        // Writes the same range into view 0 of both tracks, so a test can tell whether a function
        // moved the second track along with the first. The width in pixels matters as well, since
        // zooming in stops when few samples are spread over many pixels.
        void Show(int32_t first, int32_t last, int32_t width = 400)
        {
            for (int n = 0; n < 2; ++n) {
                int32_t* v = Track(n)->views[0];
                v[kViewWidth] = width;
                v[kViewHeight] = 100;
                v[kViewFirstSample] = first;
                v[kViewRightSample] = last;
            }
        }
        std::pair<int32_t, int32_t> Shown(int n = 0)
        {
            return { Track(n)->views[0][kViewFirstSample], Track(n)->views[0][kViewRightSample] };
        }
        // Equal start and end make an empty range, which the tests use as a plain cursor.
        void Mark(int32_t start, int32_t end)
        {
            Project()->markedRange.start = start;
            Project()->markedRange.end = end;
        }
        // Created anew with the fixture for each test, so Shown() lists only the boxes of the
        // running test.
        ui::ScriptedRequesters requesters;
    };

    using Span = std::pair<int32_t, int32_t>;

    TEST_F(TimelineScrollTest, ZoomInHalvesTheViewAroundTheCursorOrRange)
    {
        struct Case {
            const char* what;
            Span view;
            int32_t width;
            Span range;
            Span expected;
        };
        // A zoom halves 1000 samples to 500 and puts 250 on either side of the anchor: with the
        // range start at 1200 in view, 950 to 1450. When the range encloses the view, the new view
        // begins at the range start instead. At the project's limits the view is shifted, not cut:
        // a cursor at 100 would give -150 to 350, which becomes 0 to 500.
        const Case cases[] = {
            { "cursor inside", { 0, 1000 }, 400, { 500, 500 }, { 250, 750 } },
            { "cursor outside: both sides shrink", { 1000, 2000 }, 400, { 0, 0 }, { 1250, 1750 } },
            { "range start in view", { 1000, 2000 }, 400, { 1200, 3000 }, { 950, 1450 } },
            { "range end in view", { 1000, 2000 }, 400, { 500, 1600 }, { 1350, 1850 } },
            { "range around the view", { 1000, 2000 }, 400, { 500, 2500 }, { 500, 1000 } },
            { "a 6-sample view stays", { 100, 106 }, 2, { 103, 103 }, { 100, 106 } },
            { "100 samples on 400 pixels stay", { 100, 200 }, 400, { 150, 150 }, { 100, 200 } },
            { "not before 0", { 0, 1000 }, 400, { 100, 100 }, { 0, 500 } },
            { "not past the end", { 9000, 10000 }, 400, { 9900, 9900 }, { 9500, 10000 } },
        };
        for (const Case& c : cases) {
            Show(c.view.first, c.view.second, c.width);
            Mark(c.range.first, c.range.second);
            ZoomInView(Project(), false);
            EXPECT_EQ(Shown(), c.expected) << c.what;
            EXPECT_EQ(Shown(1), c.expected) << c.what << ": the second track follows";
        }
    }

    TEST_F(TimelineScrollTest, ZoomOutDoublesWhatCannotGoLeftOnTheRight)
    {
        Show(100, 1100);
        ZoomOutView(Project(), false);
        // Doubling 1000 samples adds 500 per side, but only 100 are free on the left. The missing
        // 400 go to the right, so the end moves from 1100 to 2000.
        EXPECT_EQ(Shown(), Span(0, 2000));
        EXPECT_EQ(Project()->length, 10000);

        // Past the end a slideshow grows, a wave project stops.
        Show(8000, 10000);
        ZoomOutView(Project(), false);
        EXPECT_EQ(Shown(), Span(7000, 11000));
        EXPECT_EQ(Project()->length, 11000);
        Project()->kind = kProjektWave;
        Show(9000, 11000);
        ZoomOutView(Project(), false);
        // Doubling would give 8000 to 12000. The end is cut at 11000 and the start isn't moved
        // further left to make up for it, so 3000 samples show instead of 4000.
        EXPECT_EQ(Shown(), Span(8000, 11000));
        EXPECT_EQ(Project()->length, 11000);
    }

    TEST_F(TimelineScrollTest, PageRightAtTheEndGrowsASlideshowWithAnUndoCopy)
    {
        Show(9000, 10000);
        // Taken before the scroll so that the check counts only the copy made by this one change
        // of length.
        const int32_t undo = Project()->undoCount;
        ScrollPageRight(Project(), 1);
        EXPECT_EQ(Shown(), Span(10000, 11000));
        EXPECT_EQ(Project()->length, 11000);
        EXPECT_EQ(Project()->undoCount, undo + 1) << "the longer slideshow is an undo step";

        Project()->kind = kProjektWave;
        Show(10000, 11000);
        ScrollPageRight(Project(), 1);
        EXPECT_EQ(Shown(), Span(10000, 11000)) << "a wave project's view stays at its end";
        EXPECT_EQ(Project()->length, 11000);

        Show(10400, 11000);
        ScrollHalfPageLeft(Project());
        // Half of the 600 visible samples is 300, and both ends move left by that much.
        EXPECT_EQ(Shown(), Span(10100, 10700));
        EXPECT_TRUE(requesters.Shown().empty());
    }

    TEST_F(TimelineScrollTest, ObjectEdgesCentreTheView)
    {
        Add(0, 0, 1000);
        Add(0, 1500, 3000);
        Show(700, 1700); // centre 1200
        ScrollToNextObjectEdge(Project());
        EXPECT_EQ(Shown(), Span(1000, 2000)) << "centred at 1500";
        Show(700, 1700);
        ScrollToPrevObjectEdge(Project());
        EXPECT_EQ(Shown(), Span(500, 1500)) << "centred at 1000";
        // A fade-in's end is an edge too.
        PlayListEntry* second = AsEntry(NextNode(FirstNode(&Track(0)->playList)));
        // The second object starts at 1500, so its fade-in ends at 1800. With the centre at 1600,
        // the previous edge is the object's start and the next is the end of the fade.
        second->fadeIn = 300;
        Show(1100, 2100); // centre 1600
        ScrollToPrevObjectEdge(Project());
        EXPECT_EQ(Shown(), Span(1000, 2000)) << "centred at 1500";
        Show(1100, 2100);
        ScrollToNextObjectEdge(Project());
        EXPECT_EQ(Shown(), Span(1300, 2300)) << "centred at 1800, the fade-in's end";
    }

    TEST_F(TimelineScrollTest, ShowSpanLengthensOnlyWhatMayGrow)
    {
        Show(1000, 2000);
        Mark(1500, 1500);
        EXPECT_TRUE(ShowSpanAtCursor(Project(), Track(0)->views[0], 400, false));
        EXPECT_EQ(Shown(), Span(1300, 1700));
        Mark(5000, 5000);
        EXPECT_TRUE(ShowSpanAtCursor(Project(), Track(0)->views[0], 200, false));
        // The view before was 1300 to 1700, so 200 samples around its centre, 1500, give 1400 to
        // 1600. The cursor at 5000 has no influence.
        EXPECT_EQ(Shown(), Span(1400, 1600)) << "the cursor out of view: around the centre";

        // A span longer than a slideshow lengthens it.
        EXPECT_TRUE(ShowSpan(Project(), Track(0)->views[0], 12000, 0, false));
        EXPECT_EQ(Shown(), Span(0, 12000));
        EXPECT_EQ(Project()->length, 12000);

        // Beyond the longest slideshow nothing changes, the view included.
        Show(1000, 2000);
        // The answer must be queued before the call, which shows its message box while it runs.
        requesters.QueueBoxAnswer(ui::IDOK);
        EXPECT_FALSE(ShowSpan(Project(), Track(0)->views[0], kMaxProjektLength + 1, 0, false));
        EXPECT_EQ(Shown(), Span(1000, 2000));
        EXPECT_EQ(Project()->length, 12000);
        // An assertion that ends the test here, because the next line reads the first entry.
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_NE(requesters.Shown()[0].text.find("Maximum zoom level!"), std::string::npos);

        // A wave project never grows: the view stops at its end.
        Project()->kind = kProjektWave;
        // Still a success although only 12000 of the 20000 samples can be shown, unlike the
        // refused span above.
        EXPECT_TRUE(ShowSpan(Project(), Track(0)->views[0], 20000, 0, false));
        EXPECT_EQ(Shown(), Span(0, 12000));
        EXPECT_EQ(Project()->length, 12000);

    }

    TEST_F(TimelineScrollTest, SelectionAndWholeProject)
    {
        Mark(2000, 3000);
        ShowSelection(Project(), true);
        EXPECT_EQ(Shown(), Span(2000, 3000));
        EXPECT_EQ(Shown(1), Span(2000, 3000));
        Mark(5000, 5000);
        ShowSelection(Project(), true);
        // An empty range has no width of its own, so the view keeps the 1000 samples left by the
        // previous step and places 500 on each side of 5000.
        EXPECT_EQ(Shown(), Span(4500, 5500)) << "an empty range is centred";
        ZoomToWholeProjekt(Project(), true);
        EXPECT_EQ(Shown(1), Span(0, 10000));
    }

} // namespace
} // namespace vistrel::testing
