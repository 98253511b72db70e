#include "shell/arranger/TimelineScroll.h"

#include "editing/RangesTrackViews.h"
#include "engine/core/Messages.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "platform/ui/Requesters.h"
#include "shell/arranger/OverviewScroll.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/Redraw.h"
#include "shell/arranger/ViewRegions.h"

#include <algorithm>

namespace vistrel {

namespace {

    void Redraw(ProjektInfo* project, int32_t mode)
    {
        RedrawChangedViews(project, true, mode != 0);
    }

    // The first track's record of the current view takes the range of
    // `view` (a record of another track), and every track gets it.
    void ApplyToTracks(ProjektInfo* project, const int32_t* view)
    {
        const int32_t current = CurrentViewIndex(project);
        int32_t* first = FirstTrack(project)->views[current];
        if (view && view != first)
            for (int w = kViewTopValue; w <= kViewRightSample; ++w)
                first[w] = view[w];
        CopyViewLayoutToTracks(project, current);
    }

    // The current view's record of the first visible track (a negative
    // current view counts as view 0).
    int32_t* CurrentRecord(ProjektInfo* project)
    {
        const int32_t current = CurrentViewIndex(project);
        SampleInfo* track = TrackAt(project, project->firstVisibleTrack[current]);
        return track ? track->views[current] : nullptr;
    }

    void SetRange(int32_t* view, int64_t first, int64_t last)
    {
        view[kViewFirstSample] = int32_t(first);
        view[kViewRightSample] = int32_t(last);
    }

} // namespace

int32_t CurrentViewIndex(const ProjektInfo* project)
{
    if (!project || project->currentView < 0)
        return 0;
    const int32_t views = std::clamp(project->viewCount, 1, kTrackViewCount);
    return project->currentView < views ? project->currentView : 0;
}

bool SetProjektLength(ProjektInfo* project, int64_t length)
{
    if (!project)
        return false;
    if (length > kMaxProjektLength) {
        MessageBoxId(kMaximumZoomMessage, ui::MB_OK);
        return false;
    }
    project->length = int32_t(std::max<int64_t>(0, length));
    if (SampleInfo* first = FirstTrack(project)) {
        const int32_t views = std::clamp(project->viewCount, 1, kTrackViewCount);
        for (int32_t v = 0; v < views; ++v)
            RedrawOverviewBar(project, first, v, DrawStateOf(project).overviewBar[v], false);
        CopyViewLayoutToTracks(project, CurrentViewIndex(project));
    }
    CreateUndoProjekt(project);
    UpdateDocumentTitle(project);
    return true;
}

void ScrollViewToPos(ProjektInfo* project, int32_t* view, int32_t position, int32_t placement, int32_t growth,
    int32_t redrawMode)
{
    if (!project || !view || !FirstTrack(project))
        return;
    if (IsStoryboardDisplay(project)) {
        // The slot row scrolls by pixels; the first track's record has moved.
        ScrollViewToPosition(project, CurrentViewIndex(project), position, placement);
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
                if (w + position > kMaxProjektLength) {
                    MessageBoxId(kMaximumZoomMessage, ui::MB_OK);
                    return;
                }
                SetRange(view, first, last);
                ApplyToTracks(project, view);
                SetProjektLength(project, last);
            } else {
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
    const int64_t to = view[kViewFirstSample] + percent * w / 100;
    ScrollViewToPos(project, view, int32_t(std::clamp<int64_t>(to, INT32_MIN, INT32_MAX)), 0, growth, redrawMode);
}

void ScrollPageLeft(ProjektInfo* project, int32_t redrawMode)
{
    ScrollCurrentViewByPercent(project, -100, 0, redrawMode);
}

void ScrollPageRight(ProjektInfo* project, int32_t redrawMode)
{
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
    if (w <= 7 || 3 * w < view[kViewWidth])
        return;
    const int64_t q = w / 4;
    const int64_t h = w / 2;
    const int64_t e = project->markedRange.start;
    const int64_t f = project->markedRange.end;
    int64_t first = 0, last = 0;
    if (e == f) {
        if (b < e && e < c) {
            first = e - q;
            last = e + q;
        } else {
            first = b + q;
            last = c - q;
        }
    } else if (b <= e && e <= c) {
        first = e - q;
        last = e + q;
    } else if (e < b && b < f && f < c) {
        first = f - q;
        last = f + q;
    } else {
        first = e;
        last = e + h;
    }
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
    if (double(c - b) / 2.0 + double(c) > double(kMaxProjektLength)) {
        MessageBoxId(kMaximumZoomMessage, ui::MB_OK);
        return;
    }
    const int64_t h = (c - b) / 2;
    int64_t first = b - h;
    int64_t shortfall = 0;
    if (first < 0) {
        shortfall = -first;
        first = 0;
    }
    int64_t last = c + h + shortfall;
    const bool grows = last > project->length && project->kind != kProjektWave;
    if (last > project->length && !grows)
        last = project->length;
    SetRange(view, first, last);
    ApplyToTracks(project, view);
    if (grows)
        SetProjektLength(project, last);
    if (redraw)
        Redraw(project, 2);
}

} // namespace vistrel
