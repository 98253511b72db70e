// The mouse on the arranger view's ruler buttons and overview bar, in the
// running program: a slideshow of three photos on the timeline, clicked and
// dragged with real mouse events; what the view shows afterwards.

#include "controls/tests/SkinTestSupport.h"
#include "editing/DropFiles.h"
#include "editing/PictureClippingCommands.h"
#include "editing/PlaceSources.h"
#include "editing/RangesTrackViews.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Projects.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/ShellService.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/tests/ViewMouse.h"
#include "shell/mainframe/InterfaceMode.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/app/Rud4App.h"
#include "shell/mainframe/ScreenMetrics.h"
#include "shell/mainframe/SplashWnd.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/Redraw.h"
#include "shell/arranger/OverviewScroll.h"
#include "shell/arranger/Rulers.h"
#include "shell/arranger/TimelineScroll.h"
#include "shell/arranger/TrackViewPainting.h"
#include "shell/arranger/ViewBoxInput.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/arranger/tests/TimelineSlideshowProgram.h"
#include "video/PictureClipping.h"
#include "video/monitor/MonitorGeometry.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using vistrel::testing::ProgramHome;
using vistrel::testing::WithTimelineSlideshow;
using vistrel::testing::Range;
using vistrel::testing::ViewRange;
using vistrel::testing::Click;
using vistrel::testing::Drag;

// The button's rectangle is in the view's own coordinates, so the result goes to Click as it is.
// The halves are rounded down: left 10 and width 15 give x 17.
QPoint CentreOfButton(const vistrel::RulerButton& button)
{
    return { button.left + button.width / 2, button.top + button.height / 2 };
}

// The share of the button's pixels on `image` that equal `picture`.
double Matching(const QImage& image, const vistrel::RulerButton& button, const QImage& picture)
{
    // A picture that was never loaded counts as no match, so a check for more than 0.9 cannot pass
    // on it.
    if (picture.isNull())
        return 0;
    int same = 0, all = 0;
    // The loop covers the picture's size, not the button's, and lays the picture's corner on the
    // button's left and top. The image must reach that far.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            ++all;
            // The whole pixel values are compared, without tolerance. The callers therefore
            // convert both images to RGB32 first, where the alpha part is the same everywhere.
            same += image.pixel(button.left + x, button.top + y) == picture.pixel(x, y) ? 1 : 0;
        }
    // The cast comes before the division; with two integers any share below one would become 0.
    return all ? double(same) / all : 0;
}

// Watches the view while the button's action redraws the track views: what
// the window shows of the button at that moment.
class ButtonWatch final : public vistrel::ShellService {
public:
    // Stands in for the drawing service during one click: it takes its picture first and then
    // passes the call on, so the track views are still drawn as usual.
    void DrawTrackView(vistrel::ProjektInfo* project, vistrel::SampleInfo* track, int32_t view, bool firstTrack,
        bool) override
    {
        // Only the first call is kept. One action can redraw several views, and the moment wanted
        // is the earliest, before this redraw has painted anything.
        if (!seen) {
            seen = true;
            shown = window->BackingImage().convertToFormat(QImage::Format_RGB32);
        }
        vistrel::DrawTrackView(project, track, view, firstTrack, 0, 1);
    }
    // Must be set before the watch is registered, because the first redraw uses it without a
    // check.
    shell::CRud4View* window = nullptr;
    bool seen = false;
    QImage shown;
};

// Each click is checked against a range worked out from the one before it, so the steps build on
// each other and their order matters.
TEST(ArrangerViewInput, RulerButtonsZoomAndScrollTheTimeline)
{
    WithTimelineSlideshow([](vistrel::CMainFrame*, vistrel::ProjektInfo* project, shell::CRud4View* view) {
        using namespace vistrel;
        // A pointer into the project's draw state, not a copy, so the flags read after each click
        // are the current ones.
        RulerButton* buttons = DrawStateOf(project).buttons[0];
        ASSERT_GT(buttons[kRulerZoomIn].height, 0) << "the timeline shows the zoom buttons";
        const int64_t length = project->length;
        ASSERT_GT(length, 1000);
        EXPECT_EQ(ViewRange(project).first, 0);
        EXPECT_EQ(ViewRange(project).last, length) << "the whole slideshow is in view";
        project->markedRange.start = project->markedRange.end = 0;

        // Zoom in: without a range and the cursor at the view's start the
        // view shrinks by a quarter at both sides; twice.
        for (int i = 0; i < 2; ++i) {
            const Range before = ViewRange(project);
            // A quarter goes at each side, which halves the width. A view of 0..8000 becomes
            // 2000..6000, then with q = 1000 it becomes 3000..5000.
            const int64_t q = (before.last - before.first) / 4;
            Click(view, CentreOfButton(buttons[kRulerZoomIn]));
            EXPECT_EQ(ViewRange(project).first, before.first + q) << i;
            EXPECT_EQ(ViewRange(project).last, before.last - q) << i;
        }
        // Every track shows the range of the first.
        EXPECT_EQ(TrackAt(project, 1)->views[0][kViewFirstSample], ViewRange(project).first);

        // The start is held at 0 and the end is counted from it, so the page keeps its full width
        // even where the move is cut short.
        const auto pageLeft = [](Range r, int64_t) {
            const int64_t first = std::max<int64_t>(0, r.first - (r.last - r.first));
            return Range { first, first + (r.last - r.first) };
        };
        struct Step {
            const char* what;
            int group;
            std::function<Range(Range, int64_t length)> expected;
        };
        // With a slideshow of 8000 the view starts at 3000..5000 and goes to 5000..7000,
        // 3000..5000, 1000..3000, then 0..2000, since -1000 is cut to 0. Zooming out would give
        // -1000..3000 around the centre and is moved to 0..4000.
        const Step steps[] = {
            { "a page right", kRulerScrollRight,
                [](Range r, int64_t) { return Range { r.last, r.last + (r.last - r.first) }; } },
            { "a page left", kRulerScrollLeft, pageLeft },
            { "a page left", kRulerScrollLeft, pageLeft },
            { "a page left stops at 0", kRulerScrollLeft, pageLeft },
            { "zoom out doubles, what cannot go before 0 on the right", kRulerZoomOut,
                [](Range r, int64_t) { return Range { 0, 2 * (r.last - r.first) }; } },
        };
        for (const Step& step : steps) {
            const Range before = ViewRange(project);
            const Range want = step.expected(before, length);
            // A page past the end would lengthen the slideshow, as the last part of this test
            // shows, and upset the length check after the loop. A step that would do so ends the
            // test here.
            ASSERT_LE(want.last, length) << step.what;
            Click(view, CentreOfButton(buttons[step.group]));
            EXPECT_EQ(ViewRange(project).first, want.first) << step.what;
            EXPECT_EQ(ViewRange(project).last, want.last) << step.what;
            EXPECT_FALSE(buttons[step.group].flags & kRulerButtonPressed) << step.what << ": released again";
        }
        EXPECT_EQ(project->length, length) << "nothing went past the end";

        // Pages to the right past the end lengthen the slideshow by a page.
        ScrollViewToPos(project, FirstTrack(project)->views[0], int32_t(length), kPlaceAtEnd, 0, 1);
        const Range atEnd = ViewRange(project);
        ASSERT_EQ(atEnd.last, length);
        // If the view spans 4000..8000 of a slideshow of 8000, the click shows 8000..12000 and the
        // length becomes 12000.
        Click(view, CentreOfButton(buttons[kRulerScrollRight]));
        EXPECT_EQ(ViewRange(project).first, atEnd.last);
        EXPECT_EQ(project->length, atEnd.last + (atEnd.last - atEnd.first));
    });
}

// Compares the window's pixels with the button's two pictures at two moments: during the zoom's
// first redraw, caught by the watch, and after the click has ended.
TEST(ArrangerViewInput, PressedButtonShowsItsPressedPicture)
{
    WithTimelineSlideshow([](vistrel::CMainFrame* frame, vistrel::ProjektInfo* project, shell::CRud4View* view) {
        using namespace vistrel;
        const RulerButton& zoomIn = DrawStateOf(project).buttons[0][kRulerZoomIn];
        ASSERT_FALSE(zoomIn.pressedPicture.isNull());
        const QImage pressed = zoomIn.pressedPicture.convertToFormat(QImage::Format_RGB32);
        const QImage released = zoomIn.releasedPicture.convertToFormat(QImage::Format_RGB32);
        // The pressed picture itself is the image here, and a default button places the comparison
        // at its corner. If the pictures were nearly equal, the 0.9 limits below could not tell
        // which one was drawn.
        ASSERT_LT(Matching(pressed, RulerButton {}, released), 0.9) << "the two pictures differ";
        ButtonWatch watch;
        watch.window = view;
        // Registered just before the click, so that the first redraw the watch sees belongs to the
        // zoom.
        RegisterShellService(&watch);
        const Range before = ViewRange(project);
        Click(view, CentreOfButton(zoomIn));
        // The watch is a local of this lambda, so the main frame is registered again before it
        // goes. This comes ahead of the ASSERT below, which leaves the lambda when it fails.
        RegisterMainFrameStatusService(frame);
        ASSERT_TRUE(watch.seen) << "the zoom redraws the views";
        EXPECT_NE(ViewRange(project).last - ViewRange(project).first, before.last - before.first);
        EXPECT_GT(Matching(watch.shown, zoomIn, pressed), 0.9) << "pressed while its action runs";
        EXPECT_LT(Matching(watch.shown, zoomIn, released), 0.9);
        const QImage after = view->BackingImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_GT(Matching(after, zoomIn, released), 0.9) << "released afterwards";
    });
}

TEST(ArrangerViewInput, OverviewBarPagesAndDragsTheView)
{
    WithTimelineSlideshow([](vistrel::CMainFrame* frame, vistrel::ProjektInfo* project, shell::CRud4View* view) {
        using namespace vistrel;
        const ViewRegion& bar = DrawStateOf(project).overviewBar[0];
        ASSERT_GT(bar.width, 100);
        // Worked out anew at each call, because every click or drag below can move or resize the
        // thumb.
        const auto thumb = [&] { return GetOverviewThumbRect(project, bar, TrackViewRegion(FirstTrack(project), 0), false); };
        const int y = bar.top + bar.height / 2;
        // The bar answers with box 3, and three pixels above it there is none (-1). This confirms
        // that y, the bar's middle, is a height at which the mouse events below reach the bar.
        EXPECT_EQ(ViewBoxAtPoint(project, bar.left + 5, y), 3);
        EXPECT_EQ(ViewBoxAtPoint(project, bar.left + 5, bar.top - 3), -1);
        // A thumb that fills the bar does not move.
        const Range whole = ViewRange(project);
        Drag(view, QPoint(bar.left + bar.width / 2, y), QPoint(bar.left + bar.width / 2 + 40, y));
        EXPECT_EQ(ViewRange(project).first, whole.first);
        EXPECT_EQ(ViewRange(project).last, whole.last);

        // A quarter of the slideshow in view.
        project->markedRange.start = project->markedRange.end = 0;
        // The thumb has to be narrower than the bar for the rest of the test: paging needs free
        // bar beside it, and dragging needs room to move.
        ZoomInView(project, true);
        ZoomInView(project, true);
        const Range zoomed = ViewRange(project);
        const int64_t w = zoomed.last - zoomed.first;

        // Right of the thumb a page right, left of it a page left.
        Click(view, QPoint(thumb().right + 10, y));
        EXPECT_EQ(ViewRange(project).first, zoomed.last);
        EXPECT_EQ(ViewRange(project).last, zoomed.last + w);
        // The thumb has moved with the page to the right, so its left edge is asked for again.
        // From 3000..5000 the first click leads to 5000..7000 and this one back.
        Click(view, QPoint(thumb().left - 10, y));
        EXPECT_EQ(ViewRange(project).first, zoomed.first);
        EXPECT_EQ(ViewRange(project).last, zoomed.last);

        // The thumb follows the mouse; the view keeps its width.
        const win::RECT start = thumb();
        // Grabs the thumb in the middle, since a drag at its edge changes the width instead. The
        // thumb's place is compared to within one pixel, while the view's width must stay exactly
        // the same.
        Drag(view, QPoint((start.left + start.right) / 2, y), QPoint((start.left + start.right) / 2 + 60, y));
        EXPECT_NEAR(thumb().left, start.left + 60, 1);
        EXPECT_GT(ViewRange(project).first, zoomed.first);
        EXPECT_EQ(ViewRange(project).last - ViewRange(project).first, w);
        // Starts 60 pixels further right, where the thumb's middle now lies, and takes it back.
        Drag(view, QPoint((start.left + start.right) / 2 + 60, y), QPoint((start.left + start.right) / 2, y));
        EXPECT_NEAR(thumb().left, start.left, 1);

        // Dragging the thumb's right edge widens the view around its centre.
        const Range before = ViewRange(project);
        const int64_t centre = before.first + (before.last - before.first) / 2;
        const win::RECT edge = thumb();
        Drag(view, QPoint(edge.right, y), QPoint(edge.right + 45, y));
        const Range after = ViewRange(project);
        EXPECT_GT(after.last, before.last);
        EXPECT_LT(after.first, before.first);
        // Both ends move by about the same amount: 3000..5000 widened to 2500..5500 keeps its
        // centre at 4000. One sample is allowed for rounding.
        EXPECT_NEAR(double(after.first + (after.last - after.first) / 2), double(centre), 1.0);
        EXPECT_EQ(TrackAt(project, 1)->views[0][kViewFirstSample], after.first) << "every track follows";
        // For a person to look at: the timeline scrolled and zoomed by the bar.
        QCoreApplication::processEvents();
        // Saving an image does not create missing folders, so without this the save would fail on
        // a fresh machine.
        std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
        EXPECT_TRUE(frame->grab().toImage().save(QString(VISTREL_SCREENSHOT_DIR) + "/arranger-overview-dragged.png"));
    });
}

// The clipping commands of the object menu go from the view to its
// document, which clips the focus picture in the monitor's frame.
TEST(ArrangerViewInput, ClippingCommandsReachTheDocument)
{
    WithTimelineSlideshow([](vistrel::CMainFrame*, vistrel::ProjektInfo* project, shell::CRud4View* view) {
        using namespace vistrel;
        PlayListEntry* photo = AsEntry(FirstNode(&FirstTrack(project)->playList));
        ASSERT_NE(photo, nullptr);
        // Selection and focus are separate flags in separate fields. The photo is only selected at
        // first, to show that this is not enough for clipping.
        photo->flags |= kEntrySelected;
        const int32_t w = MonitorFrameWidth();
        const int32_t h = MonitorFrameHeight();
        ASSERT_GT(w, 0);

        // Without a focus object nothing is clipped, though the document
        // takes the command.
        EXPECT_TRUE(ui::RouteCommand(view, 33865, 0));
        // A width of -1 marks an object that has no clipping.
        EXPECT_EQ(GetObjectClipping(*photo).width, -1);
        EXPECT_FALSE(IsPictureClippingChecked(project, 33865)) << "unchecked without a focus object";

        photo->flags3 |= kEntryFocus;
        // Read after the command that had no effect, so that only the three commands of the loop
        // are counted.
        const int32_t changes = project->changeCounter;
        struct Case {
            uint32_t command;
            double factor;
        };
        for (const Case c : { Case { 33865, 2.0 }, Case { 33866, 3.0 }, Case { 33869, 1.0 } }) {
            EXPECT_TRUE(ui::RouteCommand(view, c.command, 0)) << c.command;
            // The clipping is centred and 1 / factor of the frame in size. For a frame 800 wide,
            // factor 2 gives x = 0.25 * 800 = 200 and width 400; factor 3 gives x 266 and width
            // 266; factor 1 gives x 0 and width 800. Each case is worked out from the whole frame,
            // so the zooms do not add up.
            const int32_t x = int32_t((0.5 - 1.0 / (2.0 * c.factor)) * w);
            const int32_t y = int32_t((0.5 - 1.0 / (2.0 * c.factor)) * h);
            const ClippingRect clip = GetObjectClipping(*photo);
            EXPECT_EQ(clip.x, x) << c.command;
            EXPECT_EQ(clip.y, y) << c.command;
            EXPECT_EQ(clip.width, int32_t(x + w / c.factor) - x) << c.command;
            EXPECT_EQ(clip.height, int32_t(y + h / c.factor) - y) << c.command;
        }
        EXPECT_EQ(project->changeCounter, changes + 3) << "each command is a change";
        // The loop ended with factor 1, so the factor 2 command is sent once more before its check
        // mark is tested.
        EXPECT_TRUE(ui::RouteCommand(view, 33865, 0));
        EXPECT_TRUE(IsPictureClippingChecked(project, 33865)) << "Zoom * 2 is checked; frame " << w << " x " << h;
        EXPECT_FALSE(IsPictureClippingChecked(project, 33866));
        // The opposite case: a command nobody takes returns false, which gives the true results
        // above their meaning.
        EXPECT_FALSE(ui::RouteCommand(view, 40000, 0)) << "no window of the route knows this id";
    });
}

}  // namespace
