/*
 * Moves the range markers "S" and "E" together with the project's marked range. The first three
 * commands write the range, place the markers from its smaller and greater end, and then read the
 * range back from the markers. The last two make a marker automatic and set marker and range to
 * the same position directly. The placing helpers of the first three clear that automatic flag.
 */
#include "editing/PositionCommands.h"

#include "editing/ArrangementQueries.h"
#include "editing/DocumentWindowService.h"
#include "editing/Markers.h"
#include "editing/RangesTrackViews.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/AudioService.h"
#include "engine/services/ShellService.h"
#include "engine/services/VideoService.h"

#include <algorithm>

namespace vistrel {

namespace {

    // Bit of the setting "Flags": the views follow the start marker.
    constexpr int32_t kViewsFollowStartMarker = 0x1;

    // A position command places "S" or "E": the marker stops being
    // automatic, keeps where it was (unless something plays) and is
    // re-sorted at `position`. Gives the old position.
    int32_t PlaceRangeMarker(ProjektInfo* project, PlayListEntry* marker, int32_t position)
    {
        int32_t const old = marker->start;
        marker->flags &= ~kEntryAutoMarker;
        // During playback the saved position stays what it was before, so a command given while
        // playing does not overwrite it.
        if (!Audio().IsPlaying())
            marker->markerSavedPosition = old;
        SetCursorEntryPos(project, marker, position);
        return old;
    }

    void PlaceStartFromRange(ProjektInfo* project)
    {
        PlayListEntry* marker = FindCursorEntry(project, "S");
        if (!marker)
            return;
        // A reversed range still gives the earlier end: 500 to 200 puts "S" at 200, and -40 to 100
        // puts it at 0.
        int32_t const position = std::max(0, std::min(project->markedRange.start, project->markedRange.end));
        int32_t const old = PlaceRangeMarker(project, marker, position);
        if (old != position)
            DrawCursorLine(project, position, old);
    }

    void PlaceEndFromRange(ProjektInfo* project)
    {
        if (PlayListEntry* marker = FindCursorEntry(project, "E"))
            PlaceRangeMarker(project, marker, std::max(project->markedRange.start, project->markedRange.end));
    }

    void FollowMarkers(ProjektInfo* project)
    {
        // Must come after the markers are placed: it takes the range from them, so a reversed
        // range of 500 to 200 ends up in order.
        SyncRangeFromMarkers(project);
        Shell().RedrawMarkers(project);
    }

    // Each view of the project scrolls its visible tracks, from the first,
    // to show `position`, up to the first track that already shows it.
    void ScrollViewsTo(ProjektInfo* project, int32_t position)
    {
        for (int32_t view = 0; view < project->viewCount && view < kProjektViewCount; ++view)
            for (int32_t t = project->firstVisibleTrack[view]; t < project->trackSpan[view]; ++t) {
                SampleInfo* track = TrackAt(project, t);
                if (!track)
                    break;
                const TrackView& v = track->views[view];
                // One track that shows the position ends the scan for this view, so the tracks
                // below it are not looked at.
                if (v[kViewFirstSample] <= position && position <= v[kViewRightSample])
                    break;
                Shell().ScrollViewToPos(project, view, position, kScrollToLeft, 2, true);
            }
    }

} // namespace

void StartMarkerToBeginning(ProjektInfo* project)
{
    if (!project)
        return;
    project->markedRange.start = 0;
    PlaceStartFromRange(project);
    FollowMarkers(project);
}

void EndMarkerToEnd(ProjektInfo* project)
{
    if (!project)
        return;
    project->markedRange.end = GetArrangementEnd(project);
    PlaceEndFromRange(project);
    FollowMarkers(project);
}

void SetRangeAndMarkers(ProjektInfo* project, int32_t start, int32_t end)
{
    if (!project)
        return;
    // Both ends are stored before either marker is placed, because each marker takes the minimum
    // or maximum of the two.
    project->markedRange.start = start;
    project->markedRange.end = end;
    PlaceStartFromRange(project);
    PlaceEndFromRange(project);
    FollowMarkers(project);
}

void StartMarkerToZero(ProjektInfo* project)
{
    PlayListEntry* marker = FindCursorEntry(project, "S");
    if (!marker)
        return;
    marker->flags |= kEntryAutoMarker;
    // The old position is read before the marker moves, since the cursor line is redrawn from it
    // below.
    int32_t const old = marker->start;
    project->markedRange.start = 0;
    SetCursorEntryPos(project, marker, 0);
    if (Settings().Flags & kViewsFollowStartMarker)
        ScrollViewsTo(project, 0);
    RedrawChangedViews(project, true, true);
    Shell().RedrawMarkers(project);
    Video().RenderVideoFrame(project, project->markedRange.start);
    if (old != 0)
        DrawCursorLine(project, 0, old);
    DocumentWindows().ShowTransportPosition(project, project->markedRange.start);
}

void EndMarkerToArrangementEnd(ProjektInfo* project)
{
    PlayListEntry* marker = FindCursorEntry(project, "E");
    if (!marker)
        return;
    marker->flags |= kEntryAutoMarker;
    int32_t position = GetArrangementEnd(project);
    // An end of 0 means nothing is arranged, so the project length, perhaps 48000, is used in its
    // place.
    if (position == 0)
        position = project->length;
    project->markedRange.end = position;
    SetCursorEntryPos(project, marker, position);
    Shell().RedrawMarkers(project);
}

} // namespace vistrel
