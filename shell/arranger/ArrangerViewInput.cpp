// The input side of the arranger view: mouse buttons and moves, the wheel,
// and the keys with the view's own repeat of the arrow keys.

#include "shell/arranger/ArrangerView.h"

#include "AudioEffects/ui/DynamicFXDlg.h"
#include "AudioEffects/ui/DynamicFxEditor.h"
#include "audio/KeyPreview.h"
#include "audio/PlaybackControl.h"
#include "editing/CurveMouse.h"
#include "editing/DocumentCommands.h"
#include "editing/ObjectDrag.h"
#include "editing/ObjectMouse.h"
#include "shell/arranger/Rulers.h"
#include "shell/arranger/ProjektDrawState.h"
#include "engine/samples/SampleInfo.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/core/Lists.h"
#include "editing/StoryboardLayout.h"
#include "editing/RangesTrackViews.h"
#include "editing/Snapping.h"
#include "editing/TimeFormats.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/AudioService.h"
#include "engine/services/VideoService.h"
#include "platform/ui/CommandTarget.h"
#include "platform/ui/KeyTracker.h"
#include "platform/win/Registry.h"
#include "shell/arranger/ArrangerMenus.h"
#include "shell/arranger/ArrangerViewCommands.h"
#include "shell/arranger/ObjectEditors.h"
#include "shell/arranger/ViewRegions.h"
#include "shell/arranger/TimelineScroll.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace shell {

using namespace vistrel;

namespace {

    // The key flags' bit of a key that was already down (a repeat).
    constexpr uint32_t kKeyRepeatFlag = 0x4000;
    // The key flags' bit of the cursor and editing block's keys.
    constexpr uint32_t kKeyExtendedFlag = 0x100;
    // Limits used by HoldTest: a press counts as a drag after 200 ms, or sooner once the pointer
    // is more than 30 pixels away on either axis.
    constexpr int kHoldMs = 200;
    constexpr int kDragPixels = 30;
    // Used when the setting cannot be read, is not a string or lies outside 0 to 31.
    constexpr int kDefaultRepeatMs = 35;
    // The scroll margin of the arrow keys' steps: none for a single press,
    // 10 % while a key is held.
    constexpr int32_t kPressMargin = -1;
    constexpr int32_t kHeldMargin = 10;

    // Steps of the ruler's fine unit for Shift+arrow by the number of
    // repeats so far (0 to 47); from 48 on single steps of the ruler's step.
    constexpr std::array<int32_t, 48> kAcceleration = { 0, 0, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17, 18, 19,
        20, 21, 22, 23, 24, 25, 26, 27, 29, 30, 35, 40, 45, 50, 50, 50, 50, 50, 50, 65, 70, 75, 75, 75, 75, 75, 85,
        90, 90, 90, 95, 100 };

    // Shared by all views, as it belongs to no object. A fresh press or a step without Shift sets
    // it back to 0.
    uint32_t s_shiftSteps = 0;

    int64_t NowMs() { return QDateTime::currentMSecsSinceEpoch(); }

} // namespace

// Maps the system's speed setting, 0 to 31, linearly to 2 to 30 repeats a second and returns the
// period in milliseconds: 0 gives 500, 31 gives 1000 / 30, rounded to 33.
int ReadKeyboardRepeatPeriod()
{
    win::HKEY key = nullptr;
    if (win::RegOpenKeyEx(win::HKEY_CURRENT_USER, "Control Panel\\Keyboard", &key) != win::ERROR_SUCCESS)
        return kDefaultRepeatMs;
    char text[256] = {};
    win::DWORD size = sizeof(text);
    win::DWORD type = 0;
    const bool read = win::RegQueryValueEx(key, "KeyboardSpeed", &type, reinterpret_cast<win::BYTE*>(text), &size)
            == win::ERROR_SUCCESS
        && type == win::REG_SZ;
    // Closed before the result is looked at, so the failing path releases the key too.
    win::RegCloseKey(key);
    if (!read)
        return kDefaultRepeatMs;
    // A registry string may be stored without its terminator; strtol needs one inside the buffer.
    text[sizeof(text) - 1] = 0;
    const long speed = std::strtol(text, nullptr, 10);
    if (speed < 0 || speed > 31)
        return kDefaultRepeatMs;
    return int(std::lround(1000.0 / (double(speed) * 28.0 / 31.0 + 2.0)));
}

uint32_t ShiftStepAccumulator() { return s_shiftSteps; }

// Moves the marker "S" one key step. Without Shift it goes by the grid; with Shift the step grows
// with the repeats gathered in s_shiftSteps. `count` is the number of repeats this call stands for
// and matters only with Shift and the repeat flag set.
void MoveStartMarkerByKey(
    ProjektInfo* project, int key, uint32_t count, uint32_t flags, bool shift, bool ctrl, int32_t margin)
{
    // Ordinary playback blocks the move, but the key-held preview does not.
    if (!project || (Audio().IsPlaying() && !Audio().KeyPreviewRunning()))
        return;
    if (key != ui::VK_LEFT && key != ui::VK_RIGHT)
        return;
    const int32_t direction = key == ui::VK_LEFT ? -1 : 1;
    if (!shift) {
        s_shiftSteps = 0;
        // Ctrl takes 4 grid steps in the bars and beats format and 5 in the others.
        const int32_t steps = ctrl ? (project->timeFormat == kTimeFormatBarsBeats ? 4 : 5) : 1;
        StepCursorOnGrid(project, "S", direction * steps, GetGridFactor(*project), margin, false, false);
        return;
    }
    // A late timer tick may add more than 1, so the acceleration follows the time held and not the
    // number of calls.
    if (flags & kKeyRepeatFlag)
        s_shiftSteps += count;
    else
        s_shiftSteps = 0;
    // Sums 0 and 1 take the raster step, so the table's two leading zeros are not used as step
    // sizes. A sum of 2 moves 5 fine units, 47 moves 100, and from 48 on the ruler's step applies.
    if (s_shiftSteps < 2)
        StepCursorByRaster(project, "S", direction, margin);
    else if (s_shiftSteps < kAcceleration.size())
        StepCursorByRulerFine(project, "S", direction * kAcceleration[s_shiftSteps], margin);
    else
        StepCursorByRulerStep(project, "S", direction, margin);
}

// A negative member means "not read yet". The setting is then read once and kept, so a later
// change to it does not reach this view.
int CRud4View::GetKeyRepeatPeriod()
{
    if (m_keyRepeatPeriod < 0)
        m_keyRepeatPeriod = ReadKeyboardRepeatPeriod();
    return m_keyRepeatPeriod;
}

// Stores the time and modifiers of each input event before the base class handles it. HoldTest and
// the key methods read these members, so the storing has to come first.
bool CRud4View::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel: {
        auto* input = static_cast<QInputEvent*>(event);
        m_messageTime = input->timestamp();
        m_keyModifiers = input->modifiers();
        // The middle button starts or stops playback.
        if (event->type() == QEvent::MouseButtonPress
            && static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton) {
            // The press is consumed even without a project, so the base class does not see it.
            if (ProjektInfo* project = Projekt())
                Audio().TogglePlayback(project, 0);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return MessageWindow::event(event);
}

// Repacks the Qt event as a Windows wheel message: keys in the low word, delta in the high word,
// and the position in screen coordinates, as that message defines them.
void CRud4View::wheelEvent(QWheelEvent* event)
{
    ui::WPARAM keys = 0;
    if (event->modifiers() & Qt::ControlModifier)
        keys |= ui::MK_CONTROL;
    if (event->modifiers() & Qt::ShiftModifier)
        keys |= ui::MK_SHIFT;
    const QPoint at = event->globalPosition().toPoint();
    sendMessage(ui::WM_MOUSEWHEEL, ui::MAKEWPARAM(int(keys), event->angleDelta().y()), ui::MAKELPARAM(at.x(), at.y()));
    // The view's own scrolling is all the wheel does: the project window
    // around it must not scroll as well.
    event->accept();
}

void CRud4View::OnMouseWheel(int keys, int delta)
{
    ProjektInfo* project = Projekt();
    // A purely horizontal wheel move has a vertical delta of 0 and would otherwise fall into the
    // branch that scrolls right.
    if (!project || delta == 0)
        return;
    // Only the sign of the delta counts, so each message makes one zoom or half-page step however
    // large the delta is.
    if (keys & ui::MK_CONTROL) {
        if (delta > 0)
            ZoomInView(project, true);
        else
            ZoomOutView(project, true);
    } else if (delta > 0) {
        ScrollHalfPageLeft(project);
    } else {
        ScrollHalfPageRight(project);
    }
}

// Starts the measurement HoldTest works on. The time is that of the event itself, stored by
// event() beforehand.
void CRud4View::NoteButtonDown(int x, int y)
{
    m_buttonDownPending = true;
    m_buttonDownTime = m_messageTime;
    m_buttonDownPoint = QPoint(x, y);
}

// Tells a click from a drag. After a press at (100, 50), a move to (130, 50) within 200 ms is
// neither held nor dragging; at (131, 50) it is dragging, and from 200 ms on both are true
// wherever the pointer is.
MouseHold CRud4View::HoldTest(int x, int y)
{
    // Once the time is up the flag stays cleared until the next press, so `timeElapsed` cannot
    // turn false again within one hold.
    if (m_buttonDownPending && m_messageTime - m_buttonDownTime >= uint64_t(kHoldMs))
        m_buttonDownPending = false;
    MouseHold hold;
    hold.timeElapsed = !m_buttonDownPending;
    hold.dragging = hold.timeElapsed || std::abs(x - m_buttonDownPoint.x()) > kDragPixels
        || std::abs(y - m_buttonDownPoint.y()) > kDragPixels;
    return hold;
}

// Finds the one owner of the press, in the order view boxes, rulers, range tool, objects. The flag
// set here makes OnMouseMove and OnLButtonUp send the rest of the gesture to the same owner.
void CRud4View::OnLButtonDown(int x, int y, int flags)
{
    NoteButtonDown(x, y);
    SetCapture();
    ProjektInfo* project = Projekt();
    // Cleared before any early return, so a flag left from an earlier press cannot claim this
    // gesture.
    m_objectPress = false;
    m_rulerPress = false;
    m_rangePress = false;
    if (!project || ViewBoxMouseDown(project, m_viewBox, x, y))
        return;
    if (RulerMouseDown(project, m_ruler, x, y, flags)) {
        m_rulerPress = true;
        return;
    }
    // Below the rulers and bars the press marks a range or belongs to the
    // objects.
    if (RangeToolApplies(project)) {
        m_rangePress = true;
        RangeMouseDown(project, m_range, x, y, flags);
    } else if (project->kind == kProjektSlideshow) {
        m_objectPress = true;
        int32_t const modeBefore = MouseMode();
        ObjectMouseDown(project, x, y, flags);
        // A click that leaves curve drawing puts an open effects editor
        // back into its standard mode.
        if (modeBefore == kMouseModeCurves && MouseMode() != kMouseModeCurves)
            if (CDynamicFXDlg* editor = OpenedDynamicFxEditor())
                editor->SetDrawingMode(0);
        RunStoryboardChoice(project, x, y);
    }
}

void CRud4View::OnMouseMove(int x, int y, int flags)
{
    ProjektInfo* project = Projekt();
    if (!project)
        return;
    // Taken on every move, before any of the returns below, so the stored result is current
    // whoever handles the move.
    m_lastHold = HoldTest(x, y);
    // The shape is left alone while a button is down, so it does not change as a drag passes over
    // other objects.
    if (!(flags & (ui::MK_LBUTTON | ui::MK_RBUTTON)))
        UpdateCursor(x, y);
    // A bar drag comes before the other owners and, unlike the ruler and range drags, does not
    // check the button flags.
    if (m_viewBox.barDrag) {
        ViewBoxDrag(project, m_viewBox, x, y);
        return;
    }
    if (m_rulerPress && (flags & ui::MK_LBUTTON)) {
        RulerMouseMove(project, m_ruler, x, y);
        return;
    }
    if (m_rangePress && (flags & ui::MK_LBUTTON)) {
        RangeMouseMove(project, m_range, x, y, flags);
        return;
    }
    // The two last arguments say whether the left button is down and whether either button is
    // down.
    if (m_objectPress)
        ObjectMouseMove(project, x, y, flags, (flags & ui::MK_LBUTTON) != 0,
            (flags & (ui::MK_LBUTTON | ui::MK_RBUTTON)) != 0);
}

// Ends the gesture for whichever owner the press chose. The flags are cleared even if the project
// has gone since; the handlers are then called with a null project.
void CRud4View::OnLButtonUp(int x, int y, int flags)
{
    ReleaseCapture();
    ViewBoxMouseUp(Projekt(), m_viewBox);
    if (m_rulerPress) {
        m_rulerPress = false;
        RulerMouseUp(Projekt(), m_ruler);
    }
    if (m_rangePress) {
        m_rangePress = false;
        RangeMouseUp(Projekt(), m_range);
    }
    if (m_objectPress) {
        m_objectPress = false;
        ObjectMouseUp(Projekt(), x, y, flags);
    }
}

void CRud4View::UpdateCursor(int x, int y)
{
    ProjektInfo* project = Projekt();
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (project && m_viewBox.barDrag && m_viewBox.barPart != kBarThumb) {
        shape = Qt::SizeHorCursor;
    } else if (const int32_t bar = project ? ViewBoxAtPoint(project, x, y) : -1; bar > 2) {
        // Bar numbers from 3 on are the overview bars, hence the `bar - 3` below. In the
        // storyboard display the cursor keeps its present shape.
        if (IsStoryboardDisplay(project))
            return;
        const ViewRegion& region = DrawStateOf(project).overviewBar[bar - 3];
        const win::RECT thumb
            = GetOverviewThumbRect(project, region, TrackViewRegion(FirstTrack(project), bar - 3), false);
        // Each thumb edge has a grip zone of four pixels: with edges at 100 and 160, x from 99 to
        // 102 and from 158 to 161.
        if ((x >= thumb.left - 1 && x <= thumb.left + 2) || (x >= thumb.right - 2 && x <= thumb.right + 1))
            shape = Qt::SizeHorCursor;
    } else if (project && project->kind == kProjektSlideshow) {
        SampleInfo* track = TrackAt(project, TrackAtPoint(project, x, y));
        StoryboardLayoutService& layout = StoryboardLayout();
        ObjectHotSpotRects spots;
        // Walks from the last entry to the first and stops at the first hit, so where objects
        // overlap the later one in the list decides. A null track skips the loop.
        for (ListNode* n = track ? NodeAtIndex(&track->playList, track->entryCount, track->entryCount - 1) : nullptr; n;
             n = PrevNode(n)) {
            PlayListEntry* object = AsEntry(n);
            if (!layout.HitTestObject(project, track, object, x, y, spots))
                continue;
            // Visual effects offer only their start and end edges here, not the fade and volume
            // spots.
            const bool effect = (EntrySourceKind(object) & kSampleVisualEffect) != 0;
            const auto in = [&](int spot) {
                const win::RECT& r = spots[size_t(spot)];
                // A negative left side makes a spot count as absent.
                return r.left >= 0 && x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
            };
            if (!effect && (in(kSpotFadeIn) || in(kSpotFadeOut)))
                shape = Qt::SizeHorCursor;
            else if (!effect && in(kSpotVolume))
                shape = Qt::SizeVerCursor;
            else if (in(kSpotStartEdge) || in(kSpotEndEdge))
                shape = Qt::SizeHorCursor;
            break;
        }
    }
    // Set only on a change, as this runs on every move without a button.
    if (cursor().shape() != shape)
        setCursor(shape);
}

void CRud4View::OnLButtonDblClk(int x, int y)
{
    ProjektInfo* project = Projekt();
    // The first handler that accepts the double click ends the chain; objects come last.
    if (!project || ViewBoxDoubleClick(project, x, y) || SelectRangeAtRuler(project, x, y))
        return;
    if (project->kind == kProjektSlideshow)
        if (!ObjectDoubleClick(project, x, y))
            OpenObjectEditorAtPoint(project, x, y);
}

void CRud4View::OnRButtonDown(int x, int y, int)
{
    NoteButtonDown(x, y);
    SetCapture();
    ProjektInfo* project = Projekt();
    if (!project)
        return;
    PlayListEntry* marker = nullptr;
    // Any marker hit becomes the current one and uses up the click, but only the start marker "S"
    // opens the zoom menu.
    if (RulerMarkerAt(project, x, y, &marker) >= 0 && marker) {
        project->currentMarker = marker;
        if (std::strcmp(marker->name, "S") == 0)
            ZoomMenuAtPoint(*this, project, QPoint(x, y));
        return;
    }
    if (IsOverViewButtons(project, x, y)) {
        ZoomMenuAtPoint(*this, project, QPoint(x, y));
        return;
    }
    if (project->kind == kProjektSlideshow && !IsStoryboardDisplay(project))
        ObjectContextMenu(*this, QPoint(x, y), project);
}

// Returns true when the key is used up, which keeps it from ArrowKeys and ZoomKeys. Up and Down
// with Ctrl are left for ZoomKeys.
bool CRud4View::PlaybackKeys(ProjektInfo* project, int key, uint32_t flags)
{
    const bool repeat = (flags & kKeyRepeatFlag) != 0;
    const bool ctrl = m_keyModifiers.testFlag(Qt::ControlModifier);
    if (key == ui::VK_SPACE || (key == ui::VK_UP && !ctrl)) {
        // Repeats of a held key are swallowed; otherwise playback would flip on and off while it
        // is down.
        if (!repeat)
            Audio().TogglePlayback(project, 0);
        return true;
    }
    // Down, Numpad 0 and the number pad's Insert: the key-held preview.
    const bool keypadInsert = key == ui::VK_INSERT && !(flags & kKeyExtendedFlag);
    if ((key == ui::VK_DOWN && !ctrl) || key == ui::VK_NUMPAD0 || keypadInsert) {
        // During ordinary playback a fresh press only stops it. If the key stays down, its repeats
        // get past this block and start the preview.
        if (Audio().IsPlaying()) {
            if (key == ui::VK_DOWN && KeyPreviewRunning())
                return true;
            if (!repeat) {
                StopPlaybackAtCursor(project, 0);
                return true;
            }
        }
        if (!KeyPreviewRunning()) {
            const double frameRate = Video().ProgramFrameRate();
            // The preview length is one video frame in samples; without a usable frame rate 25 is
            // taken, which gives 40 ms and avoids a division by zero.
            const int32_t length = int32_t(ProjektMsToSamples(project, 1000.0 / (frameRate > 0.0 ? frameRate : 25.0)));
            StartScrubAtStartCursor(project, length, project->markedRange.start);
        }
        return true;
    }
    return false;
}

bool CRud4View::ArrowKeys(ProjektInfo* project, int key, uint32_t flags)
{
    if (key != ui::VK_LEFT && key != ui::VK_RIGHT)
        return false;
    // The first press steps at once. The system's first repeat, which comes after its own delay,
    // hands over to the view's timer.
    if (flags & kKeyRepeatFlag)
        StartKeyRepeat(project, key, flags);
    else
        MoveStartMarkerByKey(project, key, 1, flags, m_keyModifiers.testFlag(Qt::ShiftModifier),
            m_keyModifiers.testFlag(Qt::ControlModifier), kPressMargin);
    return true;
}

void CRud4View::StartKeyRepeat(ProjektInfo* project, int key, uint32_t flags)
{
    // While the view's own repeat runs, the system's repeats are ignored.
    if (m_keyRepeatRunning)
        return;
    MoveStartMarkerByKey(project, key, 1, flags, m_keyModifiers.testFlag(Qt::ShiftModifier),
        m_keyModifiers.testFlag(Qt::ControlModifier), kPressMargin);
    // No tick yet, so the first timer call counts as one repeat.
    m_lastRepeatTick = -1;
    if (!m_keyRepeat.isActive()) {
        m_keyRepeat.setParent(this);
        // Drops the connection of an earlier run; with two of them each timeout would step twice.
        disconnect(&m_keyRepeat, nullptr, this, nullptr);
        connect(&m_keyRepeat, &QTimer::timeout, this, [this] { OnKeyRepeatTimer(); });
        m_keyRepeat.start(GetKeyRepeatPeriod());
    }
    // If the timer did not start this stays false, and the system's repeats go on moving the
    // marker.
    m_keyRepeatRunning = m_keyRepeat.isActive();
}

void CRud4View::OnKeyRepeatTimer()
{
    m_keyRepeatRunning = true;
    // The keys are polled, so the repeat ends without relying on a key release reaching the view.
    // With both arrows down, left wins.
    const bool left = ui::IsKeyDown(ui::VK_LEFT);
    if (!left && !ui::IsKeyDown(ui::VK_RIGHT)) {
        m_lastRepeatTick = -1;
        m_keyRepeatRunning = false;
        m_keyRepeat.stop();
        return;
    }
    const int64_t tick = NowMs();
    if (ProjektInfo* project = Projekt()) {
        const int period = std::max(1, GetKeyRepeatPeriod());
        // Whole periods since the last tick, at least 1: with a period of 33 ms, a gap of 100 ms
        // counts as 3. The lower bound also covers a clock set back.
        const uint32_t count = m_lastRepeatTick < 0 ? 1 : uint32_t(std::max<int64_t>(1, (tick - m_lastRepeatTick) / period));
        // The modifiers are read live because m_keyModifiers changes only with input events. The
        // repeat flag keeps the Shift acceleration going.
        MoveStartMarkerByKey(project, left ? ui::VK_LEFT : ui::VK_RIGHT, count, kKeyRepeatFlag,
            ui::IsKeyDown(ui::VK_SHIFT), ui::IsKeyDown(ui::VK_CONTROL), kHeldMargin);
    }
    // `tick` was taken before the move, so the time the move itself took counts towards the next
    // gap.
    m_lastRepeatTick = tick;
}

bool CRud4View::ZoomKeys(ProjektInfo* project, int key)
{
    if (!m_keyModifiers.testFlag(Qt::ControlModifier) || (key != ui::VK_UP && key != ui::VK_DOWN))
        return false;
    // Remembered so that OnKeyUp redraws the views once the key is released, even if Ctrl was let
    // go first.
    m_zoomKey = true;
    if (key == ui::VK_UP)
        ZoomInView(project, true);
    else
        ZoomOutView(project, true);
    return true;
}

bool CRud4View::OnKeyDown(int key, uint32_t flags)
{
    ProjektInfo* project = Projekt();
    if (!project)
        return false;
    const bool shift = m_keyModifiers.testFlag(Qt::ShiftModifier);
    const bool ctrl = m_keyModifiers.testFlag(Qt::ControlModifier);
    const bool alt = m_keyModifiers.testFlag(Qt::AltModifier);
    // An accelerator's result is final: even if the command is not handled, the key is not tried
    // further down.
    if (const win::UINT command = ViewAcceleratorCommand(key, shift, ctrl, alt))
        return ui::RouteCommand(this, command, 0);
    if (key == ui::VK_DELETE) {
        DeleteKeyInView(project);
        return true;
    }
    // The order matters, as the first method to return true keeps the key from the rest.
    return PlaybackKeys(project, key, flags) || ArrowKeys(project, key, flags) || ZoomKeys(project, key);
}

void CRud4View::OnKeyUp(int key)
{
    ProjektInfo* project = Projekt();
    // The release of a preview key ends the preview it started.
    if (key == ui::VK_DOWN || key == ui::VK_NUMPAD0 || key == ui::VK_INSERT)
        StopScrubAtStartCursor(project);
    if (m_zoomKey && (key == ui::VK_UP || key == ui::VK_DOWN)) {
        m_zoomKey = false;
        if (project)
            RedrawChangedViews(project, true, false);
    }
}

} // namespace shell
