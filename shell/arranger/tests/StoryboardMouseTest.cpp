// Slides moved, trimmed and copied with the mouse in the running program:
// a slideshow of three photos, pressed, dragged and released with real
// mouse events on its arranger view, in the storyboard and on the timeline;
// undo after each edit gives back the saved slideshow byte for byte.

#include "controls/tests/SkinTestSupport.h"
#include "editing/DropFiles.h"
#include "editing/Markers.h"
#include "editing/PlaceSources.h"
#include "editing/RangesTrackViews.h"
#include "editing/StoryboardLayout.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Projects.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/Redraw.h"
#include "shell/arranger/Rulers.h"
#include "shell/arranger/StoryboardLayoutAdapter.h"
#include "shell/arranger/ViewRegions.h"
#include "shell/arranger/TimelineScroll.h"
#include "shell/arranger/tests/ViewMouse.h"
#include "shell/mainframe/InterfaceMode.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramInProcess.h"
#include "editing/EffectParameters.h"
#include "shell/tests/StoryboardSupport.h"
#include "video/transitions/ObjectLengthDialog.h"
#include "video/transitions/TransitionInfo.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vistrel::testing::ProgramHome;
using vistrel::testing::SavedProjektBytes;
using namespace vistrel;

using vistrel::testing::Mouse;
using vistrel::testing::Drag;
using vistrel::testing::Slides;
using vistrel::testing::SlideRect;

// Runs `look` with the program's new slideshow holding three photos; in the
// storyboard display when `storyboard`.
void WithSlideshow(bool storyboard,
    const std::function<void(ProjektInfo*, shell::CRud4View*, const std::filesystem::path&)>& look)
{
    // Declared first and so destroyed last: the photos and the saved projects the tests write
    // under home.Path() have to outlive the program run below.
    ProgramHome home;
    std::vector<std::string> photos;
    const char* fills[] = { "gradient:blue-yellow", "radial-gradient:orange-navy", "gradient:red-green" };
    for (int i = 0; i < 3; ++i) {
        photos.push_back((home.Path() / ("Photo" + std::to_string(i) + ".jpg")).string());
        // ASSERT in a void function returns from WithSlideshow itself, so when a photo cannot be
        // made the program is not started and `look` does not run. The size and the gradient name
        // are arguments of ImageMagick's convert.
        ASSERT_EQ(vistrel::testing::RunProgram({ "convert", "-size", "320x240", fills[i], photos.back() }), 0);
    }
    // Created before the run so that it is there for any request shown from start to exit; what it
    // collected is read after the program has ended.
    ui::ScriptedRequesters requesters;
    bool looked = false;
    // The lambda runs inside the program. An early return from it is not a failure by itself; it
    // leaves `looked` false, and the check after the run reports that.
    const int code = vistrel::testing::RunProgramInProcess({}, [&](CMainFrame&) {
        ProjektInfo* project = GetActiveProjekt();
        // The dynamic_cast gives null when the project's window is of another class, so a missing
        // project and a wrong view both end in the same early return.
        auto* view = project ? dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view)) : nullptr;
        if (!view)
            return;
        // Each photo goes in at kEndMark and not at a computed position, so the slides follow one
        // another in the order of `photos`. Slides(project)[i] is therefore Photo i in the tests.
        for (const std::string& photo : photos)
            InsertFileAtPosition(photo, photo.c_str(), 0, kEndMark, project, kInsertAll, true, 0, 1);
        shell::SetExpertInterface();
        // The call is a toggle, so it is made just when the display differs from the wanted one;
        // an unconditional call would switch a matching display away.
        if (storyboard != StoryboardLayout().IsStoryboardDisplay(project))
            shell::ToggleStoryboard(project);
        ResetRangeAndViews(project);
        RedrawProjekt(project);
        // The tests count their undo steps from this state: after one edit, one UndoProjekt has to
        // give back the three slides as they stand here. Keep it behind the insertions and the
        // display switch.
        CreateUndoProjekt(project);
        // Lets the pending paint and layout events run before `look` reads rectangles or sends
        // mouse events to the view.
        QCoreApplication::processEvents();
        ASSERT_EQ(StoryboardLayout().IsStoryboardDisplay(project), storyboard);
        // Set before `look` is called, so it tells that the window was reached, not that the
        // checks in `look` passed.
        looked = true;
        look(project, view, home.Path());
        // A failed ASSERT inside `look` returns from `look` alone, so the counter and the
        // interface mode are still put back here. Zeroing the counter makes the project count as
        // unchanged when the program ends, whatever the test edited.
        project->changeCounter = 0;
        shell::SetSimpleInterface();
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(looked) << "the new slideshow has its window";
    // The tests expect no requester at all: one that was shown fails the test with its text, even
    // if the edits came out right.
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

using vistrel::testing::Centre;

// Slide B is dragged to three places, and after each release the slides are compared by address:
// the same objects have to stand in the expected slots, joined without gaps.
TEST(StoryboardMouse, ReleasingASlideMovesItToTheSlotUnderIt)
{
    WithSlideshow(true, [](ProjektInfo* project, shell::CRud4View* view, const std::filesystem::path&) {
        std::vector<PlayListEntry*> s = Slides(project);
        ASSERT_EQ(s.size(), 3u);
        // Measured once for all the cases. The rectangles stay right because a case that changes
        // the order is undone before the next one starts.
        const win::RECT a = SlideRect(project, s[0]), b = SlideRect(project, s[1]), c = SlideRect(project, s[2]);
        ASSERT_LT(a.right, c.left + 1);
        const int y = (b.top + b.bottom) / 2;
        // The release points are quarters of a slot. With slots 100 wide and B at 200 to 300, the
        // cases release at 225, at 275 and at three quarters of C's slot; the first two are still
        // inside B's own slot.
        const int w = b.right - b.left;
        struct Case {
            const char* what;
            int x; // release x for slide B
            std::vector<int> order; // of the original slides afterwards
        };
        // The release's slot is that of the drag image's centre, which
        // follows the mouse.
        const Case cases[] = {
            { "on its own place", b.left + w / 4, { 0, 1, 2 } },
            { "one place to its right", b.right - w / 4, { 0, 1, 2 } },
            { "behind C", c.right - w / 4, { 0, 2, 1 } },
        };
        for (const Case& k : cases) {
            // Read again for each case: undo puts back copies of the objects, so the addresses in
            // `s` no longer hold once a case has been undone.
            std::vector<PlayListEntry*> before = Slides(project);
            const win::RECT from = SlideRect(project, before[1]);
            // The press lies 3 pixels right of the slot's middle, so for a slot from 200 to 300 it
            // is at 253, and the first case moves left while the second moves right.
            Drag(view, QPoint(from.left + w / 2 + 3, y), QPoint(k.x, y));
            const std::vector<PlayListEntry*> after = Slides(project);
            ASSERT_EQ(after.size(), 3u) << k.what;
            // k.order[i] is the former slot of the slide now in slot i: { 0, 2, 1 } means that
            // slot 1 holds the old C and slot 2 the old B.
            for (size_t i = 0; i < 3; ++i)
                EXPECT_EQ(after[i], before[size_t(k.order[i])]) << k.what << " slot " << i;
            // A reordered storyboard still starts at 0, and the starts are recalculated so that
            // each slide begins where the one before it ends.
            EXPECT_EQ(after[0]->start, 0) << k.what;
            EXPECT_EQ(after[1]->start, after[0]->end) << k.what << ": joined";
            EXPECT_EQ(after[2]->start, after[1]->end) << k.what;
            // Back as it was for the next case.
            if (after != before) {
                // Undone just when the order changed. A release on the own place has no move to
                // take back, and an undo there would reach behind this case.
                ASSERT_EQ(UndoProjekt(project), 0);
            }
        }
        (void)a;
    });
}

TEST(StoryboardMouse, ClickWithoutMovingOnlyMovesTheStartMarker)
{
    WithSlideshow(true, [](ProjektInfo* project, shell::CRud4View* view, const std::filesystem::path&) {
        const std::vector<PlayListEntry*> s = Slides(project);
        ASSERT_EQ(s.size(), 3u);
        const int changes = project->changeCounter;
        // The third slide is clicked because its cue position is not 0, as checked below; a marker
        // that had stayed at the start of the show could not pass for a moved one.
        const QPoint at = Centre(SlideRect(project, s[2]));
        Mouse(view, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::NoModifier);
        Mouse(view, QEvent::MouseButtonRelease, at, Qt::NoButton, Qt::NoModifier);
        EXPECT_EQ(Slides(project), s) << "nothing moved";
        EXPECT_EQ(GetCursorEntryPos(project, "S"), GetObjectCuePosition(s[2]));
        EXPECT_NE(GetObjectCuePosition(s[2]), 0);
        // Moving the marker is not an edit: the count of changes has to be the one read before the
        // click.
        EXPECT_EQ(project->changeCounter, changes);
    });
}

TEST(StoryboardMouse, DragReordersTwoSlidesAndUndoGivesTheSlideshowBack)
{
    WithSlideshow(true, [](ProjektInfo* project, shell::CRud4View* view, const std::filesystem::path& home) {
        const std::vector<PlayListEntry*> s = Slides(project);
        ASSERT_EQ(s.size(), 3u);
        const std::string before = SavedProjektBytes(project, home / "before.dsq");
        const win::RECT a = SlideRect(project, s[0]), b = SlideRect(project, s[1]);
        const int y = (a.top + a.bottom) / 2;
        // Set inside the drag's callback. If an ASSERT there fails, only the callback returns,
        // this stays false and the check after the drag fails too.
        bool redMark = false;
        // B in front of A.
        Drag(view, QPoint((b.left + b.right) / 2, y), QPoint(a.left + (a.right - a.left) / 4, y), Qt::NoModifier,
            [&] {
                // The callback runs with the button still down. The pending repaint has to reach
                // the backing image before it is copied, or the picture would show the state
                // before the last move.
                QCoreApplication::processEvents();
                ASSERT_TRUE(HasStoryboardDragFeedback(project)) << "the drag shows its image";
                // In RGB32 a pixel reads back with full alpha, the same as qRgb() gives, so
                // colours can be compared with == below.
                const QImage shot = view->BackingImage().convertToFormat(QImage::Format_RGB32);
                std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
                EXPECT_TRUE(shot.save(QString(VISTREL_SCREENSHOT_DIR) + "/storyboard-drag.png"));
                // The drag picture's key colour shows the view beneath.
                int magenta = 0;
                for (int yy = 0; yy < shot.height(); ++yy)
                    for (int xx = 0; xx < shot.width(); ++xx)
                        magenta += shot.pixel(xx, yy) == qRgb(255, 0, 255) ? 1 : 0;
                EXPECT_EQ(magenta, 0) << "no key-coloured pixel is drawn";
                // The mark of slot 0 at the left of A's slot: the two
                // triangles and the line between them.
                win::RECT mark {};
                // The mark is asked for with the dragged slide and the target slot 0; its left
                // edge has to be that of A's slot.
                ASSERT_TRUE(InsertionMarkRect(mark, project, FirstTrack(project), s[1], 0));
                EXPECT_EQ(mark.left, a.left);
                const auto isRed = [&](int x, int yy) { return shot.pixel(x, yy) == qRgb(255, 0, 0); };
                // The line stands outside the band of the transition mark
                // (with this skin the band is as high as the slide).
                const StoryboardDragMetrics m = StoryboardLayout().DragMetrics();
                // The band is given relative to the slide's top, so it is shifted by mark.top to
                // compare it with rows of the screenshot.
                const int gapTop = mark.top + m.transitionTop, gapBottom = gapTop + m.transitionHeight;
                int line = 0, outside = 0;
                // Three rows at either end are left out because the triangles are there. For a
                // mark from row 10 to 110 the rows 13 to 106 are looked at, less those in the
                // band.
                for (int yy = mark.top + 3; yy < mark.bottom - 3; ++yy)
                    if (yy < gapTop || yy >= gapBottom) {
                        ++outside;
                        line += isRed(mark.left, yy) ? 1 : 0;
                    }
                // Every row counted has to be red. When the band covers all the rows looked at,
                // both counts are 0 and the triangle pixels decide.
                EXPECT_EQ(line, outside);
                // The upper triangle is wide at the top and points down, the lower one is its
                // mirror image. For a mark from row 10 to 110 the pixels are at row 11, 3 to
                // either side, and row 14 in the middle, then at row 109 to either side and row
                // 105 in the middle.
                const bool triangles = isRed(mark.left - 3, mark.top + 1) && isRed(mark.left + 3, mark.top + 1)
                    && isRed(mark.left, mark.top + 4) && isRed(mark.left - 3, mark.bottom - 1)
                    && isRed(mark.left + 3, mark.bottom - 1) && isRed(mark.left, mark.bottom - 5);
                redMark = triangles;
            });
        EXPECT_TRUE(redMark) << "the red insertion mark stands at A's left edge";
        EXPECT_FALSE(HasStoryboardDragFeedback(project)) << "the release takes the image away";
        const std::vector<PlayListEntry*> after = Slides(project);
        ASSERT_EQ(after.size(), 3u);
        EXPECT_EQ(after[0], s[1]);
        EXPECT_EQ(after[1], s[0]);
        EXPECT_EQ(after[2], s[2]);
        EXPECT_EQ(after[0]->start, 0);
        const std::string moved = SavedProjektBytes(project, home / "moved.dsq");
        // Shows that the saved bytes do reflect the move; without this the comparison after the
        // undo could hold for a drag that did nothing.
        EXPECT_NE(moved, before);
        ASSERT_EQ(UndoProjekt(project), 0);
        EXPECT_EQ(SavedProjektBytes(project, home / "undone.dsq"), before);
    });
}

// The end handle and the middle of the first slide on the timeline.
struct TimelineSpots {
    // Indexed by the kSpot constants. The tests take a negative left as a sign that the slide does
    // not show that handle.
    ObjectHotSpotRects spots;
    win::RECT body;
};
// The rectangles hold for the present zoom, position and level. After an edit that moves a handle
// they have to be fetched again, as the volume test does.
TimelineSpots TimelineSpotsOf(ProjektInfo* project, PlayListEntry* slide)
{
    TimelineSpots out {};
    StoryboardLayout().ObjectRect(project, FirstTrack(project), slide, out.body);
    const QPoint c = Centre(out.body);
    // One hit test at the middle of the slide fills in the rectangles of all its handles. EXPECT
    // is used because ASSERT cannot stand in a function that returns a value.
    EXPECT_TRUE(StoryboardLayout().HitTestObject(project, FirstTrack(project), slide, c.x(), c.y(), out.spots));
    return out;
}

TEST(ArrangerObjectMouse, EndHandleChangesTheSlidesDurationAndUndoGivesItBack)
{
    WithSlideshow(false, [](ProjektInfo* project, shell::CRud4View* view, const std::filesystem::path& home) {
        PlayListEntry* first = Slides(project)[0];
        // Copied before the drag, because the trim changes this same object in place.
        const int32_t start = first->start, end = first->end;
        const TimelineSpots t = TimelineSpotsOf(project, first);
        const win::RECT& handle = t.spots[kSpotEndEdge];
        ASSERT_GE(handle.left, 0) << "the slide has its end handle";
        const std::string before = SavedProjektBytes(project, home / "before.dsq");
        const QPoint grab = Centre(handle);
        // Sixty pixels to the left. How many samples that is depends on the zoom, so the test asks
        // for a shorter slide and not for an exact length.
        Drag(view, grab, grab - QPoint(60, 0));
        EXPECT_EQ(first->start, start) << "the start stays";
        EXPECT_LT(first->end, end) << "the slide is shorter";
        EXPECT_NE(SavedProjektBytes(project, home / "trimmed.dsq"), before);
        // `first` is not used from here on, since undo replaces the objects; the saved bytes are
        // compared instead.
        ASSERT_EQ(UndoProjekt(project), 0);
        EXPECT_EQ(SavedProjektBytes(project, home / "undone.dsq"), before);
    });
}

TEST(ArrangerObjectMouse, NarrowSlideIsOnlyMovedNeverTrimmed)
{
    WithSlideshow(false, [](ProjektInfo* project, shell::CRud4View* view, const std::filesystem::path&) {
        // Zoomed out with the ruler's button until the first slide is 10
        // pixels wide or less.
        RulerButton* buttons = DrawStateOf(project).buttons[0];
        PlayListEntry* first = Slides(project)[0];
        win::RECT body {};
        for (int i = 0; i < 12; ++i) {
            StoryboardLayout().ObjectRect(project, FirstTrack(project), first, body);
            // Measured before each click, so the zooming stops at the first level where the slide
            // is narrow enough.
            if (body.right - body.left <= 10)
                break;
            const QPoint zoomOut(buttons[kRulerZoomOut].left + buttons[kRulerZoomOut].width / 2,
                buttons[kRulerZoomOut].top + buttons[kRulerZoomOut].height / 2);
            Mouse(view, QEvent::MouseButtonPress, zoomOut, Qt::LeftButton, Qt::NoModifier);
            Mouse(view, QEvent::MouseButtonRelease, zoomOut, Qt::NoButton, Qt::NoModifier);
        }
        ASSERT_LE(body.right - body.left, 10);
        // The slide must still have some width, or there would be nothing left to press on.
        ASSERT_GT(body.right - body.left, 2);
        // The last slide is taken because no other slide begins at its right edge, so a press
        // there cannot land on a neighbour.
        PlayListEntry* last = Slides(project)[2];
        const int32_t length = last->end - last->start;
        win::RECT r {};
        StoryboardLayout().ObjectRect(project, FirstTrack(project), last, r);
        // At the slide's right edge, where a wide slide has its end handle.
        const QPoint grab(r.right - 1, (r.top + r.bottom) / 2);
        Drag(view, grab, grab + QPoint(8, 0));
        // Only the length is compared: the slide may move by the 8 pixels, but an end handle would
        // have made it longer.
        EXPECT_EQ(last->end - last->start, length) << "the length stays";
    });
}

// The volume handle dragged down lowers the slide's level to the height
// under the mouse; undo gives it back.
TEST(ArrangerObjectMouse, VolumeHandleSetsTheLevelFromTheHeight)
{
    WithSlideshow(false, [](ProjektInfo* project, shell::CRud4View* view, const std::filesystem::path& home) {
        PlayListEntry* first = Slides(project)[0];
        const TimelineSpots t = TimelineSpotsOf(project, first);
        const win::RECT& handle = t.spots[kSpotVolume];
        ASSERT_GE(handle.left, 0) << "the slide has its volume handle";
        ASSERT_EQ(first->volume, 0xFFFF);
        const std::string before = SavedProjektBytes(project, home / "before.dsq");
        const int height = t.body.bottom - t.body.top;
        ASSERT_GT(height, 20);
        const QPoint grab = Centre(handle);
        // Halfway down the slide's row; the start stays where it was.
        const int32_t start = first->start;
        // The x stays that of the press, so the drag is purely vertical and a change of the start
        // would be a mistake in the drag's kind.
        Drag(view, grab, QPoint(grab.x(), t.body.top + height / 2));
        EXPECT_EQ(first->start, start) << "a level drag moves nothing";
        // Half of the full level 0xFFFF is about 0x7FFF. The bounds are a quarter and three
        // quarters of the range, which leaves room for the handle's own size and the margins of
        // the row.
        EXPECT_GT(first->volume, 0x4000);
        EXPECT_LT(first->volume, 0xC000) << "about half: " << first->volume;
        const int32_t half = first->volume;
        // The handle went down with the level, so it is looked up again before the second drag.
        // The release is 30 pixels below the slide, outside its row, and still has to give a lower
        // level.
        Drag(view, Centre(TimelineSpotsOf(project, first).spots[kSpotVolume]), QPoint(grab.x(), t.body.bottom + 30));
        EXPECT_LT(first->volume, half) << "lower down, less";
        // A double click on the handle gives the full level back.
        const QPoint handleNow = Centre(TimelineSpotsOf(project, first).spots[kSpotVolume]);
        Mouse(view, QEvent::MouseButtonDblClick, handleNow, Qt::LeftButton, Qt::NoModifier);
        Mouse(view, QEvent::MouseButtonRelease, handleNow, Qt::NoButton, Qt::NoModifier);
        EXPECT_EQ(first->volume, 0xFFFF);
        // The levels went from 0xFFFF to `half`, to a lower one and back to 0xFFFF. The first undo
        // takes back the double click, so the level of the second drag is read here, through a
        // fresh slide list because `first` is gone after an undo.
        const int32_t lower = [&] {
            EXPECT_EQ(UndoProjekt(project), 0);
            return Slides(project)[0]->volume;
        }();
        EXPECT_LT(lower, half) << "undo gives the dragged level back";
        ASSERT_EQ(UndoProjekt(project), 0);
        // Undo puts back copies of the objects.
        EXPECT_EQ(Slides(project)[0]->volume, half) << "each drag is one undo step";
        // The third undo, for the first drag: three edits, three steps, and the slideshow is the
        // one saved at the start.
        ASSERT_EQ(UndoProjekt(project), 0);
        EXPECT_EQ(SavedProjektBytes(project, home / "undone.dsq"), before);
    });
}

// A slide dragged to the view's right edge scrolls the zoomed-in timeline
// on; at its left edge back.
TEST(ArrangerObjectMouse, DragAtTheViewsEdgeScrollsTheTimeline)
{
    WithSlideshow(false, [](ProjektInfo* project, shell::CRud4View* view, const std::filesystem::path&) {
        project->markedRange.start = project->markedRange.end = 0;
        ZoomInView(project, true);
        ZoomInView(project, true);
        // Points at the track's live view values, so the checks after each move read the new
        // position through it; `first` and `span` are copies from before.
        int32_t* v = FirstTrack(project)->views[0];
        const int32_t first = v[kViewFirstSample];
        const int32_t span = v[kViewRightSample] - v[kViewFirstSample];
        // There has to be something to the right of the view, or the timeline could not scroll on.
        ASSERT_LT(v[kViewRightSample], project->length);
        // A slide in view.
        QPoint c(-1, -1);
        for (PlayListEntry* slide : Slides(project)) {
            win::RECT body {};
            if (StoryboardLayout().ObjectRect(project, FirstTrack(project), slide, body) && body.right - body.left > 40) {
                // A zoomed-in slide can begin left of the view, so the press is placed 20 pixels
                // inside whichever is further right. With the slide at -300 and the view at 50 it
                // is at 70.
                c = QPoint(std::max<int>(body.left, v[kViewLeft]) + 20, (body.top + body.bottom) / 2);
                break;
            }
        }
        ASSERT_GE(c.x(), 0);
        const int right = v[kViewLeft] + v[kViewWidth] - 10;
        Mouse(view, QEvent::MouseButtonPress, c, Qt::LeftButton, Qt::NoModifier);
        // The mouse does not change its place between these events: a move event at the edge
        // scrolls one step even when the pointer stays where it is.
        for (int i = 0; i < 4; ++i)
            Mouse(view, QEvent::MouseMove, QPoint(right, c.y()), Qt::LeftButton, Qt::NoModifier);
        // For a span of 44100 samples a step is 44100 / 30 + 1 = 1471, and four steps are 5884.
        // The added 1 keeps the step above zero for spans under 30.
        EXPECT_EQ(v[kViewFirstSample], first + 4 * (span / 30 + 1)) << "a thirtieth of the span per step";
        // Both ends of the view move by the same amount; scrolling must not change the zoom.
        EXPECT_EQ(v[kViewRightSample] - v[kViewFirstSample], span);
        EXPECT_EQ(FirstTrack(project)->views[0][kViewFirstSample], TrackAt(project, 1)->views[0][kViewFirstSample])
            << "every track follows";
        // Away from the edges it stays.
        const int32_t scrolled = v[kViewFirstSample];
        Mouse(view, QEvent::MouseMove, QPoint(v[kViewLeft] + v[kViewWidth] / 2, c.y()), Qt::LeftButton, Qt::NoModifier);
        EXPECT_EQ(v[kViewFirstSample], scrolled);
        Mouse(view, QEvent::MouseMove, QPoint(v[kViewLeft] + 5, c.y()), Qt::LeftButton, Qt::NoModifier);
        // One move at the left edge takes back one of the four steps, so the view ends three steps
        // from where it began.
        EXPECT_EQ(v[kViewFirstSample], scrolled - (span / 30 + 1)) << "at the left edge back";
        Mouse(view, QEvent::MouseButtonRelease, QPoint(v[kViewLeft] + 5, c.y()), Qt::NoButton, Qt::NoModifier);
    });
}

// The pointer over a slide's handles and the overview thumb's edges.
TEST(ArrangerObjectMouse, PointerShowsWhatAHandleDoes)
{
    WithSlideshow(false, [](ProjektInfo* project, shell::CRud4View* view, const std::filesystem::path&) {
        const TimelineSpots t = TimelineSpotsOf(project, Slides(project)[0]);
        struct Case {
            const char* what;
            QPoint at;
            Qt::CursorShape shape;
        };
        const Case cases[] = {
            { "end handle", Centre(t.spots[kSpotEndEdge]), Qt::SizeHorCursor },
            { "volume handle", Centre(t.spots[kSpotVolume]), Qt::SizeVerCursor },
            { "fade-in handle", Centre(t.spots[kSpotFadeIn]), Qt::SizeHorCursor },
            { "the slide's body", QPoint(Centre(t.body).x(), t.body.bottom - 3), Qt::ArrowCursor },
        };
        for (const Case& c : cases) {
            // A handle the slide does not show would have its centre at a negative place; the test
            // stops there instead of hovering over nothing.
            ASSERT_GE(c.at.x(), 0) << c.what;
            // Moved with no button down, so this is the hover path and not a drag.
            Mouse(view, QEvent::MouseMove, c.at, Qt::NoButton, Qt::NoModifier);
            EXPECT_EQ(view->cursor().shape(), c.shape) << c.what;
        }
        // The overview thumb's edge of a zoomed-in view.
        project->markedRange.start = project->markedRange.end = 0;
        ZoomInView(project, true);
        const ViewRegion& bar = DrawStateOf(project).overviewBar[0];
        // Fetched after the zoom, which changes the part of the bar the thumb covers.
        const win::RECT thumb = GetOverviewThumbRect(project, bar, TrackViewRegion(FirstTrack(project), 0), false);
        const int y = bar.top + bar.height / 2;
        Mouse(view, QEvent::MouseMove, QPoint(thumb.right, y), Qt::NoButton, Qt::NoModifier);
        EXPECT_EQ(view->cursor().shape(), Qt::SizeHorCursor) << "thumb edge";
        Mouse(view, QEvent::MouseMove, QPoint((thumb.left + thumb.right) / 2, y), Qt::NoButton, Qt::NoModifier);
        // The line before left the sizing pointer on, so this also shows that leaving the edge
        // puts the arrow back.
        EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor) << "thumb middle";
    });
}

TEST(ArrangerObjectMouse, CtrlDragCopiesOnlyBeyondFivePixels)
{
    WithSlideshow(false, [](ProjektInfo* project, shell::CRud4View* view, const std::filesystem::path&) {
        PlayListEntry* first = Slides(project)[0];
        const QPoint c = Centre(TimelineSpotsOf(project, first).body);
        const int32_t count = FirstTrack(project)->entryCount;
        // The limit counts for each axis: 5 across and 4 down is about 6.4 pixels in a straight
        // line, and still makes no copy.
        Drag(view, c, c + QPoint(5, 4), Qt::ControlModifier);
        EXPECT_EQ(FirstTrack(project)->entryCount, count) << "within 5 pixels: no copy";
        Drag(view, c, c + QPoint(40, 0), Qt::ControlModifier);
        EXPECT_EQ(FirstTrack(project)->entryCount, count + 1) << "beyond: a copy";
    });
}

} // namespace

namespace {

// The rotate button on a slide turns its picture a quarter turn each time;
// undo turns it back.
TEST(StoryboardMouse, RotateButtonTurnsThePictureAndUndoTurnsItBack)
{
    WithSlideshow(true, [](ProjektInfo* project, shell::CRud4View* view, const std::filesystem::path& home) {
        const std::vector<PlayListEntry*> s = Slides(project);
        ASSERT_EQ(s.size(), 3u);
        const std::string before = SavedProjektBytes(project, home / "before.dsq");
        ObjectHotSpotRects spots;
        const QPoint centre = Centre(SlideRect(project, s[1]));
        ASSERT_TRUE(StoryboardLayout().HitTestObject(project, FirstTrack(project), s[1], centre.x(), centre.y(), spots));
        // The button's place is taken once for all four presses, as the slide stays in its slot
        // while its picture turns.
        const win::RECT rotate = spots[kSpotRotateButton];
        ASSERT_GE(rotate.left, 0) << "the slide shows its rotate button";
        const int changes = project->changeCounter;
        for (int turn = 1; turn <= 4; ++turn) {
            Mouse(view, QEvent::MouseButtonPress, Centre(rotate), Qt::LeftButton, Qt::NoModifier);
            Mouse(view, QEvent::MouseButtonRelease, Centre(rotate), Qt::NoButton, Qt::NoModifier);
            // The low two bits of pictureFlags count the quarter turns, so the fourth press brings
            // them from 3 back to 0.
            EXPECT_EQ(Slides(project)[1]->pictureFlags & 0x3, turn % 4) << "turn " << turn;
            EXPECT_EQ(project->changeCounter, changes + turn);
        }
        EXPECT_EQ(Slides(project), s) << "nothing moved";
        EXPECT_EQ(s[0]->pictureFlags & 0x3, 0) << "only the slide pressed";
        // After four presses the bits are 0 again, so the undos have to pass through 3, 2 and 1
        // before 0; an undo that did nothing would fail at the first step.
        for (int turn = 3; turn >= 0; --turn) {
            ASSERT_EQ(UndoProjekt(project), 0);
            EXPECT_EQ(Slides(project)[1]->pictureFlags & 0x3, turn) << "each turn is one undo step";
        }
        EXPECT_EQ(SavedProjektBytes(project, home / "after.dsq"), before) << "undo gives the slideshow back byte for byte";
    });
}

} // namespace

namespace {

using vistrel::testing::SpotOf;

void ClickSpot(QWidget* view, const win::RECT& r)
{
    const QPoint at = Centre(r);
    Mouse(view, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::NoModifier);
    Mouse(view, QEvent::MouseButtonRelease, at, Qt::NoButton, Qt::NoModifier);
}

} // namespace

TEST(StoryboardButtons, TheTransitionMarkOpensTheTransitionMenuAndItsChoiceApplies)
{
    WithSlideshow(true, [](ProjektInfo* project, shell::CRud4View* view, const std::filesystem::path&) {
        const std::vector<PlayListEntry*> s = Slides(project);
        ASSERT_EQ(s.size(), 3u);
        const win::RECT mark = SpotOf(project, s[0], kSpotTransition);
        ASSERT_GT(mark.right, mark.left) << "the first slide shows its transition mark";
        // Set up before the click, because the menu opens while the click is being handled and has
        // to be answered then.
        vistrel::testing::PopupChooser chooser({ "CrossFade" });
        ClickSpot(view, mark);
        EXPECT_TRUE(chooser.Chosen()) << chooser.Seen().join("\n").toStdString();
        CTransitionInfo between;
        // The transition to the next slide is read from the earlier of the two slides.
        between.ReadFromObject(s[0]);
        EXPECT_EQ(between.kind, kTransitionCrossfade);
        EXPECT_GT(project->changeCounter, 0);
        // The mark's right edge still opens it.
        vistrel::testing::PopupChooser right({ "Thru Black" });
        const QPoint rightPart(mark.right - 2, (mark.top + mark.bottom) / 2);
        Mouse(view, QEvent::MouseButtonPress, rightPart, Qt::LeftButton, Qt::NoModifier);
        Mouse(view, QEvent::MouseButtonRelease, rightPart, Qt::NoButton, Qt::NoModifier);
        EXPECT_TRUE(right.Chosen()) << right.Seen().join("\n").toStdString();
        between.ReadFromObject(s[0]);
        EXPECT_EQ(between.kind, kTransitionThroughBlack);
        // The last slide's mark offers the end menu: a fade out.
        vistrel::testing::PopupChooser end({ "Fade out" });
        // The slide list and the mark's place are fetched anew, since the transitions chosen
        // before may have changed the layout.
        ClickSpot(view, SpotOf(project, Slides(project).back(), kSpotTransition));
        EXPECT_TRUE(end.Chosen()) << end.Seen().join("\n").toStdString();
    });
}

TEST(StoryboardButtons, TheEffectsButtonGivesTheSlideAMovement)
{
    WithSlideshow(true, [](ProjektInfo* project, shell::CRud4View* view, const std::filesystem::path&) {
        const std::vector<PlayListEntry*> s = Slides(project);
        const win::RECT button = SpotOf(project, s[1], kSpotEffectsButton);
        ASSERT_GT(button.right, button.left) << "the slide shows its effects button";
        // The entries are a path through the menus: the submenu first, then the item in it.
        vistrel::testing::PopupChooser chooser({ "Movement", "Zoom in" });
        ClickSpot(view, button);
        EXPECT_TRUE(chooser.Chosen()) << chooser.Seen().join("\n").toStdString();
        EXPECT_TRUE(IsRubberCurveOn(s[1], 8)) << "the zoom curve";
        // The effect belongs to the slide whose button was pressed; its neighbour must not get the
        // curve.
        EXPECT_FALSE(IsRubberCurveOn(s[0], 8));
        vistrel::testing::PopupChooser pan({ "Movement", "50 % left -> right" });
        ClickSpot(view, SpotOf(project, s[2], kSpotEffectsButton));
        EXPECT_TRUE(pan.Chosen()) << pan.Seen().join("\n").toStdString();
        EXPECT_TRUE(IsRubberCurveOn(s[2], 6)) << "the x-position curve";
    });
}

TEST(StoryboardButtons, TheTimeTextSetsThePictureDuration)
{
    WithSlideshow(true, [](ProjektInfo* project, shell::CRud4View* view, const std::filesystem::path&) {
        const std::vector<PlayListEntry*> s = Slides(project);
        const win::RECT time = SpotOf(project, s[0], kSpotTime);
        ASSERT_GT(time.right, time.left) << "the slide shows its time";
        vistrel::testing::DialogAnswers answers;
        // Runs while the duration dialog is open, so it is added before the click on the time. Its
        // return value is the dialog's result.
        answers.Add([](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle().toStdString(), "Set picture duration");
            auto* edit = dialog.findChild<QLineEdit*>("1242");
            auto* ok = dialog.findChild<QPushButton*>("1");
            // Without the field or the button the dialog is rejected, so the test goes on and
            // fails at the length check.
            if (!edit || !ok)
                return int(QDialog::Rejected);
            edit->setFocus();
            // The 7 must replace the text in the field; typed behind a 5 it would give 57 seconds.
            edit->selectAll();
            QTest::keyClicks(edit, "7");
            QTest::mouseClick(ok, Qt::LeftButton);
            return dialog.result();
        });
        ClickSpot(view, time);
        EXPECT_EQ(answers.Answered(), 1);
        // The length is in samples: 7 seconds at a rate of 44100 are 308700.
        EXPECT_EQ(s[0]->end - s[0]->start, 7 * project->rate);
        const std::vector<PlayListEntry*> after = Slides(project);
        EXPECT_EQ(after[1]->start, s[0]->end) << "the next slide follows";
        // The three photos were inserted alike, so the untouched second slide still has the length
        // the first one had before the dialog.
        const int32_t before = Slides(project)[1]->end - Slides(project)[1]->start;
        ASSERT_EQ(UndoProjekt(project), 0);
        PlayListEntry* first = Slides(project)[0];
        EXPECT_EQ(first->end - first->start, before) << "undo gives the duration back";
    });
}
