/*
 * Converts between window pixels and the samples and values of a track view, finds the view under
 * a point, and resets, copies and redraws the view records. The mapping functions are plain
 * arithmetic on one record; the others walk the project's track list, and hit tests and drawing
 * keep to the visible tracks. Redrawing compares words 4 to 7 of a record with words 12 to 15 but
 * does not update the latter itself. SaveViewRange does that, so calling it before a changed-only
 * redraw would hide the change.
 */
#include "editing/RangesTrackViews.h"

#include "engine/core/Lists.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/ShellService.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vistrel {

namespace {


    // Truncation toward zero into the signed 32-bit range; the long double
    // products stand in for the extended precision the mapping is defined in.
    int32_t Trunc(long double x)
    {
        // NaN fails both comparisons below and would reach the cast, which is undefined for it.
        if (std::isnan(x))
            return 0;
        // The limits are tested before the cast because converting an out-of-range floating value
        // to an integer is undefined in C++.
        if (x >= 2147483647.0L)
            return INT32_MAX;
        if (x <= -2147483648.0L)
            return INT32_MIN;
        return static_cast<int32_t>(x);
    }

    long double SampleSpan(const TrackView& v)
    {
        // Widened before subtracting, since the difference of two 32-bit words can exceed 32 bits.
        return static_cast<long double>(v[kViewRightSample]) - v[kViewFirstSample];
    }

    int32_t ViewsInUse(const ProjektInfo* project)
    {
        // A count of 0 still yields one view, and a count that is too large stops at the end of
        // the views array.
        return std::clamp(project->viewCount, 1, int32_t(kTrackViewCount));
    }

    // Calls `visit(track, index)` for the tracks visible in view `view`.
    template <typename Visit> void ForVisibleTracks(ProjektInfo* project, int32_t view, Visit visit)
    {
        const int32_t first = project->firstVisibleTrack[view];
        // trackSpan serves as an exclusive end index, not a count: first 2 and end 5 visit tracks
        // 2, 3 and 4.
        const int32_t end = project->trackSpan[view];
        int32_t index = 0;
        for (ListNode* node = FirstNode(&project->tracks); node && index < end;
             node = NextNode(node), ++index)
            if (index >= first)
                visit(AsTrack(node), index);
    }

    bool Hits(const TrackView& v, int32_t px, int32_t py)
    {
        // The sums are 64-bit so that left + width cannot overflow. Both edges count: left 10 and
        // width 100 accept 10 to 110, so views sharing an edge both match and the caller's search
        // order decides.
        return int64_t(v[kViewLeft]) <= px && px <= int64_t(v[kViewLeft]) + v[kViewWidth]
            && int64_t(v[kViewTop]) <= py && py <= int64_t(v[kViewTop]) + v[kViewHeight];
    }

    void DrawLineInViews(ProjektInfo* project, int32_t position, bool erase)
    {
        for (int32_t v = 0; v < ViewsInUse(project); ++v)
            ForVisibleTracks(project, v, [&](SampleInfo* track, int32_t) {
                Shell().DrawPositionLine(project, track, v, position, erase);
            });
    }

} // namespace

int32_t SamplesToPixels(const TrackView& view, int32_t samples)
{
    const long double span = SampleSpan(view);
    // With width 800 and a span of 4000, 100 samples give 20 pixels.
    return span == 0 ? 0 : Trunc(static_cast<long double>(view[kViewWidth]) * samples / span);
}

int32_t PixelsToSamples(const TrackView& view, int32_t pixels)
{
    // Truncation makes this an inexact inverse of SamplesToPixels: with span 10 and width 3, one
    // pixel gives 3 samples, but 3 samples give 0 pixels.
    return view[kViewWidth] == 0 ? 0 : Trunc(SampleSpan(view) * pixels / view[kViewWidth]);
}

int32_t XToSample(const TrackView& view, int32_t px)
{
    if (view[kViewWidth] == 0)
        return 0;
    // The offset is truncated before the first sample is added, which rounds toward F on both
    // sides. With F = 100, span 10, width 4 and left 0, px -1 gives 100 - 2 = 98; truncating the
    // sum would give 97.
    const long double s = view[kViewFirstSample]
        + static_cast<long double>(
            Trunc(SampleSpan(view) * (static_cast<long double>(px) - view[kViewLeft]) / view[kViewWidth]));
    // Only the low side is limited; a pixel right of the view maps past R.
    return s < 0 ? 0 : Trunc(s);
}

int32_t YToValue(const TrackView& view, int32_t py)
{
    const long double top = view[kViewTopValue];
    if (view[kViewHeight] == 0)
        return view[kViewTopValue];
    // Values fall as y grows: T = 100, B = -100, top 0 and height 200 map py 50 to 50. Points
    // outside the view give values outside T to B.
    return Trunc(top
        - Trunc((top - view[kViewBottomValue]) * (static_cast<long double>(py) - view[kViewTop])
            / view[kViewHeight]));
}

// Unlike the inverse mapping, this adds 0.5 to round to the nearest pixel: with F = 0, R = 1000,
// width 100 and left 0, sample 4 lands on pixel 0 and sample 5 on pixel 1.
int32_t SampleToX(const TrackView& view, int32_t s)
{
    // The two edge tests must precede the division: when R <= F they catch every s between them.
    if (s <= view[kViewFirstSample])
        return view[kViewLeft];
    if (s > view[kViewRightSample])
        return Trunc(static_cast<long double>(view[kViewLeft]) + view[kViewWidth]);
    // Here F < s <= R, so the span is not 0.
    return Trunc((static_cast<long double>(s) - view[kViewFirstSample]) * view[kViewWidth] / SampleSpan(view)
        + view[kViewLeft] + 0.5L);
}

int32_t ValueToY(const TrackView& view, int32_t value)
{
    const int32_t top = view[kViewTopValue];
    const int32_t bottom = view[kViewBottomValue];
    if (top == bottom)
        return 0;
    if (value < bottom)
        return Trunc(static_cast<long double>(view[kViewTop]) + view[kViewHeight]);
    if (value > top)
        return view[kViewTop];
    // The offset is truncated, not rounded, before the top is added: T = 100, B = -100, height 200
    // and top 10 put value 50 at y 60.
    return Trunc(view[kViewTop]
        + static_cast<long double>(Trunc((static_cast<long double>(top) - value) * view[kViewHeight]
            / (static_cast<long double>(top) - bottom))));
}

int32_t* ViewAtPoint(ProjektInfo* project, int32_t px, int32_t py, SampleInfo** track)
{
    // Cleared before the first return, so the caller reads null after each kind of miss.
    if (track)
        *track = nullptr;
    if (!project)
        return nullptr;
    int32_t* hit = nullptr;
    // The visitor cannot stop the walk, so the !hit test makes the remaining tracks pass without
    // overwriting the first hit.
    ForVisibleTracks(project, 0, [&](SampleInfo* t, int32_t) {
        for (int32_t v = 0; v < ViewsInUse(project) && !hit; ++v) {
            if (Hits(t->views[v], px, py)) {
                hit = t->views[v];
                if (track)
                    *track = t;
            }
        }
    });
    return hit;
}

int32_t TrackAtPoint(ProjektInfo* project, int32_t px, int32_t py)
{
    if (!project)
        return -1;
    // Doubles as the "nothing hit yet" mark. The index counts from the head of the track list, so
    // a hit on the top visible track gives firstVisibleTrack, not 0.
    int32_t hit = -1;
    ForVisibleTracks(project, 0, [&](SampleInfo* t, int32_t index) {
        for (int32_t v = 0; v < ViewsInUse(project) && hit < 0; ++v)
            if (Hits(t->views[v], px, py))
                hit = index;
    });
    return hit;
}

int32_t TrackAtCursor(ProjektInfo* project)
{
    int32_t x = 0;
    int32_t y = 0;
    // The order matters: the view is checked before the cursor query, and x and y are used only
    // when that query succeeds.
    if (!project || !project->view || !Shell().ViewCursorPos(project, x, y))
        return -1;
    return TrackAtPoint(project, x, y);
}

void ResetRangeAndViews(ProjektInfo* project)
{
    if (!project)
        return;
    project->markedRange.start = 0;
    project->markedRange.end = 0;
    // Without tracks the value bounds keep their old contents; only start and end are cleared.
    if (ListNode* first = FirstNode(&project->tracks)) {
        project->markedRange.upperBound = AsTrack(first)->maxValue / 2;
        project->markedRange.lowerBound = AsTrack(first)->minValue / 2;
    }
    for (ListNode* node = FirstNode(&project->tracks); node; node = NextNode(node)) {
        SampleInfo* track = AsTrack(node);
        // Covers every view slot, not just those in use, so raising viewCount later exposes
        // records that are already reset.
        for (auto& view : track->views) {
            // Writing the previous words too makes the records look already drawn. A changed-only
            // redraw would skip them, so showing the reset takes a full one.
            view[kViewTopValue] = view[kViewPreviousTopValue] = track->maxValue;
            view[kViewBottomValue] = view[kViewPreviousBottomValue] = track->minValue;
            view[kViewFirstSample] = view[kViewPreviousFirstSample] = 0;
            view[kViewRightSample] = view[kViewPreviousRightSample] = project->length;
        }
    }
}

void SaveViewRange(TrackView& view)
{
    // Relies on both groups having the same order: w = 2 copies word 6 to word 14.
    for (int w = 0; w < 4; ++w)
        view[kViewPreviousTopValue + w] = view[kViewTopValue + w];
}

void CopyViewLayoutToTracks(ProjektInfo* project, int32_t viewIndex)
{
    if (!project || viewIndex < 0 || viewIndex >= kTrackViewCount)
        return;
    ListNode* firstNode = FirstNode(&project->tracks);
    if (!firstNode)
        return;
    const TrackView& first = AsTrack(firstNode)->views[viewIndex];
    // Starts at the second track, as the first is the source. Pixel rectangles and previous words
    // stay as they are, so RedrawChangedViews can still detect the difference.
    for (ListNode* node = NextNode(firstNode); node; node = NextNode(node))
        for (int w = kViewTopValue; w <= kViewRightSample; ++w)
            AsTrack(node)->views[viewIndex][w] = first[w];
}

void FlagActiveTrackView(ProjektInfo* project)
{
    if (!project)
        return;
    // A current view past the last slot matches no v, which clears the flag everywhere.
    const int active = project->currentView < 1 ? 0 : project->currentView;
    for (ListNode* node = FirstNode(&project->tracks); node; node = NextNode(node)) {
        SampleInfo* track = AsTrack(node);
        for (int v = 0; v < kTrackViewCount; ++v)
            track->views[v][kViewActive] = v == active ? 1 : 0;
    }
}

void RedrawChangedViews(ProjektInfo* project, bool bars, bool onlyChanged)
{
    if (!project)
        return;
    for (int32_t v = 0; v < ViewsInUse(project); ++v) {
        // Restarts for each view, because each has its own first visible track; that track alone
        // decides about the scroll bars.
        bool firstVisible = true;
        ForVisibleTracks(project, v, [&](SampleInfo* track, int32_t) {
            const TrackView& view = track->views[v];
            const bool valuesChanged = view[kViewTopValue] != view[kViewPreviousTopValue]
                || view[kViewBottomValue] != view[kViewPreviousBottomValue];
            const bool samplesChanged = view[kViewFirstSample] != view[kViewPreviousFirstSample]
                || view[kViewRightSample] != view[kViewPreviousRightSample];
            if (!onlyChanged || valuesChanged || samplesChanged)
                Shell().DrawTrackView(project, track, v, firstVisible, onlyChanged);
            if (firstVisible && bars) {
                if (valuesChanged)
                    Shell().RedrawViewScrollBar(project, track, v, true);
                if (samplesChanged)
                    Shell().RedrawViewScrollBar(project, track, v, false);
            }
            firstVisible = false;
        });
    }
    // Follows the views so that their drawing cannot cover the line, and runs even if no view had
    // changed.
    if (!Shell().PositionLineLocked())
        DrawLineInViews(project, project->markedRange.start, false);
}

void DrawCursorInViews(ProjektInfo* project, int32_t newPosition, int32_t oldPosition)
{
    if (!project || Shell().PositionLineLocked())
        return;
    // Erasing comes first; the other way round, positions sharing a pixel would lose the new line.
    DrawLineInViews(project, oldPosition, true);
    DrawLineInViews(project, newPosition, false);
}

void DrawCursorLine(ProjektInfo* project, int32_t newPosition, int32_t oldPosition)
{
    if (project && project->view)
        DrawCursorInViews(project, newPosition, oldPosition);
}

void UpdateTrackSoloState(ProjektInfo* project)
{
    if (!project)
        return;
    // memcpy reads the flag word without assuming the alignment or type of mixSettings.
    auto mixFlags = [](const SampleInfo* track) {
        int32_t word = 0;
        std::memcpy(&word, track->mixSettings, sizeof word);
        return word;
    };
    // Solos are counted in a separate pass because a soloed track late in the list also silences
    // those before it.
    int32_t soloCount = 0;
    for (ListNode* node = FirstNode(&project->tracks); node; node = NextNode(node))
        if (mixFlags(AsTrack(node)) & kMixSolo)
            ++soloCount;
    for (ListNode* node = FirstNode(&project->tracks); node; node = NextNode(node)) {
        SampleInfo* track = AsTrack(node);
        const int32_t flags = mixFlags(track);
        // Starting from the old word preserves the state bits not handled here.
        int32_t state = track->state & ~kTrackStateMuted;
        if (flags & kMixMuted)
            state |= kTrackStateMuted;
        // Three unmuted tracks with only the second soloed get 0x10, 0x4 and 0x10 in these bits.
        // Mute is independent: a muted solo track has 0x5, a muted silenced one 0x11.
        if (flags & kMixSolo)
            state = (state | kTrackStateSolo) & ~kTrackStateSilencedBySolo;
        else if (soloCount > 0)
            state = (state & ~kTrackStateSolo) | kTrackStateSilencedBySolo;
        else
            state &= ~(kTrackStateSolo | kTrackStateSilencedBySolo);
        track->state = state;
    }
}

} // namespace vistrel
