// The keyboard, the wheel and the mouse's hold test on the arranger view of
// the running program: real Qt key, wheel and mouse events on the view of a
// slideshow of three photos, and what the start marker and the timeline do.

#include "editing/Markers.h"
#include "editing/Snapping.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/services/AudioService.h"
#include "engine/samples/SampleInfo.h"
#include "platform/testing/Deadline.h"
#include "platform/ui/KeyTracker.h"
#include "platform/win/Registry.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/TimelineScroll.h"
#include "shell/arranger/tests/TimelineSlideshowProgram.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>

namespace {

using vistrel::testing::ProgramHome;
using vistrel::testing::WithTimelineSlideshow;
using vistrel::testing::Range;
using vistrel::testing::ViewRange;
using vistrel::testing::StartMarker;

void SendKey(QWidget* view, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
    bool autoRepeat = false)
{
    QKeyEvent event(type, key, modifiers, QString(), autoRepeat);
    QCoreApplication::sendEvent(view, &event);
}

using vistrel::testing::Press;

void WheelWithKeys(QWidget* view, int delta, Qt::KeyboardModifiers modifiers)
{
    const QPointF at(view->width() / 2.0, view->height() / 2.0);
    QWheelEvent event(at, view->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
        Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view, &event);
}

void TimedMouse(QWidget* view, QEvent::Type type, QPoint at, Qt::MouseButtons held, uint64_t timestamp)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), QPointF(view->mapToGlobal(at)), button, held, Qt::NoModifier);
    event.setTimestamp(timestamp);
    QCoreApplication::sendEvent(view, &event);
}

// Writes the keyboard speed into the program's registry (nullopt removes it).
void SetKeyboardSpeed(const std::optional<std::string>& speed)
{
    win::HKEY key = nullptr;
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_CURRENT_USER, "Control Panel\\Keyboard", &key), win::ERROR_SUCCESS);
    if (speed)
        EXPECT_EQ(win::RegSetValueEx(key, "KeyboardSpeed", win::REG_SZ,
                      reinterpret_cast<const win::BYTE*>(speed->c_str()), win::DWORD(speed->size() + 1)),
            win::ERROR_SUCCESS);
    else
        win::RegDeleteValue(key, "KeyboardSpeed");
    win::RegCloseKey(key);
}

TEST(ArrangerViewKeys, RepeatPeriodFollowsTheKeyboardSpeed)
{
    ProgramHome home;
    struct Case {
        std::optional<std::string> speed;
        int period;
    };
    // 1000 / (s x 28 / 31 + 2): 31 gives 1000 / 30, 0 gives 1000 / 2.
    const Case cases[] = { { "31", 33 }, { "0", 500 }, { "15", 64 }, { std::nullopt, 35 }, { "32", 35 },
        { "-1", 35 } };
    for (const Case& c : cases) {
        SetKeyboardSpeed(c.speed);
        EXPECT_EQ(shell::ReadKeyboardRepeatPeriod(), c.period) << c.speed.value_or("(none)");
    }
}

TEST(ArrangerViewKeys, ArrowKeysStepTheStartMarker)
{
    WithTimelineSlideshow([](vistrel::CMainFrame*, vistrel::ProjektInfo* project, shell::CRud4View* view) {
        using namespace vistrel;
        view->setFocus();
        ASSERT_NE(FindCursorEntry(project, "S"), nullptr);
        const int32_t frame = int32_t(GetSnapUnit(project, kSnapUnitRaster));
        ASSERT_GT(frame, 0);
        MoveCursorEntry(project, "S", 10 * frame, -1, false, false);
        ASSERT_EQ(StartMarker(project), 10 * frame);

        // Shift steps one video frame.
        Press(view, Qt::Key_Right, Qt::ShiftModifier);
        EXPECT_EQ(StartMarker(project), 11 * frame);
        Press(view, Qt::Key_Left, Qt::ShiftModifier);
        EXPECT_EQ(StartMarker(project), 10 * frame);
        EXPECT_EQ(project->markedRange.start, 10 * frame) << "the range follows the marker";

        // Without Shift one unit of the grid, with Ctrl five.
        const int32_t before = StartMarker(project);
        StepCursorOnGrid(project, "S", 1, GetGridFactor(*project), -1, false, false);
        const int32_t oneUnit = StartMarker(project);
        MoveCursorEntry(project, "S", before, -1, false, false);
        StepCursorOnGrid(project, "S", 5, GetGridFactor(*project), -1, false, false);
        const int32_t fiveUnits = StartMarker(project);
        MoveCursorEntry(project, "S", before, -1, false, false);
        ASSERT_GT(oneUnit, before);
        Press(view, Qt::Key_Right);
        EXPECT_EQ(StartMarker(project), oneUnit);
        Press(view, Qt::Key_Left);
        EXPECT_EQ(StartMarker(project), before);
        Press(view, Qt::Key_Right, Qt::ControlModifier);
        EXPECT_EQ(StartMarker(project), fiveUnits);
        Press(view, Qt::Key_Left, Qt::ControlModifier);
        EXPECT_EQ(StartMarker(project), before);
    });
}

// Shift+arrow held: a frame at first, then the accelerated steps of the
// ruler's fine unit as the repeats add up, from the 48th single steps of the
// ruler's step.
TEST(ArrangerViewKeys, HeldShiftArrowAccelerates)
{
    WithTimelineSlideshow([](vistrel::CMainFrame*, vistrel::ProjektInfo* project, shell::CRud4View*) {
        using namespace vistrel;
        const int32_t frame = int32_t(GetSnapUnit(project, kSnapUnitRaster));
        const double fine = GetSnapUnit(project, kSnapUnitRulerFine);
        const double step = GetSnapUnit(project, kSnapUnitRulerStep);
        ASSERT_GT(fine, 0.0);
        ASSERT_GT(step, 0.0);
        // Room for every step to the right.
        ASSERT_TRUE(SetProjektLength(project, 1 << 28));
        MoveCursorEntry(project, "S", 0, -1, false, false);
        const auto stepBy = [&](uint32_t count, uint32_t flags) {
            const int32_t from = StartMarker(project);
            shell::MoveStartMarkerByKey(project, ui::VK_RIGHT, count, flags, true, false, -1);
            return StartMarker(project) - from;
        };
        EXPECT_EQ(stepBy(1, 0), frame) << "the press";
        EXPECT_EQ(shell::ShiftStepAccumulator(), 0u);
        EXPECT_EQ(stepBy(1, 0x4000), frame) << "first repeat";
        // From here on t fine units (snapped to the frame grid).
        const int32_t table[] = { 5, 6, 7, 8, 9, 10, 12 };
        for (int i = 0; i < 7; ++i)
            EXPECT_NEAR(stepBy(1, 0x4000), table[i] * fine, frame) << "repeat " << i + 2;
        EXPECT_EQ(shell::ShiftStepAccumulator(), 8u);
        // A timer tick that stands for several repeats jumps ahead.
        EXPECT_NEAR(stepBy(39, 0x4000), 100 * fine, frame) << "accumulated 47";
        EXPECT_NEAR(stepBy(1, 0x4000), step, frame) << "from 48 single ruler steps";
        // A press without Shift starts again.
        shell::MoveStartMarkerByKey(project, ui::VK_RIGHT, 1, 0, false, false, -1);
        EXPECT_EQ(shell::ShiftStepAccumulator(), 0u);
        EXPECT_EQ(stepBy(1, 0x4000), frame);
    });
}

// Windows' repeats of a held arrow key start the view's own repeat, which
// steps the marker until the key is let go.
TEST(ArrangerViewKeys, HeldArrowRepeatsUntilReleased)
{
    WithTimelineSlideshow([](vistrel::CMainFrame*, vistrel::ProjektInfo* project, shell::CRud4View* view) {
        using namespace vistrel;
        SetKeyboardSpeed("31");
        view->setFocus();
        ASSERT_TRUE(SetProjektLength(project, 1 << 28));
        MoveCursorEntry(project, "S", 0, -1, false, false);
        SendKey(view, QEvent::KeyPress, Qt::Key_Right);
        ui::SetKeyDownForTests(ui::VK_RIGHT, true);
        const int32_t afterPress = StartMarker(project);
        EXPECT_GT(afterPress, 0);
        EXPECT_FALSE(view->KeyRepeatRunning());
        SendKey(view, QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, true);
        EXPECT_TRUE(view->KeyRepeatRunning());
        const int32_t afterRepeat = StartMarker(project);
        EXPECT_GT(afterRepeat, afterPress);
        // More of Windows' repeats change nothing while the timer runs.
        SendKey(view, QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, true);
        EXPECT_EQ(StartMarker(project), afterRepeat);
        // Waits for what the timer does, however long a busy machine takes.
        QElapsedTimer clock;
        clock.start();
        while (StartMarker(project) == afterRepeat && clock.elapsed() < vistrel::testing::kStateDeadlineMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const int32_t held = StartMarker(project);
        EXPECT_GT(held, afterRepeat) << "the timer steps on";
        ui::SetKeyDownForTests(ui::VK_RIGHT, false);
        SendKey(view, QEvent::KeyRelease, Qt::Key_Right);
        clock.restart();
        while (view->KeyRepeatRunning() && clock.elapsed() < vistrel::testing::kStateDeadlineMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_FALSE(view->KeyRepeatRunning());
        const int32_t released = StartMarker(project);
        clock.restart();
        while (clock.elapsed() < 150)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(StartMarker(project), released) << "stopped with the key";
    });
}

TEST(ArrangerViewKeys, WheelScrollsAndCtrlWheelZooms)
{
    WithTimelineSlideshow([](vistrel::CMainFrame*, vistrel::ProjektInfo* project, shell::CRud4View* view) {
        using namespace vistrel;
        project->markedRange.start = project->markedRange.end = 0;
        // Ctrl and the wheel up: half, then a quarter of the slideshow in view.
        WheelWithKeys(view, 120, Qt::ControlModifier);
        const Range half = ViewRange(project);
        WheelWithKeys(view, 120, Qt::ControlModifier);
        const Range quarter = ViewRange(project);
        EXPECT_NEAR(double(half.Width()), project->length / 2.0, 2);
        EXPECT_NEAR(double(quarter.Width()), project->length / 4.0, 2);

        // The wheel down scrolls right by half the view, up back.
        WheelWithKeys(view, -120, Qt::NoModifier);
        EXPECT_EQ(ViewRange(project).first, quarter.first + quarter.Width() / 2);
        EXPECT_EQ(ViewRange(project).Width(), quarter.Width());
        WheelWithKeys(view, 120, Qt::NoModifier);
        EXPECT_EQ(ViewRange(project).first, quarter.first);

        // Ctrl and the wheel down double the visible range.
        WheelWithKeys(view, -120, Qt::ControlModifier);
        EXPECT_EQ(ViewRange(project).Width(), 2 * quarter.Width());
        const Range doubled = ViewRange(project);
        WheelWithKeys(view, 0, Qt::ControlModifier);
        EXPECT_EQ(ViewRange(project).first, doubled.first) << "no delta, no change";
        EXPECT_EQ(ViewRange(project).last, doubled.last);
    });
}

TEST(ArrangerViewKeys, CtrlUpAndDownZoom)
{
    WithTimelineSlideshow([](vistrel::CMainFrame*, vistrel::ProjektInfo* project, shell::CRud4View* view) {
        using namespace vistrel;
        view->setFocus();
        project->markedRange.start = project->markedRange.end = 0;
        const Range whole = ViewRange(project);
        Press(view, Qt::Key_Up, Qt::ControlModifier);
        EXPECT_NEAR(double(ViewRange(project).Width()), whole.Width() / 2.0, 2);
        Press(view, Qt::Key_Down, Qt::ControlModifier);
        EXPECT_NEAR(double(ViewRange(project).Width()), double(whole.Width()), 2);
    });
}

// The hold test of a mouse move with the button down: time-elapsed after
// 200 ms, dragging after 200 ms or beyond 30 pixels.
TEST(ArrangerViewKeys, MouseHoldTest)
{
    WithTimelineSlideshow([](vistrel::CMainFrame*, vistrel::ProjektInfo*, shell::CRud4View* view) {
        // A point on the frame, away from objects, rulers and bars.
        const QPoint at(4, view->height() / 2);
        struct Move {
            uint64_t ms;
            int dx;
            bool timeElapsed;
            bool dragging;
        };
        const Move moves[] = { { 150, 20, false, false }, { 150, 31, false, true }, { 150, -31, false, true },
            { 199, 0, false, false }, { 210, 0, true, true }, { 220, 5, true, true } };
        TimedMouse(view, QEvent::MouseButtonPress, at, Qt::LeftButton, 1000);
        for (const Move& m : moves) {
            TimedMouse(view, QEvent::MouseMove, at + QPoint(0, m.dx), Qt::LeftButton, 1000 + m.ms);
            EXPECT_EQ(view->LastMouseHold().timeElapsed, m.timeElapsed) << m.ms << " ms, " << m.dx << " px";
            EXPECT_EQ(view->LastMouseHold().dragging, m.dragging) << m.ms << " ms, " << m.dx << " px";
        }
        TimedMouse(view, QEvent::MouseButtonRelease, at, Qt::NoButton, 1300);
        // A new press starts a new hold.
        TimedMouse(view, QEvent::MouseButtonPress, at, Qt::LeftButton, 2000);
        TimedMouse(view, QEvent::MouseMove, at + QPoint(0, 20), Qt::LeftButton, 2150);
        EXPECT_FALSE(view->LastMouseHold().dragging);
        TimedMouse(view, QEvent::MouseButtonRelease, at, Qt::NoButton, 2200);
    });
}

// Delete removes the photo the user clicked (and only that one) and keeps
// the slideshow's length up to date; an undo copy is taken.
TEST(ArrangerViewKeys, DeleteRemovesTheClickedPhoto)
{
    WithTimelineSlideshow([](vistrel::CMainFrame*, vistrel::ProjektInfo* project, shell::CRud4View* view) {
        using namespace vistrel;
        SampleInfo* track = FirstTrack(project);
        ASSERT_EQ(track->entryCount, 3);
        PlayListEntry* middle = AsEntry(NextNode(FirstNode(&track->playList)));
        const int32_t* v = track->views[0];
        const int32_t mid = middle->start + (middle->end - middle->start) / 2;
        const QPoint at(v[kViewLeft] + int(int64_t(mid - v[kViewFirstSample]) * v[kViewWidth]
                                          / (v[kViewRightSample] - v[kViewFirstSample])),
            v[kViewTop] + v[kViewHeight] / 2);
        TimedMouse(view, QEvent::MouseButtonPress, at, Qt::LeftButton, 1000);
        TimedMouse(view, QEvent::MouseButtonRelease, at, Qt::NoButton, 1050);
        ASSERT_TRUE(middle->flags & kEntrySelected) << "the click selects the photo";
        const int32_t firstEnd = AsEntry(FirstNode(&track->playList))->end;
        const int32_t changes = project->changeCounter;

        Press(view, Qt::Key_Delete);
        ASSERT_EQ(track->entryCount, 2);
        for (ListNode* n = FirstNode(&track->playList); n; n = NextNode(n))
            EXPECT_NE(AsEntry(n), middle);
        EXPECT_EQ(AsEntry(FirstNode(&track->playList))->end, firstEnd) << "the first photo stays";
        EXPECT_GT(project->changeCounter, changes);
        EXPECT_GE(project->length, AsEntry(NodeAtIndex(&track->playList, 2, 1))->end);

        // The photo after it is selected now, so that Delete goes on with it.
        EXPECT_TRUE(AsEntry(NodeAtIndex(&track->playList, 2, 1))->flags & kEntrySelected);
    });
}

// Holding Down previews one frame at the start marker: the marked range is
// that frame while the key is held and follows the marker's steps; the
// release puts the start marker at the range's start. Numpad 0 does the
// same; the Insert key of the editing block does not.
TEST(ArrangerViewKeys, HeldDownPreviewsOneFrameAtTheStartMarker)
{
    WithTimelineSlideshow([](vistrel::CMainFrame*, vistrel::ProjektInfo* project, shell::CRud4View* view) {
        using namespace vistrel;
        Press(view, Qt::Key_Right);
        Press(view, Qt::Key_Right);
        const int32_t s = StartMarker(project);
        ASSERT_GT(s, 0);
        const int32_t frame = int32_t(std::lround(project->rate / 25.0));

        SendKey(view, QEvent::KeyPress, Qt::Key_Down);
        EXPECT_TRUE(Audio().KeyPreviewRunning());
        EXPECT_EQ(project->markedRange.start, s);
        EXPECT_EQ(project->markedRange.end, s + frame) << "one frame at the start marker";
        SendKey(view, QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, true);
        EXPECT_EQ(project->markedRange.start, s) << "a repeat changes nothing";

        // The marker steps on while the key is held; the frame follows it.
        Press(view, Qt::Key_Right);
        const int32_t s2 = StartMarker(project);
        EXPECT_GT(s2, s);
        EXPECT_EQ(project->markedRange.start, s2);
        EXPECT_EQ(project->markedRange.end, s2 + frame);

        SendKey(view, QEvent::KeyRelease, Qt::Key_Down);
        EXPECT_FALSE(Audio().KeyPreviewRunning());
        EXPECT_EQ(StartMarker(project), project->markedRange.start);

        SendKey(view, QEvent::KeyPress, Qt::Key_0, Qt::KeypadModifier);
        EXPECT_TRUE(Audio().KeyPreviewRunning()) << "Numpad 0";
        SendKey(view, QEvent::KeyRelease, Qt::Key_0, Qt::KeypadModifier);
        EXPECT_FALSE(Audio().KeyPreviewRunning());

        SendKey(view, QEvent::KeyPress, Qt::Key_Insert);
        EXPECT_FALSE(Audio().KeyPreviewRunning()) << "the editing block's Insert";
        SendKey(view, QEvent::KeyRelease, Qt::Key_Insert);
    });
}

} // namespace
