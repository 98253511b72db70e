/*
 * Moves the range a view shows when the user scrolls or drags the overview thumb, and sizes the
 * storyboard row. Storyboard moves are first worked out as a start pixel, which
 * SetViewStartClamped limits and turns into times; a timeline thumb yields times directly. Both
 * ways end in ApplyViewRange, which writes the first track's record, copies it to the other tracks
 * and sets their scroll offsets. A start left of time 0 cannot be held as a time, so it lives on
 * as a positive scroll offset.
 */
#include "shell/arranger/OverviewScroll.h"

#include "editing/RangesTrackViews.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "shell/arranger/ArrangerFlags.h"
#include "shell/arranger/ArrangerSkin.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/Rulers.h"

#include <algorithm>
#include <cmath>

namespace vistrel {

namespace {
    // Project lengths stop here.
    constexpr int64_t kMaxProjektLength = int64_t(1) << 30;

    // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3.
    int32_t Nearest(double v) { return int32_t(std::lround(v)); }

    int32_t InnerWidth(const ViewRegion& view)
    {
        return view.kind == kRegionView ? view.width - view.headerWidth : view.width;
    }

    bool ValidView(const ProjektInfo* project, int32_t viewIndex)
    {
        // The index is checked before it reaches the view array, and FirstTrack runs only for a
        // project that exists. The operations below return early on false, as FirstView and
        // ApplyViewRange use the first track unchecked.
        return project && viewIndex >= 0 && viewIndex < kTrackViewCount && FirstTrack(project);
    }

    ViewRegion FirstView(const ProjektInfo* project, int32_t viewIndex)
    {
        return TrackViewRegion(FirstTrack(project), viewIndex);
    }

    // The first track's view takes the range, every track its copy and the
    // scroll offset; the project grows to the new last time.
    void ApplyViewRange(ProjektInfo* project, int32_t viewIndex, int32_t first, int32_t last, int32_t scroll)
    {
        TrackView& record = FirstTrack(project)->views[viewIndex];
        record[kViewFirstSample] = first;
        record[kViewRightSample] = last;
        // The copy starts from the first track's record, so both times must be written before it.
        CopyViewLayoutToTracks(project, viewIndex);
        for (ListNode* node = FirstNode(&project->tracks); node; node = NextNode(node))
            TrackStateOf(AsTrack(node))->scrollOffset[viewIndex] = scroll;
        // The length only grows here. A last time above 2^30 leaves it as it was instead of
        // cutting it to the limit, though the view keeps that time.
        if (last > project->length && last <= kMaxProjektLength)
            project->length = last;
    }
} // namespace

int32_t StoryboardLeadIn()
{
    const ArrangerDrawSkin* skin = GetArrangerDrawSkin();
    return skin ? skin->transition.width() / 2 : 0;
}

int32_t GetStoryboardWidth(const ProjektInfo* project)
{
    const int32_t slot = StoryboardSlotWidth(true);
    const SampleInfo* first = project ? FirstTrack(project) : nullptr;
    if (!first)
        return slot;
    int32_t count = 0;
    for (const PlayListEntry* o = FirstObject(first); o; o = NextObject(o))
        count += IsAttached(o) ? 0 : 1;
    // Three unattached objects give four slots; a track without objects gives one, the same as no
    // track at all.
    return slot * (count + 1);
}

void StoryboardViewPixels(const ProjektInfo* project, const ViewRegion& view, int32_t& start, int32_t& end)
{
    // Only the start takes the offset off: a first time at pixel 0 with offset 20 starts at -20,
    // while the end is the last time's own pixel.
    start = StoryboardTimeToPixel(view.first, project) - view.scrollOffset;
    end = StoryboardTimeToPixel(view.last, project);
}

int32_t GetStoryboardScrollOffset(const ProjektInfo* project, const ViewRegion& view, const ViewRegion& bar)
{
    if (!IsStoryboardDisplay(project) || view.first != 0)
        return 0;
    // The view at time 0 starts the lead-in before the first slot.
    ViewRegion atZero = view;
    atZero.scrollOffset = StoryboardLeadIn();
    const win::RECT thumb = GetOverviewThumbRect(project, bar, atZero, true);
    // Each pixel the thumb lies right of the bar's left edge takes one off the lead-in. With
    // lead-in 20 and the bar at 100, a thumb at 105 gives 15, and one at 130 gives 0.
    return std::max(0, StoryboardLeadIn() + bar.left - thumb.left);
}

void FinishTrackViewLayout(ProjektInfo* project, SampleInfo* track, int32_t viewIndex)
{
    if (!project || !track || viewIndex < 0 || viewIndex >= kTrackViewCount)
        return;
    TrackDrawState* state = TrackStateOf(track);
    ViewRegion view = TrackViewRegion(track, viewIndex);
    view.scrollOffset = 0;
    state->scrollOffset[viewIndex]
        = GetStoryboardScrollOffset(project, view, DrawStateOf(project).overviewBar[viewIndex]);
    state->layoutUpdated[viewIndex][0] = true;
    state->layoutUpdated[viewIndex][1] = true;
}

void SetViewStartClamped(ProjektInfo* project, int32_t viewIndex, int32_t start)
{
    if (!ValidView(project, viewIndex))
        return;
    const ViewRegion view = FirstView(project, viewIndex);
    const int32_t width = InnerWidth(view);
    int32_t barFirst = 0, barLast = 0;
    OverviewRange(project, barFirst, barLast);
    // The end is limited first and the start second, so the start limit wins when the view is
    // wider than the row. With lead-in 20, bar end 280 and width 400, a start of 0 becomes -120
    // and then -20.
    if (start + width > barLast)
        start = barLast - width;
    start = std::max(start, -StoryboardLeadIn());
    const int32_t first = StoryboardPixelToTime(start, project);
    const int32_t last = StoryboardPixelToTime(start + width, project);
    // A start of -15 is stored as offset 15; a start of 0 or more clears the offset on every
    // track.
    ApplyViewRange(project, viewIndex, first, last, start < 0 ? -start : 0);
}

void ScrollViewByPercent(ProjektInfo* project, int32_t viewIndex, int32_t percent)
{
    if (!ValidView(project, viewIndex))
        return;
    const ViewRegion view = FirstView(project, viewIndex);
    int32_t start = 0, end = 0;
    StoryboardViewPixels(project, view, start, end);
    // The product is taken in 64 bits so that a large percentage cannot overflow. The division
    // cuts towards zero: -50 percent of 333 pixels moves by -166.
    SetViewStartClamped(project, viewIndex, start + int32_t(int64_t(percent) * InnerWidth(view) / 100));
}

void ScrollViewToPosition(ProjektInfo* project, int32_t viewIndex, int32_t position, int32_t placement)
{
    if (!ValidView(project, viewIndex))
        return;
    const int32_t width = InnerWidth(FirstView(project, viewIndex));
    const int32_t at = StoryboardTimeToPixel(std::max(0, position), project);
    // For a position at pixel 1000 and a width of 400, the start is 1000, the centre placement
    // gives 800 and the end placement 600. An unknown placement acts like the start.
    const int32_t start = placement == kPlaceAtCentre ? at - width / 2 : (placement == kPlaceAtEnd ? at - width : at);
    SetViewStartClamped(project, viewIndex, start);
}

void ThumbRectToViewRange(ProjektInfo* project, int32_t viewIndex, const win::RECT& thumb)
{
    if (!ValidView(project, viewIndex))
        return;
    const ViewRegion& bar = DrawStateOf(project).overviewBar[viewIndex];
    const int32_t thumbWidth = thumb.right - thumb.left;
    // A thumb this wide has no room to travel; leaving here also keeps the divisor of the
    // storyboard formula above zero.
    if (thumbWidth >= bar.width)
        return;
    const ViewRegion view = FirstView(project, viewIndex);
    if (!IsStoryboardDisplay(project)) {
        const int32_t first = std::max(0, ThumbRectToViewStart(project, bar, view, thumb));
        // The time span stays the same, and the end is not held to the project length, which
        // ApplyViewRange may therefore raise.
        ApplyViewRange(project, viewIndex, first, first + (view.last - view.first), 0);
        return;
    }
    int32_t barFirst = 0, barLast = 0;
    OverviewRange(project, barFirst, barLast);
    const int32_t span = InnerWidth(view);
    // The thumb's share of its free travel becomes the same share of the row's free travel. With a
    // row from -20 to 1180, a span of 300, a bar of 400 and a thumb of 100, a thumb 150 pixels in
    // gives -20 + 900 * 150 / 300 = 430.
    SetViewStartClamped(project, viewIndex,
        barFirst
            + Nearest(double(int64_t(barLast) - barFirst - span) * (thumb.left - bar.left)
                / double(bar.width - thumbWidth)));
}

void MoveOverviewThumb(ProjektInfo* project, int32_t viewIndex, int32_t dx)
{
    if (!ValidView(project, viewIndex))
        return;
    const ViewRegion& bar = DrawStateOf(project).overviewBar[viewIndex];
    win::RECT thumb = GetOverviewThumbRect(project, bar, FirstView(project, viewIndex), false);
    const int32_t width = thumb.right - thumb.left;
    // std::clamp needs an upper limit no smaller than the lower one, hence the inner max. A thumb
    // wider than the bar is pinned to the bar's left, and ThumbRectToViewRange then changes
    // nothing.
    const int32_t left = std::clamp(thumb.left + dx, bar.left, std::max(bar.left, bar.left + bar.width - width));
    thumb.left = left;
    thumb.right = left + width;
    ThumbRectToViewRange(project, viewIndex, thumb);
}

} // namespace vistrel
