/*
 * Turns presses, drags and releases in the ruler band into moves of the markers and the marked
 * range. A press finds or moves a marker and makes it the project's `currentMarker`; the move and
 * the release then act on that marker and on the view remembered in RulerMouseState. Positions
 * follow the mouse freely during the drag and are snapped at the release. The state is reset on
 * both press and release, so a move outside a drag does nothing.
 */
#include "shell/arranger/RulerMouse.h"

#include "editing/Markers.h"
#include "editing/ObjectMouse.h"
#include "editing/RangeEditing.h"
#include "editing/Ranges.h"
#include "editing/RangesTrackViews.h"
#include "editing/Snapping.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/AudioService.h"
#include "engine/services/ShellService.h"
#include "engine/services/VideoService.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/Redraw.h"
#include "shell/arranger/ViewRegions.h"

#include <algorithm>
#include <cstring>

namespace vistrel {

namespace {

    // The marker flag a user's move of the marker clears.
    constexpr int32_t kMarkerMovedAside = 0x200;
    // Pixels around a marker's handle that grab it.
    constexpr int32_t kGrabPixels = 5;
    // Snap flags of the release: the dragged marker is no snap target.
    constexpr int32_t kSnapReleaseFlags = 2;

    // Clamped because the result bounds the index into `track->views`.
    int32_t RulerViewCount(const ProjektInfo* project) { return std::clamp(project->viewCount, 1, kProjektViewCount); }

    SampleInfo* FirstVisibleTrack(const ProjektInfo* project)
    {
        return TrackAt(project, project->firstVisibleTrack[0]);
    }

    // Markers are told apart by name: "S" and "E" are the two ends of the marked range, and other
    // names are handled as ordinary markers.
    bool IsNamed(const PlayListEntry* marker, const char* name) { return std::strcmp(marker->name, name) == 0; }

    void ShowFrame(ProjektInfo* project, int32_t position)
    {
        // While playback runs the picture is left to it, so dragging a marker does not push in
        // frames of its own.
        if (!Audio().IsPlaying())
            Video().RenderVideoFrame(project, position);
    }

    void SetRangeEdges(ProjektInfo* project, int32_t start, int32_t end)
    {
        // Starts from a copy of the present range, so whatever else BlockRange holds besides the
        // two edges is passed on unchanged.
        BlockRange range = project->markedRange;
        range.start = start;
        range.end = end;
        SetRange(project, range);
    }

} // namespace

bool InRulerBand(const ProjektInfo* project, int32_t x, int32_t y)
{
    const SampleInfo* track = project ? FirstVisibleTrack(project) : nullptr;
    if (!track)
        return false;
    for (int32_t v = 0; v < RulerViewCount(project); ++v) {
        const TrackView& view = track->views[v];
        // Reaches a few pixels past the view's sides so that its ends are easy to hit: left 40 and
        // width 600 accept x from 35 to 646. The view's own top row is excluded.
        if (x >= view[kViewLeft] - 5 && x <= view[kViewLeft] + view[kViewWidth] + 6 && y >= 0 && y < view[kViewTop])
            return true;
    }
    return false;
}

int32_t RulerMarkerAt(const ProjektInfo* project, int32_t x, int32_t y, PlayListEntry** grabbed)
{
    *grabbed = nullptr;
    SampleInfo* track = project ? FirstVisibleTrack(project) : nullptr;
    if (!track)
        return -1;
    const int32_t rulerHeight = DrawStateOf(project).rulerHeight;
    for (int32_t v = 0; v < RulerViewCount(project); ++v) {
        const TrackView& view = track->views[v];
        // With the view's top at 60 and a ruler height of 30, y from 34 to 59 counts as the band.
        // The 11 pixels at the sides match the width GetRulerRect gives the strip.
        if (x < view[kViewLeft] - 11 || x > view[kViewLeft] + view[kViewWidth] + 11
            || y < view[kViewTop] - rulerHeight + 4 || y > view[kViewTop] - 1)
            continue;
        const ViewRegion region = TrackViewRegion(track, v);
        for (ListNode* node = FirstNode(&project->markers); node; node = NextNode(node)) {
            auto* marker = reinterpret_cast<PlayListEntry*>(node);
            if (marker->markerKind == kMarkerKindFixed || marker->markerKind == kMarkerKindNumbered)
                continue;
            // Moves the grab zone onto the handle, which lies beside the marker's position. For a
            // marker at pixel 100, "S" is grabbed from about 100 to 110, "E" from 90 to 100 and
            // others from 95 to 105. If zones overlap, the first marker in the list wins.
            const int32_t d = IsNamed(marker, "S") ? kGrabPixels : IsNamed(marker, "E") ? -kGrabPixels : 0;
            if (marker->start >= ViewXToSample(x - d - kGrabPixels, region, project)
                && marker->start <= ViewXToSample(x - d + kGrabPixels, region, project)) {
                *grabbed = marker;
                return v;
            }
        }
        // The point is in the band but on no handle: the view index comes back with `grabbed`
        // still null, which HitRulerCursor takes as a click on empty ruler.
        return v;
    }
    return -1;
}

// Grabbing an existing marker just makes it current. Without one, the named marker is moved to the
// click and becomes current, so a drag that follows carries it along in both cases.
int32_t HitRulerCursor(ProjektInfo* project, int32_t x, int32_t y, int32_t, bool start)
{
    PlayListEntry* marker = nullptr;
    const int32_t v = RulerMarkerAt(project, x, y, &marker);
    if (v < 0)
        return -1;
    if (marker) {
        project->currentMarker = marker;
        return v;
    }
    marker = FindCursorEntry(project, start ? "S" : "E");
    if (!marker)
        return -1;
    SampleInfo* track = FirstVisibleTrack(project);
    // The clamped conversion is used because the band is wider than the view, so x may lie up to
    // 11 pixels outside it.
    const int32_t position
        = SnapToViewGrid(project, track->views[v], ViewXToSampleClamped(x, TrackViewRegion(track, v), project), 0.5, 0);
    marker->flags &= ~kMarkerMovedAside;
    // The marker moves first, since the range is then synchronised from the markers; the other
    // order would work with the old position.
    SetCursorEntryPos(project, marker, position);
    SyncRangeFromMarkers(project);
    Audio().RequestPlaybackResync(project);
    ShowFrame(project, position);
    RedrawMarkers(project);
    project->currentMarker = marker;
    return v;
}

bool SelectRangeAtRuler(ProjektInfo* project, int32_t x, int32_t y)
{
    SampleInfo* track = project && project->kind == kProjektSlideshow ? FirstTrack(project) : nullptr;
    if (!track)
        return false;
    const int32_t rulerHeight = DrawStateOf(project).rulerHeight;
    for (int32_t v = 0; v < RulerViewCount(project); ++v) {
        const TrackView& view = track->views[v];
        // With the view's top at 60 and a ruler height of 30 this gives 28, so clicks with y from
        // 18 to 30 are accepted.
        const int32_t top = view[kViewTop] - (rulerHeight + 2);
        if (y < top - 10 || y > top + 2 || x < view[kViewLeft] || x > view[kViewLeft] + view[kViewWidth])
            continue;
        const int32_t s = ViewXToSample(x, TrackViewRegion(track, v), project);
        // End of the previous range, or 0 before the first. The walk needs the ranges in ascending
        // order: with 100 to 200 and 300 to 400 stored, a click at 250 passes the first, sets this
        // to 200 and selects 200 to 300, while a click at 500 selects from 400 to the project's
        // end.
        int32_t gapStart = 0;
        for (ListNode* node = FirstNode(&project->ranges); node; node = NextNode(node)) {
            const PlayListEntry* range = AsEntry(node);
            // Both ends count as inside, so a click exactly on a border selects the range and not
            // the gap next to it.
            if (range->start <= s && s <= range->end) {
                SetRangeMarkers(project, range->start, range->end);
                return true;
            }
            if (gapStart <= s && s < range->start) {
                SetRangeMarkers(project, gapStart, range->start);
                return true;
            }
            gapStart = range->end;
        }
        SetRangeMarkers(project, gapStart, project->length);
        return true;
    }
    return false;
}

bool RulerMouseDown(ProjektInfo* project, RulerMouseState& state, int32_t x, int32_t y, int32_t flags)
{
    // Reset before the null test, so a press that fails leaves no earlier drag behind.
    state.markerView = -1;
    state.extend = false;
    if (!project)
        return false;
    state.markerView = HitRulerCursor(project, x, y, flags, true);
    // On empty ruler HitRulerCursor has already moved "S" to the click and made it current, so the
    // "S" branch below also runs for a plain click.
    if (PlayListEntry* marker = state.markerView >= 0 ? project->currentMarker : nullptr) {
        const int32_t at = marker->start;
        const BlockRange& range = project->markedRange;
        // The range's start is the fixed point and the marker gives the other edge, swapped if
        // needed: with a start of 100, a marker at 300 gives 100 to 300 and a marker at 50 gives
        // 50 to 100.
        if (flags & kMouseShift) {
            state.extend = true;
            if (at > range.start)
                SetRangeEdges(project, range.start, at);
            else
                SetRangeEdges(project, at, range.start);
        } else if (IsNamed(marker, "S")) {
            SetRangeEdges(project, at, range.end);
            ShowFrame(project, at);
        } else if (IsNamed(marker, "E")) {
            SetRangeEdges(project, range.start, at);
            ShowFrame(project, at);
        }
    }
    // A press in the band counts as taken even when no marker was grabbed or moved.
    return state.markerView >= 0 || InRulerBand(project, x, y);
}

void RulerMouseMove(ProjektInfo* project, RulerMouseState& state, int32_t x, int32_t)
{
    PlayListEntry* marker = project ? project->currentMarker : nullptr;
    SampleInfo* track = project ? FirstVisibleTrack(project) : nullptr;
    // After a Shift press the range is already set, so moving the mouse must not drag the marker
    // as well.
    if (state.markerView < 0 || state.extend || !marker || !track)
        return;
    const int32_t g = ViewXToSampleClamped(x, TrackViewRegion(track, state.markerView), project);
    const BlockRange& range = project->markedRange;
    if (IsNamed(marker, "S")) {
        // Playback is stopped at the first move that finds it running; the flag tells RulerMouseUp
        // to start it again.
        if (Audio().IsPlaying()) {
            Audio().StopPlayback();
            state.restartPlayback = true;
        }
        SetRangeEdges(project, g, range.end);
        ShowFrame(project, g);
    } else if (IsNamed(marker, "E")) {
        SetRangeEdges(project, range.start, g);
        ShowFrame(project, g);
    } else if (project->kind == kProjektSlideshow) {
        // In a slideshow an ordinary marker takes the start of the range along with it.
        SetRangeEdges(project, g, range.end);
        Shell().SyncSendPosition(project);
    }
    marker->flags &= ~kMarkerMovedAside;
    // In a wave project only "S" and "E" follow the mouse; other markers keep their position.
    if (project->kind != kProjektWave || IsNamed(marker, "S") || IsNamed(marker, "E"))
        SetCursorEntryPos(project, marker, g);
    RedrawMarkers(project);
}

void RulerMouseUp(ProjektInfo* project, RulerMouseState& state)
{
    PlayListEntry* marker = project && state.markerView >= 0 ? project->currentMarker : nullptr;
    if (marker && state.extend) {
        RedrawMarkers(project);
    } else if (marker) {
        SampleInfo* track = FirstVisibleTrack(project);
        // The drag left the marker unsnapped, so the grid is applied here. The storyboard keeps
        // the position as it is, and so does a project without a visible track, which has no view
        // to snap in.
        const int32_t position = IsStoryboardLayout(project) || !track
            ? marker->start
            : SnapToViewGrid(project, track->views[state.markerView], marker->start, 0.0, kSnapReleaseFlags);
        PlaceCursorEntry(project, marker, position, 0, Audio().KeyPreviewRunning(), nullptr, false);
        // Started after the marker has been placed, so playback begins with the final position in
        // force.
        if (state.restartPlayback)
            Audio().StartPlayback(project, false);
    }
    // Ends the drag whatever happened, so later moves find no grabbed view.
    state = RulerMouseState {};
}

} // namespace vistrel
