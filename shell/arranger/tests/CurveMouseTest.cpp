// The volume curve of a sound in the running program: a sox WAVE dropped on
// the second track of a slideshow, selected with the mouse and given its
// volume curve with the curve command; the arranger draws the curve over
// the sound's picture, a double click adds and removes points, a drag moves
// a point in time and level, and undo gives each step back.

#include "editing/DropFiles.h"
#include "editing/EffectParameters.h"
#include "editing/PlaceSources.h"
#include "editing/RangesTrackViews.h"
#include "editing/RubberCurveView.h"
#include "editing/StoryboardLayout.h"
#include "engine/core/Lists.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/RubberCurves.h"
#include "engine/projects/RubberListEntry.h"
#include "engine/projects/Undo.h"
#include "engine/samples/Tracks.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/CommandTarget.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/tests/TimelineSlideshowProgram.h"
#include "shell/arranger/tests/ViewMouse.h"
#include "shell/arranger/tests/ViewShots.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace vistrel;

constexpr int kVolumeCurveCommand = 33756;
// One pixel of the sound's 42-pixel curve lane in levels.
constexpr int kLevelsPerPixel = 65535 / 42;
using vistrel::testing::Click;
using vistrel::testing::DoubleClick;
using vistrel::testing::Drag;

struct Point {
    int32_t position;
    int32_t value;
};

std::vector<Point> Points(PlayListEntry* object, int32_t key)
{
    std::vector<Point> out;
    RubberCurve* curve = FindRubberCurve(object, key, false);
    for (ListNode* n = curve ? FirstNode(&curve->points) : nullptr; n; n = NextNode(n)) {
        const auto* p = reinterpret_cast<RubberListEntry*>(n);
        out.push_back({ p->position, p->value });
    }
    return out;
}

// The sound's track view with the curves' levels.
void CurveView(ProjektInfo* project, TrackView& view)
{
    std::memcpy(view, GetTrackViewOf(project, TrackAt(project, 1)), sizeof(TrackView));
    view[kViewTopValue] = 32767;
    view[kViewBottomValue] = -32768;
}

bool IsRed(const QImage& shot, int x, int y) { return shot.pixel(x, y) == qRgb(255, 0, 0); }

// Red pixels of the column x between the rows top and bottom.
int RedInColumn(const QImage& shot, int x, int top, int bottom)
{
    int red = 0;
    for (int y = top; y < bottom; ++y)
        red += IsRed(shot, x, y) ? 1 : 0;
    return red;
}

using vistrel::testing::Shot;

// The slideshow of three photos with a sox sound dropped at the start of the
// second track, selected with a click and given its volume curve.
void WithVolumeCurve(const std::function<void(ProjektInfo*, shell::CRud4View*, PlayListEntry*)>& look)
{
    vistrel::testing::WithTimelineSlideshow([&](CMainFrame*, ProjektInfo* project, shell::CRud4View* view) {
        const std::string wave = (std::filesystem::temp_directory_path()
            / ("vistrel-curve-" + std::to_string(::getpid()) + ".wav"))
                                     .string();
        ASSERT_EQ(vistrel::testing::RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wave,
                      "synth", "6", "sine", "330", "vol", "0.5" }),
            0);
        ASSERT_NE(InsertFileAtPosition(wave, wave.c_str(), 1, 0, project, kInsertAll, true, 0, 1), nullptr);
        ResetRangeAndViews(project);
        RedrawProjekt(project);
        CreateUndoProjekt(project);
        QCoreApplication::processEvents();
        PlayListEntry* sound0 = FirstTrackEntry(TrackAt(project, 1));
        ASSERT_NE(sound0, nullptr);
        win::RECT body {};
        ASSERT_TRUE(StoryboardLayout().ObjectRect(project, TrackAt(project, 1), sound0, body));
        Click(view, QPoint((body.left + body.right) / 2, (body.top + body.bottom) / 2));
        ASSERT_TRUE(sound0->flags & kEntrySelected) << "the click selects the sound";
        EXPECT_TRUE(ui::RouteCommand(view, kVolumeCurveCommand, 0));
        ASSERT_EQ(sound0->activeCurve, 0) << "the volume curve is the active one";
        look(project, view, sound0);
        std::filesystem::remove(wave);
    });
}

// The curve of a new volume curve runs at the top of the lane (full
// volume), red, across the sound's picture; a double click in the middle
// adds a point whose handle the arranger draws.
TEST(ArrangerCurves, VolumeCurveIsDrawnAndADoubleClickAddsAPoint)
{
    WithVolumeCurve([](ProjektInfo* project, shell::CRud4View* view, PlayListEntry* sound) {
        TrackView v;
        CurveView(project, v);
        const int left = SampleToX(v, sound->start), right = SampleToX(v, sound->end);
        ASSERT_GT(right - left, 200) << "the sound is wide enough to work on";
        const int top = CurveValueToY(v, 32767);
        QImage shot = Shot(view);
        // The line is drawn twice, one pixel apart, at the lane's top.
        for (int x = left + 20; x < right - 20; x += 37) {
            EXPECT_TRUE(IsRed(shot, x, top)) << x;
            EXPECT_TRUE(IsRed(shot, x, top + 1)) << x;
        }
        EXPECT_EQ(RedInColumn(shot, left + 50, v[kViewTop], v[kViewTop] + v[kViewHeight]), 2);

        // A third of the way in, away from the volume handle in the middle.
        const QPoint click(left + (right - left) / 3, CurveValueToY(v, 16384));
        DoubleClick(view, click);
        std::vector<Point> points = Points(sound, 0);
        ASSERT_EQ(points.size(), 1u) << "a point at the double click";
        EXPECT_EQ(points[0].value, CurveYToValue(v, click.y()));
        EXPECT_NEAR(points[0].value, 16384, kLevelsPerPixel);
        EXPECT_EQ(points[0].position, TimelineToSource(sound, XToSample(v, click.x())));
        // Where the lane puts the point's level (a pixel's levels are cut
        // off both ways).
        const QPoint at(click.x(), CurveValueToY(v, points[0].value));
        ASSERT_LE(std::abs(at.y() - click.y()), 1);
        EXPECT_TRUE(project->changeCounter > 0);

        shot = Shot(view);
        std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
        EXPECT_TRUE(shot.save(QString(VISTREL_SCREENSHOT_DIR) + "/arranger-volume-curve.png"));
        // The handle: a 7-pixel square around the point; with one point the
        // curve holds its value from the sound's start to its end.
        const int half = kRubberHandleSize / 2;
        EXPECT_TRUE(IsRed(shot, at.x() - half, at.y() - half));
        EXPECT_TRUE(IsRed(shot, at.x() + half, at.y() + half));
        EXPECT_TRUE(IsRed(shot, at.x() - half, at.y()));
        EXPECT_FALSE(IsRed(shot, at.x(), at.y() - 2)) << "the handle is hollow";
        for (int x : { left + 15, (left + at.x()) / 2, right - 20 }) {
            EXPECT_TRUE(IsRed(shot, x, at.y()) && IsRed(shot, x, at.y() + 1)) << x;
            EXPECT_FALSE(IsRed(shot, x, top)) << x << ": no longer at full volume";
        }

        // Undo takes the point away again.
        ASSERT_EQ(UndoProjekt(project), 0);
        PlayListEntry* restored = FirstTrackEntry(TrackAt(project, 1));
        EXPECT_TRUE(Points(restored, 0).empty());
    });
}

// A point dragged with the mouse follows it in time and level; the drag is
// one undo step; a double click on the point removes it.
TEST(ArrangerCurves, DraggedPointFollowsTheMouseAndUndoPutsItBack)
{
    WithVolumeCurve([](ProjektInfo* project, shell::CRud4View* view, PlayListEntry* sound) {
        TrackView v;
        CurveView(project, v);
        const int left = SampleToX(v, sound->start), right = SampleToX(v, sound->end);
        ASSERT_GT(right - left, 200);
        const int y0 = CurveValueToY(v, 16384);
        DoubleClick(view, QPoint(left + (right - left) / 4, y0));
        DoubleClick(view, QPoint(left + 3 * (right - left) / 4, y0));
        const std::vector<Point> before = Points(sound, 0);
        ASSERT_EQ(before.size(), 2u);
        Shot(view); // the handles are where the arranger drew them

        const QPoint grab(left + (right - left) / 4 + 1, y0 + 1);
        const QPoint to(grab.x() + 40, CurveValueToY(v, -16384));
        Drag(view, grab, to);
        std::vector<Point> after = Points(sound, 0);
        ASSERT_EQ(after.size(), 2u);
        EXPECT_EQ(after[0].position, TimelineToSource(sound, XToSample(v, to.x())));
        EXPECT_EQ(after[0].value, CurveYToValue(v, to.y()));
        EXPECT_NEAR(after[0].value, -16384, kLevelsPerPixel);
        EXPECT_EQ(after[1].position, before[1].position) << "the other point stays";
        EXPECT_EQ(after[1].value, before[1].value);
        EXPECT_EQ(sound->start, 0) << "the sound itself stays";
        const QImage shot = Shot(view);
        EXPECT_TRUE(IsRed(shot, to.x() - kRubberHandleSize / 2, to.y()))
            << "its handle is drawn where it went";
        // The line between the two points rises halfway at halfway.
        const int x1 = SampleToX(v, SourceToTimeline(sound, after[0].position));
        const int x2 = SampleToX(v, SourceToTimeline(sound, after[1].position));
        const int middle = (x1 + x2) / 2;
        const int expected = (CurveValueToY(v, after[0].value) + CurveValueToY(v, after[1].value)) / 2;
        int found = -1;
        for (int y = v[kViewTop]; y < v[kViewTop] + v[kViewHeight] && found < 0; ++y)
            if (IsRed(shot, middle, y))
                found = y;
        EXPECT_NEAR(found, expected, 2) << "the line runs from point to point";
        std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
        EXPECT_TRUE(shot.save(QString(VISTREL_SCREENSHOT_DIR) + "/arranger-curve-dragged.png"));

        // Dragged to the right past its neighbour it stops at it.
        Drag(view, to, QPoint(right - 5, to.y()));
        after = Points(FirstTrackEntry(TrackAt(project, 1)), 0);
        ASSERT_EQ(after.size(), 2u);
        EXPECT_EQ(after[0].position, before[1].position) << "bounded by the next point";

        // Undo: back to before the second drag, then before the first.
        ASSERT_EQ(UndoProjekt(project), 0);
        after = Points(FirstTrackEntry(TrackAt(project, 1)), 0);
        ASSERT_EQ(after.size(), 2u);
        EXPECT_EQ(after[0].position, TimelineToSource(sound, XToSample(v, to.x())));
        ASSERT_EQ(UndoProjekt(project), 0);
        after = Points(FirstTrackEntry(TrackAt(project, 1)), 0);
        ASSERT_EQ(after.size(), 2u);
        EXPECT_EQ(after[0].position, before[0].position);
        EXPECT_EQ(after[0].value, before[0].value);

        // A double click on the second point removes it.
        PlayListEntry* now = FirstTrackEntry(TrackAt(project, 1));
        const QPoint second(
            SampleToX(v, SourceToTimeline(now, before[1].position)), CurveValueToY(v, before[1].value));
        Shot(view);
        DoubleClick(view, second + QPoint(2, -1));
        after = Points(now, 0);
        ASSERT_EQ(after.size(), 1u);
        EXPECT_EQ(after[0].position, before[0].position);
    });
}

} // namespace
