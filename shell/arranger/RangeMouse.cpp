/*
 * Turns a press, its moves and the release into the project's marked range. The press resets the
 * drag state and then chooses between keeping the range, widening it and starting a new one; later
 * moves follow that choice. During a drag the ends and the value bounds may be in reverse order,
 * and the release sorts them. Changes go through TakeRange, while the play position is sent only
 * by presses that alter the range.
 */
#include "shell/arranger/RangeMouse.h"

#include "editing/ObjectDrag.h"
#include "editing/ObjectMouse.h"
#include "editing/Ranges.h"
#include "editing/RangesTrackViews.h"
#include "editing/Snapping.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/AudioService.h"
#include "engine/services/ShellService.h"
#include "shell/arranger/Redraw.h"

#include <utility>

namespace vistrel {

namespace {

    // The mouse mode bit in which a slideshow's views mark ranges.
    constexpr int32_t kMouseModeRange = 0x1;
    constexpr int32_t kLockEnd = 1;
    constexpr int32_t kLockLower = 3;

    void TakeRange(ProjektInfo* project, const BlockRange& range)
    {
        SetRange(project, range);
        RedrawMarkers(project);
    }

    void SendPosition(ProjektInfo* project)
    {
        Shell().SyncSendPosition(project);
        Audio().RequestPlaybackResync(project);
    }

} // namespace

bool RangeToolApplies(const ProjektInfo* project)
{
    // Mode 0 counts as well as the range bit: a slideshow marks ranges in modes 0, 1 and 3, but
    // not in mode 2.
    return project
        && (project->kind == kProjektWave
            || (project->kind == kProjektSlideshow && (MouseMode() == 0 || (MouseMode() & kMouseModeRange))));
}

void RangeMouseDown(ProjektInfo* project, RangeMouseState& state, int32_t x, int32_t y, int32_t flags)
{
    // Resetting before the hit test means that a press outside the views leaves no drag, so later
    // moves do nothing.
    state = RangeMouseState {};
    const TrackView* hit = project ? reinterpret_cast<const TrackView*>(ViewAtPoint(project, x, y, nullptr)) : nullptr;
    if (!hit)
        return;
    const TrackView& view = *hit;
    state.anchor = XToSample(view, x);
    const int32_t v = YToValue(view, y);
    state.drag = true;
    SetRangeDragRunning(true);
    project->savedMarkedRange = project->markedRange;
    project->currentRange = nullptr;
    BlockRange range = project->markedRange;
    // The comparisons are strict, so a press exactly on an edge or a value bound is not inside,
    // and an empty range contains no point.
    if (range.start < state.anchor && state.anchor < range.end && range.lowerBound < v && v < range.upperBound) {
        state.inside = true;
        return;
    }
    // With a range of 100 to 200, a press at 250 gives 100 to 250 and one at 40 gives 40 to 200.
    // The value bounds stay as they are.
    if ((flags & kMouseShift) && (state.anchor > range.end || state.anchor < range.start)) {
        state.extend = true;
        if (state.anchor > range.end)
            range.end = state.anchor;
        else
            range.start = state.anchor;
        TakeRange(project, range);
        SendPosition(project);
        return;
    }
    // The new range starts empty at the grid point, while the anchor keeps the unsnapped sample.
    range.start = range.end = SnapToViewGrid(project, view, state.anchor, 0.5, 0);
    range.lowerBound = range.upperBound = v;
    TakeRange(project, range);
    SendPosition(project);
}

void RangeMouseMove(ProjektInfo* project, RangeMouseState& state, int32_t x, int32_t y, int32_t flags)
{
    if (!state.drag || !project)
        return;
    const auto* hit = reinterpret_cast<const TrackView*>(ViewAtPoint(project, x, y, nullptr));
    if (!hit)
        return;
    const TrackView& view = *hit;
    const int32_t g = SnapToViewGrid(project, view, XToSample(view, x), 0.5, 0);
    const int32_t h = YToValue(view, y);
    BlockRange q = project->markedRange;
    if (!state.inside) {
        if (state.edgeLock != kLockLower)
            q.end = g;
        if (state.edgeLock != kLockEnd)
            q.lowerBound = h;
        TakeRange(project, q);
        return;
    }
    if (flags & kMouseShift) {
        // Moving the whole range, kept inside the project.
        const int32_t d = state.anchor - g;
        // A range touching the project's start may only move right (d below 0), and one touching
        // its end only left.
        if ((q.start > 0 || d < 0) && (q.end < project->length || d > 0)) {
            q.start -= d;
            q.end -= d;
            // Both corrections shift the two ends alike to keep the length: 30 to 230 moved left
            // by 50 becomes -20 to 180, then 0 to 200.
            if (q.start < 0) {
                q.end -= q.start;
                q.start = 0;
            }
            if (q.end > project->length) {
                q.start -= q.end - project->length;
                q.end = project->length;
            }
            TakeRange(project, q);
        }
        // The anchor advances even when the move was blocked, so the next step counts from the
        // latest pointer position.
        state.anchor = g;
        return;
    }
    // The drag pulls the edge it leaves the range by.
    const BlockRange old = project->markedRange;
    // Leaving to the left makes the old end the fixed side. For 100 to 200 and a pointer at 80,
    // start becomes 200 and end 80, which the release swaps to 80 and 200.
    if (g <= old.start) {
        state.edgeLock = kLockEnd;
        q.start = old.end;
        q.end = g;
    } else if (g >= old.end) {
        state.edgeLock = kLockEnd;
        q.end = g;
    } else if (h <= old.lowerBound) {
        state.edgeLock = kLockLower;
        q.lowerBound = h;
    } else if (h >= old.upperBound) {
        // Only the lower bound follows the pointer, so leaving past the upper bound turns the
        // bounds round: 10 to 50 with the pointer at 60 gives upper 10 and lower 60.
        state.edgeLock = kLockLower;
        q.upperBound = old.lowerBound;
        q.lowerBound = h;
    } else {
        return;
    }
    TakeRange(project, q);
    // Later moves take the plain branch above, where the edge lock set here decides which side
    // follows.
    state.inside = false;
}

void RangeMouseUp(ProjektInfo* project, RangeMouseState& state)
{
    if (state.drag && project) {
        BlockRange range = project->markedRange;
        if (range.start > range.end)
            std::swap(range.start, range.end);
        // A click without a drag gets half the first track's value limits as its bounds: -32768
        // and 32767 give -16384 and 16383.
        if (range.start == range.end) {
            const SampleInfo* first = FirstTrack(project);
            range.lowerBound = first ? first->minValue / 2 : 0;
            range.upperBound = first ? first->maxValue / 2 : 0;
        } else if (range.lowerBound > range.upperBound) {
            std::swap(range.lowerBound, range.upperBound);
        }
        TakeRange(project, range);
        SetRangeDragRunning(false);
    }
    state = RangeMouseState {};
}

} // namespace vistrel
