// The marked range under the left button, as far as a user of the program
// reaches it.
//
// In a slideshow the views belong to the objects: the program starts in a
// mouse mode that leaves them to the object tools, and its mouse-mode
// commands do nothing. What a user reaches there
// is the ruler band above the views: a marker grabbed by its handle and
// dragged, a click beside the handles moving the start marker. These cases
// run through real mouse events on the running program's slideshow view.
//
// The range drag inside the views is the wave projects'. The program opens
// a WAVE file named on its command line as a wave project, but no window of
// the program shows a wave project (and, held by no window, it is closed
// with the next undo copy any slideshow takes). So the range tool's press,
// moves and release are called here on a wave project opened by the
// program's file opener while its slideshow is open, its one track laid out
// by the arranger view's own layout (SetTrackViewRects of the slideshow's
// view), as that view lays out a track that takes its whole height.

#include "shell/arranger/RangeMouse.h"
#include "editing/Markers.h"
#include "editing/ObjectMouse.h"
#include "editing/RangesTrackViews.h"
#include "editing/RasterCommands.h"
#include "editing/Rud4Doc.h"
#include "editing/Snapping.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "platform/testing/TestMain.h"
#include "shell/arranger/RulerMouse.h"
#include "shell/arranger/ViewRegions.h"
#include "shell/arranger/tests/TimelineSlideshowProgram.h"
#include "shell/arranger/tests/ViewMouse.h"
#include "shell/documents/OpenFiles.h"

#include <QMouseEvent>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace vistrel;

using vistrel::testing::Mouse;
using vistrel::testing::Click;

// The ruler band above the first view of the slideshow's first track.
struct RangeBand {
    ViewRegion region;
    const TrackView* view;
    int y;
    int X(ProjektInfo* project, int32_t sample) const { return SampleToViewX(sample, region, project); }
    int32_t SampleAt(ProjektInfo* project, int x) const { return ViewXToSampleClamped(x, region, project); }
};

RangeBand RangeBandOf(ProjektInfo* project)
{
    SampleInfo* track = FirstTrack(project);
    return { TrackViewRegion(track, 0), &track->views[0], track->views[0][kViewTop] - 8 };
}

// Where a click in the band at x puts the start marker when it grabs none.
int32_t BandClickPosition(ProjektInfo* project, const RangeBand& band, int x)
{
    return SnapToViewGrid(project, *band.view, band.SampleAt(project, x), 0.5, 0);
}

TEST(RangeMouse, TheSlideshowsViewsLeaveTheRangeToTheRulerBand)
{
    vistrel::testing::WithTimelineSlideshow([](CMainFrame*, ProjektInfo* project, shell::CRud4View* view) {
        EXPECT_FALSE(RangeToolApplies(project)) << "the program's mouse mode as it starts";
        // A drag across an empty row of the timeline marks no range.
        SampleInfo* row = TrackAt(project, project->trackCount - 1);
        ASSERT_EQ(row->entryCount, 0);
        const TrackView& v = row->views[0];
        const int y = v[kViewTop] + v[kViewHeight] / 2;
        const BlockRange before = project->markedRange;
        const QPoint from(v[kViewLeft] + v[kViewWidth] * 6 / 10, y),
            to(v[kViewLeft] + v[kViewWidth] * 3 / 10, y);
        Mouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton);
        Mouse(view, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
        Mouse(view, QEvent::MouseMove, to, Qt::LeftButton);
        Mouse(view, QEvent::MouseButtonRelease, to, Qt::NoButton);
        EXPECT_EQ(project->markedRange.start, before.start);
        EXPECT_EQ(project->markedRange.end, before.end);
    });
}

TEST(RangeMouse, InTheRulerBandTheStartMarkersHandleLiesRightOfIt)
{
    vistrel::testing::WithTimelineSlideshow([](CMainFrame*, ProjektInfo* project, shell::CRud4View* view) {
        const RangeBand band = RangeBandOf(project);
        // A click in the band, away from the handles, brings "S" there (away
        // from the slides' edges, which pull a click a few pixels near).
        const int x0 = band.X(project, project->length * 2 / 5);
        Click(view, QPoint(x0, band.y));
        const int32_t s = GetCursorEntryPos(project, "S");
        ASSERT_EQ(s, BandClickPosition(project, band, x0));
        const int xs = band.X(project, s);

        // The band's hit test: the handle lies right of the marker.
        PlayListEntry* grabbed = nullptr;
        EXPECT_EQ(RulerMarkerAt(project, xs + 3, band.y, &grabbed), 0);
        EXPECT_EQ(grabbed, FindCursorEntry(project, "S")) << "3 pixels right";
        EXPECT_EQ(RulerMarkerAt(project, xs - 3, band.y, &grabbed), 0);
        EXPECT_EQ(grabbed, nullptr) << "3 pixels left";

        // 3 pixels left of it lies beside the handle: the click moves "S" to
        // the click on the grid, and the range start (the marker itself,
        // less than 10 pixels away) pulls it back there: for the user "S"
        // stays where it stands.
        ASSERT_EQ(BandClickPosition(project, band, xs - 3), s);
        Mouse(view, QEvent::MouseButtonPress, QPoint(xs - 3, band.y), Qt::LeftButton);
        EXPECT_EQ(GetCursorEntryPos(project, "S"), s);
        EXPECT_EQ(project->markedRange.start, s);
        Mouse(view, QEvent::MouseButtonRelease, QPoint(xs - 3, band.y), Qt::NoButton);
        EXPECT_EQ(GetCursorEntryPos(project, "S"), s);

        // 3 pixels right of it: grabbed where it stands; it follows the
        // mouse unsnapped and goes onto the grid at the release.
        Mouse(view, QEvent::MouseButtonPress, QPoint(xs + 3, band.y), Qt::LeftButton);
        EXPECT_EQ(GetCursorEntryPos(project, "S"), s) << "grabbed";
        Mouse(view, QEvent::MouseMove, QPoint(xs + 23, band.y), Qt::LeftButton);
        EXPECT_EQ(GetCursorEntryPos(project, "S"), band.SampleAt(project, xs + 23))
            << "unsnapped while dragged";
        Mouse(view, QEvent::MouseButtonRelease, QPoint(xs + 23, band.y), Qt::NoButton);
        EXPECT_EQ(GetCursorEntryPos(project, "S"),
            SnapToViewGrid(project, *band.view, band.SampleAt(project, xs + 23), 0.0, 2));
    });
}

TEST(RangeMouse, StartDraggedPastTheEndIsStoredInOrderAtTheRelease)
{
    vistrel::testing::WithTimelineSlideshow([](CMainFrame*, ProjektInfo* project, shell::CRud4View* view) {
        const RangeBand band = RangeBandOf(project);
        // "S" at a tenth, by a click in the band; "E" dragged by its handle
        // (left of it) to the middle.
        Click(view, QPoint(band.X(project, project->length / 10), band.y));
        const int xe = band.X(project, GetCursorEntryPos(project, "E"));
        const int middle = band.X(project, project->length / 2);
        Mouse(view, QEvent::MouseButtonPress, QPoint(xe - 3, band.y), Qt::LeftButton);
        Mouse(view, QEvent::MouseMove, QPoint((xe + middle) / 2, band.y), Qt::LeftButton);
        Mouse(view, QEvent::MouseMove, QPoint(middle, band.y), Qt::LeftButton);
        Mouse(view, QEvent::MouseButtonRelease, QPoint(middle, band.y), Qt::NoButton);
        const int32_t e = GetCursorEntryPos(project, "E");
        ASSERT_LT(e, project->length);
        ASSERT_EQ(project->markedRange.end, e);

        // "S" by its handle past "E".
        const int xs = band.X(project, GetCursorEntryPos(project, "S"));
        const int past = band.X(project, e) + 60;
        Mouse(view, QEvent::MouseButtonPress, QPoint(xs + 3, band.y), Qt::LeftButton);
        Mouse(view, QEvent::MouseMove, QPoint((xs + past) / 2, band.y), Qt::LeftButton);
        Mouse(view, QEvent::MouseMove, QPoint(past, band.y), Qt::LeftButton);
        EXPECT_GT(project->markedRange.start, project->markedRange.end)
            << "while dragged the range follows as it is";
        Mouse(view, QEvent::MouseButtonRelease, QPoint(past, band.y), Qt::NoButton);
        const int32_t s = GetCursorEntryPos(project, "S");
        EXPECT_EQ(s, SnapToViewGrid(project, *band.view, band.SampleAt(project, past), 0.0, 2));
        EXPECT_GT(s, e);
        // The end marker, now before the start, goes to the slideshow's end
        // and the range follows the markers in order.
        EXPECT_EQ(GetCursorEntryPos(project, "E"), project->length);
        EXPECT_EQ(project->markedRange.start, s);
        EXPECT_EQ(project->markedRange.end, project->length);
    });
}

// The wave project the program's file opener made of a sox-made WAVE file
// while the program runs with its slideshow, its one track laid out by that
// slideshow's arranger view; `look` gets it with its first view. The wave
// project is closed again after.
void WithOpenedWave(const std::function<void(ProjektInfo*, const TrackView&)>& look)
{
    vistrel::testing::TempDir files;
    const std::string wave = (files / "Tone.wav").string();
    ASSERT_EQ(vistrel::testing::RunProgram({ "sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wave, "synth",
                  "10", "sine", "440", "vol", "0.5" }),
        0);
    vistrel::testing::WithTimelineSlideshow([&](CMainFrame*, ProjektInfo* show, shell::CRud4View* view) {
        ProjektInfo* project = shell::OpenAnyFile(wave, 1, true, false, nullptr, false, 0.0f, 0);
        ASSERT_NE(project, nullptr);
        EXPECT_EQ(project->kind, kProjektWave);
        EXPECT_EQ(project->view, nullptr) << "no window shows a wave project";
        EXPECT_EQ(GetActiveProjekt(), show);
        ASSERT_TRUE(RangeToolApplies(project));

        ASSERT_EQ(project->trackCount, 1);
        SampleInfo* track = FirstTrack(project);
        const win::RECT rect = view->ViewRects()[0];
        view->SetTrackViewRects(project, track, rect.bottom - rect.top);
        const TrackView& first = track->views[0];
        ASSERT_GT(first[kViewWidth], 100);
        ASSERT_EQ(first[kViewLeft], rect.left);
        ASSERT_EQ(first[kViewFirstSample], 0);
        ASSERT_EQ(first[kViewRightSample], project->length) << "the view shows the whole sound";
        // A wave project is made with its grid switched off; the raster
        // menu's "SMPTE" item (for a document's project; this one has none)
        // gives it the frame grid, so that snapping shows.
        SetRaster(project, 7);
        ASSERT_NE(project->gridSwitch, 0);
        look(project, first);
        EXPECT_EQ(CloseProjekt(project), 1);
    });
}

// Press, moves and release of the range tool at the height `y`.
struct Hand {
    ProjektInfo* project;
    RangeMouseState state;
    void Press(int x, int y, int32_t flags = 0) { RangeMouseDown(project, state, x, y, flags); }
    void Move(int x, int y, int32_t flags = 0) { RangeMouseMove(project, state, x, y, flags); }
    void Release() { RangeMouseUp(project, state); }
};

int Middle(const TrackView& view) { return view[kViewTop] + view[kViewHeight] / 2; }
int X(const TrackView& view, int percent) { return view[kViewLeft] + view[kViewWidth] * percent / 100; }

TEST(RangeMouse, ADragBackwardsIsStoredInOrderAtTheRelease)
{
    WithOpenedWave([](ProjektInfo* project, const TrackView& view) {
        Hand hand { project, {} };
        const int y = Middle(view);
        const int32_t from = SnapToViewGrid(project, view, XToSample(view, X(view, 70)), 0.5, 0);
        const int32_t to = SnapToViewGrid(project, view, XToSample(view, X(view, 20)), 0.5, 0);
        ASSERT_LT(to, from);
        hand.Press(X(view, 70), y);
        EXPECT_EQ(project->markedRange.start, from);
        EXPECT_EQ(project->markedRange.end, from) << "a press starts an empty range";
        hand.Move(X(view, 45), y);
        hand.Move(X(view, 20), y);
        EXPECT_EQ(project->markedRange.start, from);
        EXPECT_EQ(project->markedRange.end, to) << "the end follows the mouse, before the start";
        hand.Release();
        EXPECT_EQ(project->markedRange.start, to);
        EXPECT_EQ(project->markedRange.end, from);
        EXPECT_LE(project->markedRange.lowerBound, project->markedRange.upperBound);
    });
}

TEST(RangeMouse, ShiftClickAfterTheEndMovesTheEndToTheClickUnsnapped)
{
    WithOpenedWave([](ProjektInfo* project, const TrackView& view) {
        Hand hand { project, {} };
        const int y = Middle(view);
        hand.Press(X(view, 10), y);
        hand.Move(X(view, 40), y);
        hand.Release();
        const BlockRange before = project->markedRange;
        ASSERT_LT(before.start, before.end);
        // A click that the grid would pull elsewhere.
        int x = X(view, 80);
        while (x < X(view, 90)
            && SnapToViewGrid(project, view, XToSample(view, x), 0.5, 0) == XToSample(view, x))
            ++x;
        ASSERT_LT(x, X(view, 90)) << "the grid pulls a click";
        hand.Press(x, y, kMouseShift);
        hand.Release();
        EXPECT_EQ(project->markedRange.start, before.start);
        EXPECT_EQ(project->markedRange.end, XToSample(view, x)) << "the sample under the click, unsnapped";
    });
}

TEST(RangeMouse, AMoveInsideTheRangeLeavesItAndLeavingPullsTheEdgeItLeftBy)
{
    WithOpenedWave([](ProjektInfo* project, const TrackView& view) {
        Hand hand { project, {} };
        // Diagonally: the range has a height, so that a press can lie inside.
        const int top = view[kViewTop] + view[kViewHeight] / 4;
        const int bottom = view[kViewTop] + view[kViewHeight] * 3 / 4;
        hand.Press(X(view, 30), top);
        hand.Move(X(view, 60), bottom);
        hand.Release();
        const BlockRange before = project->markedRange;
        ASSERT_LT(before.start, before.end);
        ASSERT_LT(before.lowerBound, before.upperBound);

        hand.Press(X(view, 45), Middle(view));
        hand.Move(X(view, 50), Middle(view));
        hand.Move(X(view, 40), Middle(view));
        EXPECT_EQ(project->markedRange.start, before.start) << "a move inside changes nothing";
        EXPECT_EQ(project->markedRange.end, before.end);
        EXPECT_EQ(project->markedRange.lowerBound, before.lowerBound);
        EXPECT_EQ(project->markedRange.upperBound, before.upperBound);
        hand.Release();
        EXPECT_EQ(project->markedRange.start, before.start) << "nor does its release";
        EXPECT_EQ(project->markedRange.end, before.end);

        hand.Press(X(view, 45), Middle(view));
        hand.Move(X(view, 10), Middle(view));
        hand.Release();
        EXPECT_EQ(
            project->markedRange.start, SnapToViewGrid(project, view, XToSample(view, X(view, 10)), 0.5, 0));
        EXPECT_EQ(project->markedRange.end, before.end) << "the old end stays, the start is pulled";
    });
}

} // namespace

// The program starts in the mode for single objects, which links a moved
// slide with the slides that follow and touch it: dragging the middle photo
// to the right on the timeline takes the last one along and leaves the
// first where it was.
TEST(RangeMouse, AsItStartsTheTimelineMovesASlideWithTheSlidesTouchingItAfter)
{
    vistrel::testing::WithTimelineSlideshow([](CMainFrame*, ProjektInfo* project, shell::CRud4View* view) {
        SampleInfo* photos = FirstTrack(project);
        ASSERT_EQ(photos->entryCount, 3);
        std::vector<PlayListEntry*> slides;
        for (ListNode* n = FirstNode(&photos->playList); n; n = NextNode(n))
            slides.push_back(reinterpret_cast<PlayListEntry*>(n));
        const int32_t starts[3] = { slides[0]->start, slides[1]->start, slides[2]->start };
        ASSERT_EQ(slides[0]->end, starts[1]) << "the photos follow each other";
        const TrackView& v = photos->views[0];
        const int y = v[kViewTop] + v[kViewHeight] / 2;
        const QPoint from(SampleToX(v, starts[1] + (slides[1]->end - starts[1]) / 2), y);
        const QPoint to = from + QPoint(40, 0);
        Mouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton);
        Mouse(view, QEvent::MouseMove, from + QPoint(10, 0), Qt::LeftButton);
        Mouse(view, QEvent::MouseMove, from + QPoint(25, 0), Qt::LeftButton);
        Mouse(view, QEvent::MouseMove, to, Qt::LeftButton);
        Mouse(view, QEvent::MouseButtonRelease, to, Qt::NoButton);
        const int32_t moved = slides[1]->start - starts[1];
        EXPECT_GT(moved, 0) << "the middle photo moved right";
        EXPECT_EQ(slides[2]->start - starts[2], moved) << "the touching photo after it came along";
        EXPECT_EQ(slides[0]->start, starts[0]) << "the photo before it stayed";
    });
}
