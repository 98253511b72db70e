/*
 * Turns presses, drags and releases of the mouse on the overview bars and ruler buttons into
 * scrolling, zooming and a change of the active view. Hit tests read the bar and button rectangles
 * held in the project's draw state. A press is offered to the buttons first and then to the bars;
 * a bar press fills the caller's ViewBoxState, drag steps read it and advance its last x, and the
 * release clears it. An edge drag writes the first track's view record, so the layout has to be
 * copied to the tracks before the redraw.
 */
#include "shell/arranger/ViewBoxInput.h"

#include "editing/RangesTrackViews.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "shell/arranger/OverviewScroll.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/Redraw.h"
#include "shell/arranger/Rulers.h"
#include "shell/arranger/TimelineScroll.h"
#include "shell/arranger/ViewRegions.h"

#include <algorithm>

namespace vistrel {

namespace {

    // The smallest span the thumb's edges leave a view.
    constexpr int64_t kMinimumEdgeSpan = 8;
    constexpr int kScrollZoomGroups[] = { kRulerZoomIn, kRulerZoomOut, kRulerScrollLeft, kRulerScrollRight };

    // The clamp keeps the loops inside the per-view arrays and lets view 0 be tested even when the
    // project counts no views.
    int32_t ViewsInUse(const ProjektInfo* project) { return std::clamp(project->viewCount, 1, kTrackViewCount); }

    bool InBar(const ViewRegion& bar, int32_t x, int32_t y)
    {
        // The size test is needed because both edges are included: a bar of width and height 0 at
        // (0, 0) would otherwise still be hit by the point (0, 0).
        return bar.width > 0 && bar.height > 0 && x >= bar.left && x <= bar.left + bar.width && y >= bar.top
            && y <= bar.top + bar.height;
    }

    bool InButton(const RulerButton& button, int32_t x, int32_t y)
    {
        return button.height > 0 && button.width > 0 && IsPointInRulerButton(button, x, y);
    }

    void MakeViewActive(ProjektInfo* project, int32_t view)
    {
        project->currentView = view;
        FlagActiveTrackView(project);
    }

    // The thumb over view `view` as its bar draws it; false without one (a
    // wave project of length 0).
    bool ThumbOf(const ProjektInfo* project, int32_t view, win::RECT& thumb)
    {
        const ViewRegion& bar = DrawStateOf(project).overviewBar[view];
        const ViewRegion region = TrackViewRegion(FirstTrack(project), view);
        if (project->kind == kProjektWave)
            return CalcWaveOverviewThumb(project, bar, region, thumb);
        thumb = GetOverviewThumbRect(project, bar, region, false);
        return true;
    }

    void RunButton(ProjektInfo* project, int32_t view, int group)
    {
        switch (group) {
        case kRulerZoomIn:
            ZoomInView(project, true);
            break;
        case kRulerZoomOut:
            ZoomOutView(project, true);
            break;
        case kRulerScrollLeft:
            // The page functions take no view index, so the button's view is made the current one
            // before they run.
            MakeViewActive(project, view);
            ScrollPageLeft(project, 1);
            break;
        case kRulerScrollRight:
            MakeViewActive(project, view);
            ScrollPageRight(project, 1);
            break;
        default:
            break;
        }
    }

    // An edge of the thumb dragged to x: the view widens or narrows
    // symmetrically around its centre, while x stays on the edge's side.
    void DragThumbEdge(ProjektInfo* project, int32_t view, int32_t part, int32_t x)
    {
        const ViewRegion& bar = DrawStateOf(project).overviewBar[view];
        if (bar.width <= 0)
            return;
        int32_t barFirst = 0, barLast = 0;
        OverviewRange(project, barFirst, barLast);
        // Maps x linearly onto the bar's time range, with the product in 64 bits. A bar at left
        // 100, 200 wide, showing 0 to 10000, gives 100 + 50 -> 50 * 10000 / 200 = 2500. An x
        // beyond the bar counts as its nearer end.
        const int64_t sample
            = barFirst + (int64_t(std::clamp(x, bar.left, bar.left + bar.width)) - bar.left) * (barLast - barFirst) / bar.width;
        int32_t* record = FirstTrack(project)->views[view];
        const int64_t first = record[kViewFirstSample];
        const int64_t last = record[kViewRightSample];
        const int64_t centre = first + (last - first) / 2;
        int64_t newFirst = first, newLast = last;
        // The opposite edge is mirrored at the centre: a view of 1000 to 3000 has centre 2000, so
        // its left edge dragged to 1500 gives 1500 to 2500. An edge dragged to the centre or past
        // it leaves the view as it is.
        if (part == kBarLeftEdge && sample < centre) {
            newFirst = sample;
            newLast = 2 * centre - sample;
        } else if (part == kBarRightEdge && sample > centre) {
            newLast = sample;
            newFirst = 2 * centre - sample;
        } else {
            return;
        }
        if (newLast - newFirst < kMinimumEdgeSpan)
            return;
        // At the project's limits the symmetry gives way: 1000 to 3000 with the right edge at 4500
        // mirrors to -500, which becomes 0. Clamping can only shorten the span, hence the second
        // test, which matters in a project shorter than the minimum.
        newFirst = std::max<int64_t>(newFirst, 0);
        newLast = std::min<int64_t>(newLast, project->length);
        if (newLast - newFirst < kMinimumEdgeSpan)
            return;
        record[kViewFirstSample] = int32_t(newFirst);
        record[kViewRightSample] = int32_t(newLast);
    }

} // namespace

int32_t ViewBoxAtPoint(const ProjektInfo* project, int32_t x, int32_t y)
{
    if (!project)
        return -1;
    const ProjektDrawState& state = DrawStateOf(project);
    for (int32_t v = 0; v < ViewsInUse(project); ++v)
        if (InBar(state.overviewBar[v], x, y))
            return 3 + v;
    return -1;
}

bool ViewButtonAt(ProjektInfo* project, int32_t x, int32_t y)
{
    if (!project)
        return false;
    for (int32_t v = 0; v < ViewsInUse(project); ++v)
        for (int group : kScrollZoomGroups) {
            RulerButton& button = DrawStateOf(project).buttons[v][group];
            if (!InButton(button, x, y))
                continue;
            // The flag is tested before each toggle, so the button ends up pressed here and
            // released below whatever state it was in before or after the action.
            if (!(button.flags & kRulerButtonPressed))
                ToggleRulerButton(project, button);
            RunButton(project, v, group);
            if (button.flags & kRulerButtonPressed)
                ToggleRulerButton(project, button);
            return true;
        }
    return false;
}

bool IsOverViewButtons(const ProjektInfo* project, int32_t x, int32_t y)
{
    if (!project)
        return false;
    for (int32_t v = 0; v < ViewsInUse(project); ++v)
        for (int group : kScrollZoomGroups)
            if (InButton(DrawStateOf(project).buttons[v][group], x, y))
                return true;
    return ViewBoxAtPoint(project, x, y) > 2;
}

bool ViewBoxDoubleClick(ProjektInfo* project, int32_t x, int32_t y)
{
    const int32_t bar = project ? ViewBoxAtPoint(project, x, y) : -1;
    if (bar < 3)
        return false;
    const int32_t view = bar - 3;
    MakeViewActive(project, view);
    win::RECT thumb;
    // Without a thumb there is nothing to page or zoom against, but the click still counts as
    // taken and the view stays active.
    if (!ThumbOf(project, view, thumb))
        return true;
    if (x >= thumb.left - 2 && x <= thumb.right + 2)
        ZoomToWholeProjekt(project, true);
    else if (x < thumb.left)
        ScrollPageLeft(project, 1);
    else
        ScrollPageRight(project, 1);
    return true;
}

bool ViewBoxMouseDown(ProjektInfo* project, ViewBoxState& state, int32_t x, int32_t y)
{
    if (!project || !FirstTrack(project))
        return false;
    if (ViewButtonAt(project, x, y))
        return true;
    const int32_t index = ViewBoxAtPoint(project, x, y);
    if (index < 3)
        return false;
    // The state is filled before the thumb is looked up, so a press on a bar without a thumb still
    // leads to the redraw at release.
    state.barIndex = index;
    state.barPressed = true;
    state.lastCoordinate = x;
    const int32_t view = index - 3;
    MakeViewActive(project, view);
    state.barPart = kBarThumb;
    win::RECT thumb {};
    if (!ThumbOf(project, view, thumb))
        return true;
    // The edges are taken before any paging, so the tests below use the thumb as it stood at the
    // press.
    const int32_t b = thumb.left;
    const int32_t c = thumb.right;
    if (x < b - 1)
        ScrollPageLeft(project, 1);
    else if (x > c + 1)
        ScrollPageRight(project, 1);
    if (!IsStoryboardDisplay(project)) {
        // For a thumb from 100 to 140 the left edge is grabbed at 99 to 102 and the right edge at
        // 138 to 141. On a very narrow thumb these bands overlap and the left edge wins.
        if (x >= b - 1 && x < b + 3)
            state.barPart = kBarLeftEdge;
        else if (x > c - 3 && x <= c + 1)
            state.barPart = kBarRightEdge;
    }
    if (x >= b - 2 && x <= c + 2)
        state.barDrag = true;
    return true;
}

void ViewBoxDrag(ProjektInfo* project, ViewBoxState& state, int32_t x, int32_t)
{
    if (!project || !state.barDrag || state.barIndex < 3 || !FirstTrack(project) || x == state.lastCoordinate)
        return;
    const int32_t view = state.barIndex - 3;
    // The thumb moves by the distance since the last step, while an edge is placed at the absolute
    // x. A purely vertical move has already returned above without a redraw.
    if (state.barPart == kBarThumb)
        MoveOverviewThumb(project, view, x - state.lastCoordinate);
    else
        DragThumbEdge(project, view, state.barPart, x);
    CopyViewLayoutToTracks(project, view);
    RedrawChangedViews(project, true, true);
    state.lastCoordinate = x;
}

void ViewBoxMouseUp(ProjektInfo* project, ViewBoxState& state)
{
    if (project && state.barPressed)
        RedrawChangedViews(project, true, false);
    // Reset even without a project, so no drag outlives the button.
    state = ViewBoxState {};
}

} // namespace vistrel
