// A project's tracks drawn into the frames of dialogs: the three layouts,
// the overview bitmap, the views drawn again after they moved, and the
// slideshow overview track.

#include "engine/projects/ProjektInfo.h"
#include "platform/gdi/DeviceContext.h"
#include "shell/arranger/DialogDrawing.h"
#include "shell/arranger/ObjectDrawing.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/tests/ArrangerTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace vistrel::testing {
namespace {

    // The second row starts 5 below the first, at 145, and so ends at 245, a little below the
    // frame's own bottom of 240.
    constexpr win::RECT kDialogFrame { 20, 40, 420, 240 }; // 400 x 200: rows of 100

    // One view spans two tracks and shows samples 0 to 40000 of a project 50000 long, so a layout
    // that changes the shown range can be told from one that keeps it.
    class DialogDrawingTest : public ArrangerTest {
    protected:
        void SetUp() override
        {
            ArrangerTest::SetUp();
            Project()->kind = kProjektWave;
            Project()->length = 50000;
            Project()->viewCount = 1;
            Project()->firstVisibleTrack[0] = 0;
            Project()->trackSpan[0] = 2;
            for (int n = 0; n < 2; ++n) {
                int32_t* v = Track(n)->views[0];
                v[kViewTopValue] = 32767;
                v[kViewBottomValue] = -32768;
                v[kViewFirstSample] = 0;
                v[kViewRightSample] = 40000;
            }
            // The image is larger than the frame, leaving room for borders just outside it and for
            // the ruler rows below. The fill colour marks pixels no drawing has touched.
            dialog = QImage(460, 300, QImage::Format_RGB32);
            dialog.fill(0x123456);
        }
        // The draw states go first, while the tracks and the project can still be reached; the
        // base class is torn down last.
        void TearDown() override
        {
            for (int n = 0; n < 2; ++n)
                FreeTrackDrawState(*Track(n));
            ForgetProjektDrawState(Project());
            ArrangerTest::TearDown();
        }
        ViewRegion Region(int n) { return TrackViewRegion(Track(n), 0); }
        QImage dialog;
    };

    // All three layouts put the second track in the same place and differ in the ruler and in the
    // range shown.
    TEST_F(DialogDrawingTest, LayoutsPlaceEveryTrackAndItsRuler)
    {
        struct Row {
            const char* layout;
            int rulerTop, rulerHeight;
            int32_t last;
        } rows[] = {
            { "dialog", 145 + 100 + 10, 10, 40000 },
            { "overview", 240 + 10, 10, 40000 },
            { "gater", 145 + 100 + 10, 0, 50000 }, // never past the project's end
        };
        // The rows share one project and are not reset between runs, so their order counts: the
        // gater comes last because it changes the view's range, which the check after the loop
        // relies on.
        for (const Row& r : rows) {
            {
                gdi::DeviceContext dc(dialog);
                const std::string layout = r.layout;
                if (layout == "dialog")
                    DrawProjektInDialog(Project(), dc, kDialogFrame);
                else if (layout == "overview")
                    DrawProjektOverview(Project(), dc, kDialogFrame);
                else
                    DrawGaterProjekt(Project(), 1000, 1 << 30, dc, kDialogFrame, 2);
            }
            const ViewRegion second = Region(1);
            EXPECT_EQ(second.left, 20) << r.layout;
            // One row of 100 and the gap of 5 put the second track at 145.
            EXPECT_EQ(second.top, 40 + 105) << r.layout;
            EXPECT_EQ(second.width, 400) << r.layout;
            EXPECT_EQ(second.height, 100) << r.layout;
            EXPECT_EQ(second.last, r.last) << r.layout;
            // Drawn: the view's range is its painted one now.
            EXPECT_EQ(Track(1)->views[0][kViewPreviousRightSample], r.last) << r.layout;
            const ProjektDrawState& state = DrawStateOf(Project());
            EXPECT_EQ(state.rulers[0][0].left, 21) << r.layout;
            EXPECT_EQ(state.rulers[0][0].top, r.rulerTop) << r.layout;
            // The ruler is slightly narrower than the frame: it runs from 21 to 417, while the
            // frame runs from 20 to 420.
            EXPECT_EQ(state.rulers[0][0].width, 396) << r.layout;
            // The gater layout still sets the ruler's position but gives it no height.
            EXPECT_EQ(state.rulers[0][0].height, r.rulerHeight) << r.layout;
            EXPECT_EQ(state.rulers[0][1].width, 0) << r.layout;
            EXPECT_EQ(state.rulers[0][1].height, 0) << r.layout;
        }
        // The gater was asked for samples 1000 to 1 << 30. The start is taken as given, while the
        // end was cut to the project's length of 50000.
        EXPECT_EQ(Region(0).first, 1000);
    }

    TEST_F(DialogDrawingTest, OverviewBitmapOfTwoTracksIsThreeRowsTaller)
    {
        // The bitmap goes to the dialog 15 rows above the frame; its rows
        // below the last view stay black.
        {
            gdi::DeviceContext dc(dialog);
            DrawProjektOverview(Project(), dc, kDialogFrame);
        }
        const auto drawn = [&](int x, int y) { return (dialog.pixel(x, y) & 0xFFFFFF) != 0x123456u; };
        // The bitmap starts at row 25, and row 245 is its last one, which makes 221 rows for two
        // tracks.
        EXPECT_TRUE(drawn(30, 40 - 15 + 200 + 20));
        EXPECT_FALSE(drawn(30, 40 - 15 + 200 + 21));
        EXPECT_TRUE(drawn(420, 40 - 15 + 200 + 19)); // one column wider than the frame
        EXPECT_FALSE(drawn(421, 40 - 15 + 200 + 19));

        // The fill is restored so that rows left from the taller bitmap are not taken for part of
        // the next one.
        dialog.fill(0x123456);
        // The track count and the view's span are lowered together, so that the view does not
        // reach past the last track.
        Project()->trackCount = 1;
        Project()->trackSpan[0] = 1;
        {
            gdi::DeviceContext dc(dialog);
            DrawProjektOverview(Project(), dc, kDialogFrame);
        }
        // With one track the last row is 242, so the bitmap has 218 rows, three fewer than before.
        EXPECT_TRUE(drawn(30, 40 - 15 + 200 + 17));
        EXPECT_FALSE(drawn(30, 40 - 15 + 200 + 18));
    }

    TEST_F(DialogDrawingTest, WithoutProjectTwoEmptyFrames)
    {
        {
            gdi::DeviceContext dc(dialog);
            DrawProjektInDialog(nullptr, dc, kDialogFrame);
        }
        // Sunken: black left and top, white right and bottom, rows of 100
        // with 5 between them.
        for (int top : { 40, 40 + 105 }) {
            // The left and top lines lie one pixel outside the row, at 19 and top - 1, and the
            // right one at 420, the first column past the frame.
            EXPECT_EQ(dialog.pixel(19, top + 50) & 0xFFFFFF, 0u) << top;
            EXPECT_EQ(dialog.pixel(200, top - 1) & 0xFFFFFF, 0u) << top;
            EXPECT_EQ(dialog.pixel(420, top + 50) & 0xFFFFFF, 0xFFFFFFu) << top;
            // The lower line is at top + 102. For the first row that is 142, inside the gap and
            // still clear of the second row's upper line at 144.
            EXPECT_EQ(dialog.pixel(200, top + 102) & 0xFFFFFF, 0xFFFFFFu) << top;
            // The inside keeps the fill colour, as only the borders are drawn.
            EXPECT_EQ(dialog.pixel(200, top + 50) & 0xFFFFFF, 0x123456u) << top;
        }
    }

    TEST_F(DialogDrawingTest, MovedViewsAreDrawnAgain)
    {
        {
            // This first drawing records the painted ranges, so that each row below differs from
            // them by its own change alone.
            gdi::DeviceContext dc(dialog);
            DrawProjektInDialog(Project(), dc, kDialogFrame);
        }
        struct Row {
            int track;
            int word;
            int32_t value;
            int result; // of the last view examined: the second track's
        } rows[] = {
            { 1, kViewFirstSample, 500, 1 },
            { 1, kViewTopValue, 16000, 1 },
            { 0, kViewRightSample, 30000, 0 },
            { 0, kViewFirstSample, 0, 0 }, // nothing moved
        };
        for (const Row& r : rows) {
            Track(r.track)->views[0][r.word] = r.value;
            gdi::DeviceContext dc(dialog);
            // The third row redraws the first track and still gives 0, because the second track,
            // examined after it, has not moved.
            EXPECT_EQ(RedrawMovedViews(dc, Project()), r.result) << r.track << " " << r.word;
            // Drawn again: the moved view's range is its painted one.
            EXPECT_EQ(Track(r.track)->views[0][r.word + 8], r.value) << r.track << " " << r.word;
        }
    }

    TEST_F(DialogDrawingTest, SlideshowOverviewTrackDrawsAsOnTheTimeline)
    {
        int32_t* v = Track(0)->views[0];
        v[kViewLeft] = 0;
        v[kViewTop] = 0;
        v[kViewWidth] = 400;
        v[kViewHeight] = 60;
        // The project is still of the wave kind from SetUp, and for that nothing is drawn and the
        // result is 0.
        EXPECT_EQ(DrawSlideshowOverviewTrack(*std::make_unique<gdi::DeviceContext>(dialog), Project(), Track(0), 0), 0);
        Project()->kind = kProjektSlideshow;
        Project()->displayType = 1;
        // The flag is set by hand so that the check below can show that drawing clears it.
        SetTrackRedrawFlag(Track(0), true);
        {
            gdi::DeviceContext dc(dialog);
            EXPECT_EQ(DrawSlideshowOverviewTrack(dc, Project(), Track(0), 0), 1);
        }
        // The track is drawn in its timeline look although the project is in storyboard display,
        // and the display type must read the same afterwards.
        EXPECT_EQ(Project()->displayType, 1);
        EXPECT_FALSE(IsTrackFlaggedForRedraw(Track(0)));
        // The track colour of the timeline, not the storyboard row's picture.
        const win::COLORREF shown = gdi::ToColorRef(dialog.pixelColor(200, 30));
        EXPECT_TRUE(shown == GetSlideshowTrackColor(0) || shown == GetSlideshowTrackColor(1)) << std::hex << shown;
        // A view without height gives 0 even in a slideshow.
        v[kViewHeight] = 0;
        gdi::DeviceContext dc(dialog);
        EXPECT_EQ(DrawSlideshowOverviewTrack(dc, Project(), Track(0), 0), 0);
    }

} // namespace
} // namespace vistrel::testing
