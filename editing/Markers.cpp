/*
 * Keeps a project's markers in a list ordered by position and name, and carries marker moves over
 * to the marked range, the views, playback and the video frame. New and moved markers enter the
 * list through the same sorted insertion, and the commands find them again by name. The marked
 * range is stored apart from the "S" and "E" markers, so a command that moves one side has to
 * update the other. Commands read a marker's old position before moving it, because the move
 * overwrites it and the redraw of the position line needs both values.
 */
#include "editing/Markers.h"

#include "editing/MarkerNameQuestion.h"
#include "editing/ObjectCopies.h"
#include "editing/Ranges.h"
#include "editing/Snapping.h"
#include "editing/TimeFormats.h"

#include "engine/core/Lists.h"
#include "engine/core/Messages.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/core/Pools.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/projects/Undo.h"
#include "engine/services/AudioService.h"
#include "engine/services/PublishingService.h"
#include "engine/services/ShellService.h"
#include "engine/services/VideoService.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace vistrel {

namespace {

    // Marker copies share everything but the chapter data, which the
    // disc-authoring library duplicates on its own.
    constexpr int32_t kMarkerCopyMode = 0;
    // Bit of the program's option word that scrolls the view while a marker
    // is moved.
    constexpr int32_t kScrollWhileMoving = 0x1;



    // Ignores case, unlike the exact test for "S" and "E" below: "SC" counts as "Sc", while "s" is
    // an ordinary marker.
    bool IsNamedSc(const char* name) { return strcasecmp(name, "Sc") == 0; }

    bool IsRangeMarker(const PlayListEntry* marker)
    {
        return std::strcmp(marker->name, "S") == 0 || std::strcmp(marker->name, "E") == 0;
    }

    // Plain decimal without padding: marker 7 is named "7", so one named "07" is not found by its
    // number.
    std::string NumberedName(int32_t n)
    {
        char name[kEntryNameBytes];
        std::snprintf(name, sizeof name, "%ld", long(n));
        return name;
    }

    // Takes a snapshot of the list, so a caller may insert markers while it loops, even when
    // source and target are the same project; the loop then never meets its own copies.
    std::vector<const PlayListEntry*> MarkersOf(const ProjektInfo* project)
    {
        std::vector<const PlayListEntry*> markers;
        for (ListNode* node = FirstNode(&project->markers); node; node = NextNode(node))
            markers.push_back(AsEntry(node));
        return markers;
    }

    // Pins a 64-bit sum to the 32-bit range: 2147483000 + 1000 gives 2147483647 instead of
    // wrapping to a negative position.
    int32_t Saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }


    // The result also indexes a track's views, so a stored view number outside the array is pulled
    // to the nearest valid one.
    int32_t ActiveView(const ProjektInfo* project)
    {
        return std::clamp(project->currentView, 0, int32_t(kTrackViewCount) - 1);
    }

    void CentreActiveView(ProjektInfo* project, int32_t position)
    {
        Shell().ScrollViewToPos(project, ActiveView(project), position, kScrollToCentre, 0, true);
    }

    // Places the start marker after a user command: the marker is no longer
    // automatic and the list stays sorted.
    void PlaceStartMarker(ProjektInfo* project, PlayListEntry* start, int32_t position)
    {
        start->flags &= ~kEntryAutoMarker;
        SetCursorEntryPos(project, start, position);
    }

    // Step 4 of the marker move: keeps the moved position inside the first
    // track's active view. True when the view was scrolled.
    bool AutoScroll(ProjektInfo* project, int32_t position, int32_t oldPosition, int32_t marginPercent)
    {
        SampleInfo* track = FirstTrack(project);
        if (!(Settings().Flags & kScrollWhileMoving) || marginPercent < 0 || !track)
            return false;
        const int32_t view = ActiveView(project);
        const TrackView& v = track->views[view];
        // Held in 64 bits because the span times the percentage can exceed 32 bits.
        const int64_t first = v[kViewFirstSample];
        const int64_t right = v[kViewRightSample];
        const int64_t margin = (right - first) * marginPercent / 100;
        // Scrolls only in the direction of the move, and not when the view already begins at
        // sample 0. With a view from 1000 to 5000 and 10 percent, the margin is 400: a move left
        // to 1300 is below 1400, so the view scrolls to 1700, one margin beyond the marker.
        if (position < oldPosition && first != 0 && position < first + margin) {
            Shell().ScrollViewToPos(project, view, Saturate(position + margin), kScrollToRight, 0, true);
            return true;
        }
        // The mirror case, skipped when the view already ends at the project's end. In the same
        // view a move right to 4700 is above 4600 and scrolls to 4300.
        if (position > oldPosition && right != project->length && position > right - margin) {
            Shell().ScrollViewToPos(project, view, Saturate(position - margin), kScrollToLeft, 0, true);
            return true;
        }
        return false;
    }

} // namespace

PlayListEntry* NewCursorEntry(
    ProjektInfo* project, int32_t position, const char* name, const PlayListEntry* model)
{
    if (!project)
        return nullptr;
    if (project->kind != kProjektWave && project->kind != kProjektSlideshow) {
        InternalError("NewCursorEntry", "RANGVIEW", __LINE__);
        return nullptr;
    }
    PlayListEntry* marker = CreatePlayListEntry(__FILE__, __LINE__, true);
    if (!marker)
        return nullptr;
    // The model is copied first, so that the position, name and track set below replace whatever
    // came with it.
    if (model)
        CopyPlayListEntry(marker, model, kMarkerCopyMode);
    marker->start = position;
    marker->end = position;
    // The name first: it places the marker among those of its position.
    CopyTextField(marker->name, sizeof marker->name, name ? name : "");
    InsertCursorSorted(project, marker);
    ++project->markerCount;
    marker->sourceTrack = nullptr;
    if (!IsNamedSc(marker->name))
        project->currentMarker = marker;
    return marker;
}

PlayListEntry* FindCursorEntry(const ProjektInfo* project, const char* name)
{
    if (!project || !name)
        return nullptr;
    for (ListNode* node = FirstNode(&project->markers); node; node = NextNode(node))
        if (std::strcmp(AsEntry(node)->name, name) == 0)
            return AsEntry(node);
    return nullptr;
}

int32_t GetCursorEntryPos(const ProjektInfo* project, const char* name)
{
    const PlayListEntry* marker = FindCursorEntry(project, name);
    return marker ? marker->start : -1;
}

int32_t SetCursorEntryFlags(ProjektInfo* project, const char* name, uint32_t bits)
{
    if (PlayListEntry* marker = FindCursorEntry(project, name))
        marker->flags |= bits;
    return -1;
}

// Strict: two markers of equal position and name give false both ways, as the standard sorting
// calls below require. Names compare as bytes, so "10" stands before "2" at one position.
bool CursorEntryBefore(const PlayListEntry* a, const PlayListEntry* b)
{
    if (a->start != b->start)
        return a->start < b->start;
    return std::strncmp(a->name, b->name, sizeof a->name) < 0;
}

void InsertCursorSorted(ProjektInfo* project, PlayListEntry* marker)
{
    // Searches from the tail and steps over every marker that is not strictly before the new one,
    // which puts the new marker ahead of its equals. Among positions 100, 200 and 300, a marker at
    // 250 passes 300 and is linked behind 200. Reaching the header means that no marker stands
    // before it, and a null predecessor is passed.
    ListNode* node = project->markers.tailPred;
    while (!IsHeader(node, &project->markers) && !CursorEntryBefore(AsEntry(node), marker))
        node = node->pred;
    InsertNode(&project->markers, &marker->node, IsHeader(node, &project->markers) ? nullptr : node, nullptr);
}

void SortCursorEntries(ProjektInfo* project)
{
    std::vector<PlayListEntry*> markers;
    for (ListNode* node = FirstNode(&project->markers); node; node = NextNode(node))
        markers.push_back(AsEntry(node));
    // A list already in order is left untouched, without relinking any node.
    if (std::is_sorted(markers.begin(), markers.end(), CursorEntryBefore))
        return;
    std::stable_sort(markers.begin(), markers.end(), CursorEntryBefore);
    // Each marker is taken out and appended in sorted order; after the last one the list holds
    // exactly the sorted sequence. The nodes are reused, so pointers to markers stay valid.
    for (PlayListEntry* marker : markers) {
        RemoveNode(&marker->node, nullptr);
        AddTail(&project->markers, &marker->node, nullptr);
    }
}

void SetCursorEntryPos(ProjektInfo* project, PlayListEntry* marker, int32_t position)
{
    // Unlinked before its position changes, so the search in InsertCursorSorted never compares the
    // marker with itself.
    RemoveNode(&marker->node, nullptr);
    marker->start = position;
    marker->end = position;
    InsertCursorSorted(project, marker);
}

void CopyCursorEntries(const ProjektInfo* source, ProjektInfo* target, int32_t from, int32_t to)
{
    if (!source || !target)
        return;
    for (const PlayListEntry* marker : MarkersOf(source)) {
        // Both ends are inclusive. With from 1000 and to 2000, markers at 1000 and 2000 are copied
        // to 0 and 1000.
        if (marker->start < from || marker->start > to)
            continue;
        // "S" and "E" are copied too. NewCursorEntry also makes each copy not named "Sc" the
        // target's current marker, so the last such copy remains current.
        PlayListEntry* copy
            = NewCursorEntry(target, Saturate(int64_t(marker->start) - from), marker->name, marker);
        if (!copy)
            continue;
        // Follows the record copy because kMarkerCopyMode leaves the chapter data out.
        Publishing().CopyChapterData(*copy, *marker);
        copy->markerKind = marker->markerKind;
        copy->objectId = marker->objectId;
        copy->linkId = marker->linkId;
        copy->linkKind = marker->linkKind;
    }
}

void ShiftCursorEntries(const ProjektInfo* source, ProjektInfo* target, int32_t offset)
{
    if (!source || !target)
        return;
    // The null model means that flags, kind and links are not carried over. "S" and "E" are left
    // out, so the target keeps its own range markers.
    for (const PlayListEntry* marker : MarkersOf(source))
        if (!IsRangeMarker(marker))
            NewCursorEntry(target, Saturate(int64_t(marker->start) + offset), marker->name, nullptr);
}

void CreateRangeMarkers(ProjektInfo* project)
{
    if (!project || project->markedRange.start == project->markedRange.end)
        return;
    // Adds the pair without searching for existing "S" and "E" markers. "E" is made last and so
    // ends up as the current marker.
    NewCursorEntry(project, project->markedRange.start, "S", nullptr);
    NewCursorEntry(project, project->markedRange.end, "E", nullptr);
    ++project->changeCounter;
    Shell().RedrawMarkers(project);
}

void SetCursorEntry(ProjektInfo* project, int32_t n, bool atPlayPosition)
{
    if (!project)
        return;
    // Decided once, before the name question, so the position does not depend on how long the user
    // takes to answer. The same flag later decides whether an undo copy is taken.
    const bool fromRange = !Audio().IsPlaying() && !atPlayPosition;
    const int32_t position = fromRange ? project->markedRange.start : Audio().PlayPosition();
    std::string name;
    if (n <= kNumberedMarkerCount)
        name = NumberedName(n);
    else
        name = AskMarkerName(kMarkerNameTextId, 0).value_or(std::string());
    // Cancel has become the empty name here, so a marker of that name is moved or made like any
    // other.
    if (PlayListEntry* marker = FindCursorEntry(project, name.c_str())) {
        marker->flags &= ~kEntryAutoMarker;
        // Only a real change of position counts as a change; setting a marker again where it
        // stands still makes it current.
        if (marker->start != position)
            ++project->changeCounter;
        SetCursorEntryPos(project, marker, position);
        // The "Sc" rule holds for an existing marker as well.
        if (!IsNamedSc(marker->name))
            project->currentMarker = marker;
    } else if (PlayListEntry* created = NewCursorEntry(project, position, name.c_str(), nullptr)) {
        created->markerKind = kMarkerKindNumbered;
        ++project->changeCounter;
    }
    Shell().RedrawMarkers(project);
    if (fromRange)
        CreateUndoProjekt(project);
}

void GotoCursorEntry(ProjektInfo* project, int32_t n)
{
    const PlayListEntry* target = FindCursorEntry(project, NumberedName(n).c_str());
    PlayListEntry* start = FindCursorEntry(project, "S");
    if (!target || !start)
        return;
    // Both positions are read before the start marker moves, since its old place is needed to
    // redraw the position line.
    const int32_t position = target->start;
    const int32_t old = start->start;
    PlaceStartMarker(project, start, position);
    BlockRange range = project->markedRange;
    range.start = position;
    SetRange(project, range);
    if (position != old)
        DrawCursorInViews(project, position, old);
    Shell().RedrawMarkers(project);
    CentreActiveView(project, position);
}

void SetRangeToBar(ProjektInfo* project, int32_t n)
{
    if (!project || !project->gridSwitch || project->gridLength == 0.0)
        return;
    const double bar = project->gridDivision * project->gridLength;
    // Both ends are computed from the bar number rather than from each other, so the end of bar n
    // and the start of bar n + 1 come from the same product and meet without a gap. With division
    // 4 and length 11025, a bar is 44100 samples and bar 3 runs from 88200 to 132300.
    const int32_t from = TruncToLong((n - 1) * bar);
    const int32_t to = TruncToLong(n * bar);
    if (PlayListEntry* start = FindCursorEntry(project, "S")) {
        const int32_t old = start->start;
        PlaceStartMarker(project, start, from);
        DrawCursorInViews(project, from, old);
    }
    if (PlayListEntry* end = FindCursorEntry(project, "E")) {
        end->flags &= ~kEntryAutoMarker;
        SetCursorEntryPos(project, end, to);
    }
    // Without one of the markers the range still marks the whole bar.
    SetRangeBounds(project, from, to);
    Shell().RedrawMarkers(project);
    Audio().RequestPlaybackResync(project);
}

void MoveStartMarkerTo(ProjektInfo* project, int32_t position, bool dragEnd)
{
    PlayListEntry* start = project ? FindCursorEntry(project, "S") : nullptr;
    if (!start)
        return;
    if (dragEnd) {
        CentreActiveView(project, start->start);
        return;
    }
    const int32_t snapped = SnapToGrid(project, position, kRoundNearest, kSnapFrameGridOnly);
    const int32_t old = start->start;
    PlaceStartMarker(project, start, snapped);
    project->markedRange.start = snapped;
    if (snapped != old)
        DrawCursorInViews(project, snapped, old);
    Shell().RedrawMarkers(project);
    // The frame is taken at the unsnapped position, so the picture follows the slider even between
    // two snapping points.
    if (!Audio().IsPlaying())
        Video().RenderVideoFrame(project, position);
}

void SeekStartMarker(ProjektInfo* project, int32_t position, bool scrollOnly)
{
    PlayListEntry* start = FindCursorEntry(project, "S");
    if (!start)
        return;
    if (scrollOnly) {
        CentreActiveView(project, start->start);
        return;
    }
    SnapSetup setup = SnapSetupOf(*project);
    // Declared outside the block below because the setup keeps a pointer to it until the snapping
    // call. Without a track no view is set.
    ViewSpan span;
    if (const SampleInfo* track = FirstTrack(project)) {
        span.x = track->views[0][kViewLeft];
        span.width = track->views[0][kViewWidth];
        span.firstSample = track->views[0][kViewFirstSample];
        span.rightSample = track->views[0][kViewRightSample];
        setup.view = &span;
    }
    const int32_t snapped = SnapToViewGrid(setup, position, kRoundNearest, kSnapFrameGridOnly);
    const int32_t old = start->start;
    PlaceStartMarker(project, start, snapped);
    BlockRange range = project->markedRange;
    range.start = snapped;
    // Set here as well because SyncRangeFromMarkers leaves the range alone when "E" is missing or
    // a key-held preview runs.
    SetRange(project, range);
    SyncRangeFromMarkers(project);
    DrawCursorInViews(project, snapped, old);
    Shell().RedrawMarkers(project);
    if (!Audio().IsPlaying())
        Video().RenderVideoFrame(project, position);
}

void SyncRangeFromMarkers(ProjektInfo* project)
{
    PlayListEntry* start = FindCursorEntry(project, "S");
    PlayListEntry* end = FindCursorEntry(project, "E");
    if (!start || !end)
        return;
    // With "S" at 500, "E" at 300 and a length of 1000, "E" moves to 1000 and the range becomes
    // 500 to 1000. This happens before the preview test, so the markers are put in order even
    // while the range is left alone.
    if (end->start < start->start)
        SetCursorEntryPos(project, end, project->length);
    if (Audio().KeyPreviewRunning())
        return;
    BlockRange range = project->markedRange;
    range.start = start->start;
    range.end = end->start;
    SetRange(project, range);
}

void SetRangeMarkers(ProjektInfo* project, int32_t start, int32_t end)
{
    if (!project)
        return;
    // Moves the marker without clearing its automatic flag, unlike the user commands that go
    // through PlaceStartMarker.
    if (PlayListEntry* marker = FindCursorEntry(project, "S"))
        SetCursorEntryPos(project, marker, start);
    if (PlayListEntry* marker = FindCursorEntry(project, "E"))
        SetCursorEntryPos(project, marker, end);
    BlockRange range = project->markedRange;
    range.start = start;
    range.end = end;
    SetRange(project, range);
    Shell().RedrawMarkers(project);
}

void FollowRange(const ProjektInfo* project, PlayListEntry* object)
{
    if (!project || !object)
        return;
    const BlockRange& range = project->markedRange;
    // Both differences must be taken before the source bounds are overwritten. With source 100 to
    // 200, timeline 1000 to 1100 and range 150 to 180, they are +50 and -20, and the timeline
    // becomes 1050 to 1080.
    const int64_t startShift = int64_t(range.start) - object->sourceStart;
    const int64_t endShift = int64_t(range.end) - object->sourceEnd;
    object->sourceStart = range.start;
    object->sourceEnd = range.end;
    object->start = Saturate(object->start + startShift);
    object->end = Saturate(object->end + endShift);
}

void PlaceCursorEntry(ProjektInfo* project, PlayListEntry* marker, int32_t position, int32_t marginPercent,
    bool keepRange, PlayListEntry* object, bool extend)
{
    if (!project || !marker)
        return;
    const int32_t old = marker->start;
    if (position > project->length) {
        if (extend)
            project->length = position;
        else
            position = project->length;
    }
    SetCursorEntryPos(project, marker, position);

    if (!IsRangeMarker(marker)) {
        const int32_t ms = TruncToLong(ProjektSamplesToMs(project, position));
        // Moves within one millisecond take no undo copy: at 44100 Hz, samples 44100 and 44120
        // both give 1000 ms.
        if (ms != marker->markerMs[0]) {
            marker->markerMs[0] = marker->markerMs[1] = ms;
            ++project->changeCounter;
            CreateUndoProjekt(project);
        }
        if (!keepRange) {
            BlockRange range = project->markedRange;
            range.start = range.end = position;
            SetRange(project, range);
        }
        PlayListEntry* start = FindCursorEntry(project, "S");
        // The start marker goes to the current marker, which need not be the one just moved. When
        // "E" exists too, the synchronisation then replaces the collapsed range by the span
        // between "S" and "E", unless a key-held preview runs.
        if (start && project->currentMarker) {
            PlaceStartMarker(project, start, project->currentMarker->start);
            SyncRangeFromMarkers(project);
        }
        if (!keepRange)
            Audio().RequestPlaybackResync(project);
        if (start && !Audio().IsPlaying())
            Video().RenderVideoFrame(project, start->start);
        Shell().RedrawMarkers(project);
    } else {
        marker->flags &= ~kEntryAutoMarker;
        SyncRangeFromMarkers(project);
        // Read again because an end marker dragged before the start marker has just been sent to
        // the project length.
        position = marker->start;
        if (!keepRange)
            Audio().RequestPlaybackResync(project);
        if (object)
            FollowRange(project, object);
    }

    const bool changed = position != old;
    // A scrolled view skips the separate marker redraw and the position line.
    if (!AutoScroll(project, position, old, marginPercent)) {
        Shell().RedrawMarkers(project);
        if (changed && std::strcmp(marker->name, "S") == 0) {
            // SyncRangeFromMarkers left the range alone during the preview, so it is set here: a
            // start at 1000 with a preview length of 500 gives 1000 to 1500.
            if (Audio().KeyPreviewRunning()) {
                BlockRange range = project->markedRange;
                range.start = position;
                range.end = Saturate(int64_t(position) + Audio().KeyPreviewLength());
                SetRange(project, range);
            } else {
                DrawCursorInViews(project, position, old);
            }
        }
    }
    // A key-held preview renders the frame even while audio plays; ordinary playback does not.
    if (changed && (Audio().KeyPreviewRunning() || !Audio().IsPlaying()))
        Video().RenderVideoFrame(project, position);
}

int32_t MoveCursorEntry(ProjektInfo* project, const char* name, int32_t position, int32_t marginPercent,
    bool keepRange, bool extend)
{
    // The lookup accepts a null project and then gives null, so it may come before the test.
    PlayListEntry* marker = FindCursorEntry(project, name);
    if (!project || !marker || !project->view)
        return 0;
    PlaceCursorEntry(project, marker, position, marginPercent, keepRange, nullptr, extend);
    return 1;
}

} // namespace vistrel
