/*
 * Scrolls and zooms the arranger's views by computing a new first and last sample for one view
 * record and spreading it to the tracks. Most commands start from the current view's record of the
 * first visible track; SetRange writes the span, ApplyToTracks carries it through the first
 * track's record to the others, and Redraw follows. A span past the project's end is moved back,
 * cut, or met by lengthening the project with SetProjektLength, which these commands do not do for
 * wave projects. In the storyboard, scrolling is left to ScrollViewToPosition and
 * ScrollViewByPercent.
 */
#include "shell/arranger/TimelineScroll.h"

#include "editing/Markers.h"
#include "editing/RangesTrackViews.h"
#include "editing/TimeFormats.h"
#include "engine/core/Lists.h"
#include "engine/core/Messages.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "platform/ui/Requesters.h"
#include "shell/arranger/OverviewScroll.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/Redraw.h"
#include "shell/arranger/ViewRegions.h"
#include "shell/arranger/ArrangerView.h"

#include <algorithm>
#include <cstdlib>

namespace vistrel {

namespace {

    void Redraw(ProjektInfo* project, int32_t mode)
    {
        // Modes 1 and 2 have the same effect here; what counts is whether the mode is 0.
        RedrawChangedViews(project, true, mode != 0);
    }

    // The first track's record of the current view takes the range of
    // `view` (a record of another track), and every track gets it.
    // The view index of the record `view` of one of the project's tracks;
    // the current view for any other record.
    int32_t ViewIndexOf(const ProjektInfo* project, const int32_t* view)
    {
        // Records are matched by address, not content, so a copy of a record counts as foreign and
        // gives the current view.
        if (view)
            for (const ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
                for (int32_t v = 0; v < kTrackViewCount; ++v)
                    if (AsTrack(t)->views[v] == view)
                        return v;
        return CurrentViewIndex(project);
    }

    void ApplyToTracks(ProjektInfo* project, const int32_t* view)
    {
        const int32_t current = ViewIndexOf(project, view);
        int32_t* first = FirstTrack(project)->views[current];
        // The copy depends on the words from kViewTopValue to kViewRightSample lying together in
        // the record; the first track keeps its others. Null means that the first track's record
        // is already right and just needs spreading. The project must have a track.
        if (view && view != first)
            for (int w = kViewTopValue; w <= kViewRightSample; ++w)
                first[w] = view[w];
        CopyViewLayoutToTracks(project, current);
    }

    // The current view's record of the first visible track (a negative
    // current view counts as view 0).
    int32_t* CurrentRecord(ProjektInfo* project)
    {
        // Null when the first visible index names no track, so callers test the result before use.
        const int32_t current = CurrentViewIndex(project);
        SampleInfo* track = TrackAt(project, project->firstVisibleTrack[current]);
        return track ? track->views[current] : nullptr;
    }

    void SetRange(int32_t* view, int64_t first, int64_t last)
    {
        view[kViewFirstSample] = int32_t(first);
        view[kViewRightSample] = int32_t(last);
    }

    int64_t CentreOf(const int32_t* view)
    {
        return view[kViewFirstSample] + (int64_t(view[kViewRightSample]) - view[kViewFirstSample]) / 2;
    }

    int32_t ToPosition(int64_t position) { return int32_t(std::clamp<int64_t>(position, INT32_MIN, INT32_MAX)); }

    // The last edge of `entry` before `c`: its end, the end of its fade-in
    // or its start; -1 when none lies before c.
    int64_t EdgeBefore(const PlayListEntry& entry, int64_t c)
    {
        // Tried from the latest edge to the earliest. For start 100, fade-in 20 and end 500, c =
        // 300 gives 120, c = 110 gives 100 and c = 100 gives -1. The comparison is strict, so a
        // view already centred on an edge moves on to the next. An edge at 0 is valid, hence -1
        // for none.
        if (entry.end < c)
            return entry.end;
        if (int64_t(entry.start) + entry.fadeIn < c)
            return int64_t(entry.start) + entry.fadeIn;
        if (entry.start < c)
            return entry.start;
        return -1;
    }

    // The first edge of `entry` after `c`, or -1.
    int64_t EdgeAfter(const PlayListEntry& entry, int64_t c)
    {
        // The mirror order, earliest first: with the same entry c = 50 gives 100, c = 110 gives
        // 120 and c = 300 gives 500.
        if (entry.start > c)
            return entry.start;
        if (int64_t(entry.start) + entry.fadeIn > c)
            return int64_t(entry.start) + entry.fadeIn;
        if (entry.end > c)
            return entry.end;
        return -1;
    }

    // The smallest distance from `c` to an object edge before (or after) it
    // over all tracks, taking on each track the first object met from the
    // end (or the start) that has such an edge; 0 without one.
    int64_t DistanceToObjectEdge(const ProjektInfo* project, int64_t c, bool before)
    {
        int64_t best = 0;
        for (const ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t)) {
            const ListHeader* list = &AsTrack(t)->playList;
            int64_t distance = 0;
            if (before) {
                const SampleInfo* track = AsTrack(t);
                for (const ListNode* n = NodeAtIndex(list, track->entryCount, track->entryCount - 1); n;
                     n = PrevNode(n))
                    if (const int64_t edge = EdgeBefore(*AsEntry(n), c); edge >= 0) {
                        distance = c - edge;
                        break;
                    }
            } else {
                for (const ListNode* n = FirstNode(list); n; n = NextNode(n))
                    if (const int64_t edge = EdgeAfter(*AsEntry(n), c); edge >= 0) {
                        distance = edge - c;
                        break;
                    }
            }
            // 0 means no edge both for a track and for `best`, so it must not win as the smallest.
            // Distances of 400, 0 and 150 give 150.
            if (distance > 0 && distance < project->length && (best == 0 || distance < best))
                best = distance;
        }
        return best;
    }

} // namespace

int32_t CurrentViewIndex(const ProjektInfo* project)
{
    if (!project || project->currentView < 0)
        return 0;
    // The count is forced into the range of the record array first, so the result is a valid index
    // even if the stored values are not: view 5 of 3 gives 0.
    const int32_t views = std::clamp(project->viewCount, 1, kTrackViewCount);
    return project->currentView < views ? project->currentView : 0;
}

bool SetProjektLength(ProjektInfo* project, int64_t length)
{
    if (!project)
        return false;
    // Refused before anything is changed, so after false the project still has its old length.
    // Negative lengths become 0 below.
    if (length > kMaxProjektLength) {
        MessageBoxId(kMaximumZoomMessage, ui::MB_OK);
        return false;
    }
    project->length = int32_t(std::max<int64_t>(0, length));
    if (SampleInfo* first = FirstTrack(project)) {
        const int32_t views = std::clamp(project->viewCount, 1, kTrackViewCount);
        for (int32_t v = 0; v < views; ++v)
            RedrawOverviewBar(project, first, v, DrawStateOf(project).overviewBar[v], false);
        // Spreads the first track's record as it stands. A caller with a new range must therefore
        // put it there first.
        CopyViewLayoutToTracks(project, CurrentViewIndex(project));
    }
    CreateUndoProjekt(project);
    UpdateDocumentTitle(project);
    return true;
}

// `placement` says where `position` goes: 0 left edge, 1 centre, 2 right edge; other values keep
// the present start. For a view of 2000 to 6000 and position 10000 the new start is 10000, 8000 or
// 6000. The width is kept.
void ScrollViewToPos(ProjektInfo* project, int32_t* view, int32_t position, int32_t placement, int32_t growth,
    int32_t redrawMode)
{
    if (!project || !view || !FirstTrack(project))
        return;
    if (IsStoryboardDisplay(project)) {
        // The slot row scrolls by pixels; the first track's record has moved.
        ScrollViewToPosition(project, CurrentViewIndex(project), position, placement);
        // Null keeps ApplyToTracks from writing the caller's old range over the moved record.
        view = nullptr;
    } else {
        const int64_t w = int64_t(view[kViewRightSample]) - view[kViewFirstSample];
        int64_t first = view[kViewFirstSample];
        if (placement == 0)
            first = position;
        else if (placement == 1)
            first = position - w / 2;
        else if (placement == 2)
            first = position - w;
        first = std::max<int64_t>(first, 0);
        int64_t last = first + w;
        if (last > project->length) {
            if (project->kind != kProjektWave && growth != 0) {
                // Tested before the range is written, so a refusal leaves view and length as they
                // were.
                if (w + position > kMaxProjektLength) {
                    MessageBoxId(kMaximumZoomMessage, ui::MB_OK);
                    return;
                }
                SetRange(view, first, last);
                // Must come before SetProjektLength, which spreads the first track's record and
                // would otherwise hand out the old range.
                ApplyToTracks(project, view);
                SetProjektLength(project, last);
            } else {
                // Moves the view back with its width kept: length 10000, width 4000 and start 9000
                // give 6000 to 10000. A view wider than the project starts at 0 and is cut at the
                // end.
                last = project->length;
                first = std::max<int64_t>(0, last - w);
                SetRange(view, first, last);
            }
        } else {
            SetRange(view, first, last);
        }
    }
    ApplyToTracks(project, view);
    if (!(growth & kScrollNoRedraw))
        Redraw(project, redrawMode);
}

void ScrollCurrentViewByPercent(ProjektInfo* project, int32_t percent, int32_t growth, int32_t redrawMode)
{
    if (!project || !FirstTrack(project))
        return;
    int32_t* view = CurrentRecord(project);
    if (!view)
        return;
    if (IsStoryboardDisplay(project)) {
        ScrollViewByPercent(project, CurrentViewIndex(project), percent);
        ApplyToTracks(project, nullptr);
        Redraw(project, redrawMode);
        return;
    }
    const int64_t w = int64_t(view[kViewRightSample]) - view[kViewFirstSample];
    // The step is a share of the visible width: for 2000 to 6000, 50 percent starts the view at
    // 4000 and -50 at 0. The 64-bit result is clamped because the position parameter has 32 bits.
    const int64_t to = view[kViewFirstSample] + percent * w / 100;
    ScrollViewToPos(project, view, int32_t(std::clamp<int64_t>(to, INT32_MIN, INT32_MAX)), 0, growth, redrawMode);
}

void ScrollPageLeft(ProjektInfo* project, int32_t redrawMode)
{
    ScrollCurrentViewByPercent(project, -100, 0, redrawMode);
}

void ScrollPageRight(ProjektInfo* project, int32_t redrawMode)
{
    // Paging right may lengthen the project, so it can go on past the present end; paging left
    // passes no growth.
    ScrollCurrentViewByPercent(project, 100, kScrollGrow, redrawMode);
}

void ZoomInView(ProjektInfo* project, bool redraw)
{
    if (!project || !FirstTrack(project))
        return;
    int32_t* view = CurrentRecord(project);
    if (!view)
        return;
    const int64_t b = view[kViewFirstSample];
    const int64_t c = view[kViewRightSample];
    const int64_t w = c - b;
    // Stops at very few samples, or once a sample is more than 3 pixels wide: a view of 900 pixels
    // is not zoomed below 300 samples.
    if (w <= 7 || 3 * w < view[kViewWidth])
        return;
    // A quarter to each side of the new centre halves the width; `h` is that new width.
    const int64_t q = w / 4;
    const int64_t h = w / 2;
    const int64_t e = project->markedRange.start;
    const int64_t f = project->markedRange.end;
    int64_t first = 0, last = 0;
    // An empty mark is the cursor. In a view of 0 to 8000, a cursor at 5000 gives 3000 to 7000;
    // one outside the view is ignored, and the middle gives 2000 to 6000.
    if (e == f) {
        if (b < e && e < c) {
            first = e - q;
            last = e + q;
        } else {
            first = b + q;
            last = c - q;
        }
    } else if (b <= e && e <= c) {
        // With a real range its start is the centre if visible, otherwise its end. If neither is,
        // the new view begins at the range's start.
        first = e - q;
        last = e + q;
    } else if (e < b && b < f && f < c) {
        first = f - q;
        last = f + q;
    } else {
        first = e;
        last = e + h;
    }
    // Shifts instead of cutting, so the zoom step stays the same: -1000 to 3000 becomes 0 to 4000.
    // The project's end is treated likewise.
    if (first < 0) {
        first = 0;
        last = h;
    }
    if (last > project->length) {
        last = project->length;
        first = std::max<int64_t>(0, last - h);
    }
    SetRange(view, first, last);
    ApplyToTracks(project, view);
    if (redraw)
        Redraw(project, 2);
}

void ZoomOutView(ProjektInfo* project, bool redraw)
{
    if (!project || !FirstTrack(project))
        return;
    int32_t* view = CurrentRecord(project);
    if (!view)
        return;
    const int64_t b = view[kViewFirstSample];
    const int64_t c = view[kViewRightSample];
    // Half the width is added on the right, so this tests the new end before anything is written.
    if (double(c - b) / 2.0 + double(c) > double(kMaxProjektLength)) {
        MessageBoxId(kMaximumZoomMessage, ui::MB_OK);
        return;
    }
    const int64_t h = (c - b) / 2;
    int64_t first = b - h;
    int64_t shortfall = 0;
    // What is missing on the left is added on the right, so the width still doubles: 1000 to 5000
    // first gives a start of -1000, then 0 to 8000.
    if (first < 0) {
        shortfall = -first;
        first = 0;
    }
    int64_t last = c + h + shortfall;
    const bool grows = last > project->length && project->kind != kProjektWave;
    if (last > project->length && !grows)
        last = project->length;
    SetRange(view, first, last);
    // The new range is spread before the length changes, as SetProjektLength spreads the first
    // track's record again.
    ApplyToTracks(project, view);
    if (grows)
        SetProjektLength(project, last);
    if (redraw)
        Redraw(project, 2);
}

void ScrollHalfPageLeft(ProjektInfo* project) { ScrollCurrentViewByPercent(project, -50, 0, 1); }

void ScrollHalfPageRight(ProjektInfo* project) { ScrollCurrentViewByPercent(project, 50, kScrollGrow, 1); }

void ScrollToPrevObjectEdge(ProjektInfo* project)
{
    int32_t* view = project ? CurrentRecord(project) : nullptr;
    if (!view)
        return;
    const int64_t c = CentreOf(view);
    // Without an edge the distance is 0 and the view stays where it is. With a centre of 3000 and
    // an edge at 2400, the view is centred on 2400.
    ScrollViewToPos(project, view, ToPosition(c - DistanceToObjectEdge(project, c, true)), 1, 0, 1);
}

void ScrollToNextObjectEdge(ProjektInfo* project)
{
    int32_t* view = project ? CurrentRecord(project) : nullptr;
    if (!view)
        return;
    const int64_t c = CentreOf(view);
    ScrollViewToPos(project, view, ToPosition(c + DistanceToObjectEdge(project, c, false)), 1, 0, 1);
}

bool ShowSpan(ProjektInfo* project, int32_t* view, int64_t span, int64_t cursor, bool redraw)
{
    if (!project || !view || !FirstTrack(project) || span <= 0)
        return false;
    int64_t first = 0, last = 0;
    if (span > project->length && project->kind != kProjektWave) {
        // The view follows only a length the project took.
        if (!SetProjektLength(project, span))
            return false;
        first = 0;
        last = span;
    } else {
        const int64_t b = view[kViewFirstSample];
        const int64_t c = view[kViewRightSample];
        const int64_t half = span / 2;
        // The cursor is the centre while it is visible, otherwise the middle of the present view
        // is kept.
        const int64_t k = cursor >= b && cursor <= c ? cursor : b + (c - b) / 2;
        first = k - half;
        last = k + half;
        if (first < 0) {
            first = 0;
            last = span;
        }
        // Has to follow the test of the start, which may itself push the end too far: a wave of
        // 3000 samples and a span of 5000 end up as 0 to 3000.
        if (last > project->length) {
            // A wave project never grows: its view stops at its end.
            last = project->length;
            first = std::max<int64_t>(0, last - span);
        }
    }
    SetRange(view, first, last);
    ApplyToTracks(project, view);
    if (redraw)
        Redraw(project, 1);
    return true;
}

bool ShowSpanAtCursor(ProjektInfo* project, int32_t* view, int64_t span, bool redraw)
{
    return project && ShowSpan(project, view, span, project->markedRange.start, redraw);
}

void ShowSelection(ProjektInfo* project, bool redraw)
{
    int32_t* view = project ? CurrentRecord(project) : nullptr;
    if (!view)
        return;
    // An empty mark has no width to show, so the view is centred on it and keeps its zoom.
    if (project->markedRange.start == project->markedRange.end) {
        ScrollViewToPos(project, view, project->markedRange.start, 1, 0, 1);
        return;
    }
    SetRange(view, project->markedRange.start, project->markedRange.end);
    if (redraw) {
        ApplyToTracks(project, view);
        Redraw(project, 1);
    }
}

void ZoomToWholeProjekt(ProjektInfo* project, bool redraw)
{
    if (!project || !FirstTrack(project))
        return;
    // Written straight into the first track's record, so ApplyToTracks gets null and has nothing
    // to copy before it spreads the range.
    SetRange(FirstTrack(project)->views[CurrentViewIndex(project)], 0, project->length);
    ApplyToTracks(project, nullptr);
    if (redraw)
        Redraw(project, 1);
}

bool CanCalcCurrentViewRegion(ProjektInfo* project)
{
    const int32_t* view = project ? CurrentRecord(project) : nullptr;
    if (!view)
        return false;
    // The region is thrown away; the result is whether it could be worked out.
    ViewRegion region;
    return CalcViewRegion(region, RegionOfView(*reinterpret_cast<const TrackView*>(view)), nullptr, nullptr, project,
        1, 2, 0);
}

} // namespace vistrel
