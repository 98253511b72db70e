// The left button in the ruler band of the running program's timeline:
// grabbing and dragging the start and end markers by their handles, and a
// click beside them that moves the start marker there.

#include "editing/Markers.h"
#include "editing/RangesTrackViews.h"
#include "editing/Snapping.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/samples/SampleInfo.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/RulerMouse.h"
#include "shell/arranger/Rulers.h"
#include "shell/arranger/TimelineScroll.h"
#include "platform/ui/CommandTarget.h"
#include "shell/arranger/ViewRegions.h"
#include "shell/arranger/tests/TimelineSlideshowProgram.h"
#include "shell/arranger/tests/ViewMouse.h"

#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using vistrel::testing::WithTimelineSlideshow;
using vistrel::testing::Mouse;

void DragThroughMiddle(QWidget* view, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {})
{
    Mouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton, modifiers);
    Mouse(view, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton, modifiers);
    Mouse(view, QEvent::MouseMove, to, Qt::LeftButton, modifiers);
    Mouse(view, QEvent::MouseButtonRelease, to, Qt::NoButton, modifiers);
}

struct RulerBand {
    vistrel::ViewRegion region;
    const int32_t* view;
    int y; // a row inside the ruler band
    int X(vistrel::ProjektInfo* project, int32_t sample) const
    {
        return vistrel::SampleToViewX(sample, region, project);
    }
    int32_t SampleAt(vistrel::ProjektInfo* project, int x) const
    {
        return vistrel::ViewXToSampleClamped(x, region, project);
    }
};

RulerBand RulerBandOf(vistrel::ProjektInfo* project)
{
    using namespace vistrel;
    SampleInfo* track = FirstTrack(project);
    return { TrackViewRegion(track, 0), track->views[0], track->views[0][kViewTop] - 8 };
}

TEST(RulerMouse, StartMarkerIsGrabbedRightOfItAndDragged)
{
    WithTimelineSlideshow([](vistrel::CMainFrame*, vistrel::ProjektInfo* project, shell::CRud4View* view) {
        using namespace vistrel;
        const RulerBand band = RulerBandOf(project);
        const int32_t frame = int32_t(GetSnapUnit(project, kSnapUnitRaster));
        ASSERT_TRUE(InRulerBand(project, band.X(project, 0) + 50, band.y));
        EXPECT_FALSE(InRulerBand(project, band.X(project, 0) + 50, band.view[kViewTop] + 5));
        MoveCursorEntry(project, "S", project->length / 3, -1, false, false);
        const int32_t s = GetCursorEntryPos(project, "S");
        const int xs = band.X(project, s);

        // 3 pixels right of "S": its handle; the marker and the range start
        // follow the mouse and go onto the grid at the release.
        Mouse(view, QEvent::MouseButtonPress, QPoint(xs + 3, band.y), Qt::LeftButton);
        EXPECT_EQ(GetCursorEntryPos(project, "S"), s) << "grabbed where it stands";
        Mouse(view, QEvent::MouseMove, QPoint(xs + 23, band.y), Qt::LeftButton);
        Mouse(view, QEvent::MouseMove, QPoint(xs + 43, band.y), Qt::LeftButton);
        Mouse(view, QEvent::MouseButtonRelease, QPoint(xs + 43, band.y), Qt::NoButton);
        const int32_t want = SnapToViewGrid(project, band.view, band.SampleAt(project, xs + 43), 0.0, 2);
        EXPECT_EQ(GetCursorEntryPos(project, "S"), want);
        EXPECT_EQ(project->markedRange.start, want);
        EXPECT_GT(want, s);

        // 3 pixels left of it is beside the handle: "S" moves to the click.
        const int32_t s2 = GetCursorEntryPos(project, "S");
        const int xs2 = band.X(project, s2);
        const int32_t clicked = band.SampleAt(project, xs2 - 30);
        DragThroughMiddle(view, QPoint(xs2 - 30, band.y), QPoint(xs2 - 30, band.y));
        EXPECT_NEAR(GetCursorEntryPos(project, "S"), clicked, frame);
        EXPECT_EQ(project->markedRange.start, GetCursorEntryPos(project, "S"));
    });
}

TEST(RulerMouse, EndMarkerIsGrabbedLeftOfItAndShiftWidensTheRange)
{
    WithTimelineSlideshow([](vistrel::CMainFrame*, vistrel::ProjektInfo* project, shell::CRud4View* view) {
        using namespace vistrel;
        const RulerBand band = RulerBandOf(project);
        SetRangeMarkers(project, project->length / 5, project->length / 2);
        const int32_t s = GetCursorEntryPos(project, "S");
        const int32_t e = GetCursorEntryPos(project, "E");
        ASSERT_EQ(e, project->length / 2);
        const int xe = band.X(project, e);

        // 3 pixels right of "E" is beside its handle: the start marker moves
        // to the click (and "E", now before it, to the end).
        const QPoint right(xe + 3, band.y);
        Mouse(view, QEvent::MouseButtonPress, right, Qt::LeftButton);
        EXPECT_GT(GetCursorEntryPos(project, "S"), e - 4 * int32_t(GetSnapUnit(project, kSnapUnitRaster)));
        Mouse(view, QEvent::MouseButtonRelease, right, Qt::NoButton);
        SetRangeMarkers(project, s, e);

        // The end marker's handle lies to its left.
        Mouse(view, QEvent::MouseButtonPress, QPoint(xe - 3, band.y), Qt::LeftButton);
        EXPECT_EQ(GetCursorEntryPos(project, "E"), e) << "grabbed where it stands";
        Mouse(view, QEvent::MouseMove, QPoint(xe + 37, band.y), Qt::LeftButton);
        Mouse(view, QEvent::MouseButtonRelease, QPoint(xe + 37, band.y), Qt::NoButton);
        const int32_t want = SnapToViewGrid(project, band.view, band.SampleAt(project, xe + 37), 0.0, 2);
        EXPECT_EQ(GetCursorEntryPos(project, "E"), want);
        EXPECT_EQ(project->markedRange.end, want);
        EXPECT_EQ(GetCursorEntryPos(project, "S"), s) << "the start stays";

        // Shift on a marker (a numbered one here) widens the range to it.
        ASSERT_NE(NewCursorEntry(project, project->length * 3 / 4, "Cue", nullptr), nullptr);
        const int32_t cue = GetCursorEntryPos(project, "Cue");
        const BlockRange before = project->markedRange;
        const int xc = band.X(project, cue);
        DragThroughMiddle(view, QPoint(xc, band.y), QPoint(xc + 30, band.y), Qt::ShiftModifier);
        EXPECT_EQ(project->markedRange.start, before.start);
        EXPECT_EQ(project->markedRange.end, cue);
        EXPECT_EQ(GetCursorEntryPos(project, "Cue"), cue) << "widening does not drag the marker";
    });
}

using vistrel::testing::DoubleClick;

// A double click at the top of the ruler marks the stored range under it,
// or the gap between stored ranges.
TEST(RulerMouse, DoubleClickAtTheRulersTopMarksAStoredRangeOrTheGap)
{
    WithTimelineSlideshow([](vistrel::CMainFrame*, vistrel::ProjektInfo* project, shell::CRud4View* view) {
        using namespace vistrel;
        const RulerBand band = RulerBandOf(project);
        const int32_t length = project->length;
        const int32_t a = length / 4, b = length / 2;
        SetRangeMarkers(project, a, b);
        ASSERT_TRUE(ui::RouteCommand(view, 32820, 0)) << "stored as F1";
        SetRangeMarkers(project, 0, 0);
        const int top = band.view[kViewTop] - DrawStateOf(project).rulerHeight - 2 - 4;
        struct Case {
            const char* what;
            int32_t at;
            int32_t start, end;
        };
        const Case cases[] = { { "on F1", (a + b) / 2, a, b }, { "before it", a / 2, 0, a },
            { "after it", (b + length) / 2, b, length } };
        for (const Case& c : cases) {
            DoubleClick(view, QPoint(band.X(project, c.at), top));
            EXPECT_EQ(project->markedRange.start, c.start) << c.what;
            EXPECT_EQ(project->markedRange.end, c.end) << c.what;
        }
    });
}

// A double click on the overview bar's thumb shows the whole slideshow.
TEST(RulerMouse, DoubleClickOnTheThumbShowsTheWholeSlideshow)
{
    WithTimelineSlideshow([](vistrel::CMainFrame*, vistrel::ProjektInfo* project, shell::CRud4View* view) {
        using namespace vistrel;
        const int32_t* first = FirstTrack(project)->views[0];
        const int32_t whole = first[kViewRightSample];
        project->markedRange.start = project->markedRange.end = 0;
        ZoomInView(project, true);
        ZoomInView(project, true);
        ASSERT_LT(first[kViewRightSample] - first[kViewFirstSample], whole / 2);
        const ViewRegion& bar = DrawStateOf(project).overviewBar[0];
        const win::RECT thumb = GetOverviewThumbRect(project, bar, TrackViewRegion(FirstTrack(project), 0), false);
        DoubleClick(view, QPoint((thumb.left + thumb.right) / 2, bar.top + bar.height / 2));
        EXPECT_EQ(first[kViewFirstSample], 0);
        EXPECT_EQ(first[kViewRightSample], whole);
    });
}

} // namespace
