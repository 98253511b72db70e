// The left button inside the views of the running program's timeline in the
// range mouse mode: a drag marks a range, Shift widens it, a drag out of it
// pulls the edge it left by.

#include "editing/ObjectDrag.h"
#include "editing/RangesTrackViews.h"
#include "editing/Snapping.h"
#include "engine/core/Lists.h"
#include "engine/core/EngineState.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "shell/arranger/RangeMouse.h"
#include "shell/arranger/tests/TimelineSlideshowProgram.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace vistrel;

void Mouse(QWidget* view, QEvent::Type type, QPoint at, Qt::MouseButtons held, Qt::KeyboardModifiers modifiers = {})
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), QPointF(view->mapToGlobal(at)), button, held, modifiers);
    QCoreApplication::sendEvent(view, &event);
}

// Runs `look` with the program's slideshow of three photos in the range
// mouse mode. The program has no command that picks that mode yet (its
// mode buttons do nothing so far), so the mode word is set here and put
// back after.
void WithRangeMode(const std::function<void(ProjektInfo*, QWidget*, const TrackView&)>& look)
{
    vistrel::testing::WithTimelineSlideshow([&](CMainFrame*, ProjektInfo* project, shell::CRud4View* view) {
        const int32_t mode = DragState().mouseMode;
        DragState().mouseMode = 0x1;
        ASSERT_TRUE(RangeToolApplies(project));
        const TrackView& first = FirstTrack(project)->views[0];
        ASSERT_GT(first[kViewWidth], 100);
        look(project, view, first);
        DragState().mouseMode = mode;
    });
}

QPoint At(const TrackView& view, int x) { return QPoint(x, view[kViewTop] + view[kViewHeight] / 2); }

int X(const TrackView& view, int percent) { return view[kViewLeft] + view[kViewWidth] * percent / 100; }

TEST(RangeMouse, ADragBackwardsIsStoredInOrder)
{
    WithRangeMode([](ProjektInfo* project, QWidget* widget, const TrackView& view) {
        const int32_t from = SnapToViewGrid(project, view, XToSample(view, X(view, 70)), 0.5, 0);
        const int32_t to = SnapToViewGrid(project, view, XToSample(view, X(view, 20)), 0.5, 0);
        ASSERT_LT(to, from);
        Mouse(widget, QEvent::MouseButtonPress, At(view, X(view, 70)), Qt::LeftButton);
        EXPECT_EQ(project->markedRange.start, from);
        EXPECT_EQ(project->markedRange.end, from) << "a press starts an empty range";
        Mouse(widget, QEvent::MouseMove, At(view, X(view, 45)), Qt::LeftButton);
        Mouse(widget, QEvent::MouseMove, At(view, X(view, 20)), Qt::LeftButton);
        EXPECT_EQ(project->markedRange.end, to) << "the end follows the mouse";
        Mouse(widget, QEvent::MouseButtonRelease, At(view, X(view, 20)), Qt::NoButton);
        EXPECT_EQ(project->markedRange.start, to);
        EXPECT_EQ(project->markedRange.end, from);
        EXPECT_LE(project->markedRange.lowerBound, project->markedRange.upperBound);
    });
}

TEST(RangeMouse, ShiftClickAfterTheEndMovesTheEndToTheClick)
{
    WithRangeMode([](ProjektInfo* project, QWidget* widget, const TrackView& view) {
        Mouse(widget, QEvent::MouseButtonPress, At(view, X(view, 10)), Qt::LeftButton);
        Mouse(widget, QEvent::MouseMove, At(view, X(view, 40)), Qt::LeftButton);
        Mouse(widget, QEvent::MouseButtonRelease, At(view, X(view, 40)), Qt::NoButton);
        const BlockRange before = project->markedRange;
        ASSERT_LT(before.start, before.end);
        // A click that the grid would pull elsewhere.
        int x = X(view, 80);
        while (SnapToViewGrid(project, view, XToSample(view, x), 0.5, 0) == XToSample(view, x))
            ++x;
        Mouse(widget, QEvent::MouseButtonPress, At(view, x), Qt::LeftButton, Qt::ShiftModifier);
        Mouse(widget, QEvent::MouseButtonRelease, At(view, x), Qt::NoButton, Qt::ShiftModifier);
        EXPECT_EQ(project->markedRange.start, before.start);
        EXPECT_EQ(project->markedRange.end, XToSample(view, x)) << "the sample under the click, unsnapped";
    });
}

TEST(RangeMouse, ADragOutOfTheRangePullsTheEdgeItLeftBy)
{
    WithRangeMode([](ProjektInfo* project, QWidget* widget, const TrackView& view) {
        // Diagonally: the range has a height, so that a press can lie inside.
        const int top = view[kViewTop] + view[kViewHeight] / 4;
        const int bottom = view[kViewTop] + view[kViewHeight] * 3 / 4;
        Mouse(widget, QEvent::MouseButtonPress, QPoint(X(view, 30), top), Qt::LeftButton);
        Mouse(widget, QEvent::MouseMove, QPoint(X(view, 60), bottom), Qt::LeftButton);
        Mouse(widget, QEvent::MouseButtonRelease, QPoint(X(view, 60), bottom), Qt::NoButton);
        const BlockRange before = project->markedRange;
        ASSERT_LT(before.start, before.end);
        ASSERT_LT(before.lowerBound, before.upperBound);

        Mouse(widget, QEvent::MouseButtonPress, At(view, X(view, 45)), Qt::LeftButton);
        Mouse(widget, QEvent::MouseMove, At(view, X(view, 50)), Qt::LeftButton);
        EXPECT_EQ(project->markedRange.start, before.start) << "a move inside changes nothing";
        EXPECT_EQ(project->markedRange.end, before.end);
        Mouse(widget, QEvent::MouseMove, At(view, X(view, 10)), Qt::LeftButton);
        Mouse(widget, QEvent::MouseButtonRelease, At(view, X(view, 10)), Qt::NoButton);
        EXPECT_EQ(project->markedRange.start, SnapToViewGrid(project, view, XToSample(view, X(view, 10)), 0.5, 0));
        EXPECT_EQ(project->markedRange.end, before.end) << "the old end stays, the start is pulled";
    });
}

} // namespace
