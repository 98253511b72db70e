/*
 * Turns an object's curves into pixels and mouse presses back into points. Positions go from
 * source samples to the timeline to x, and levels go to y within a lane smaller than the view.
 * DrawRubberCurves leaves a handle rectangle in each visible point; HitRubberPoint and
 * DrawRubberPointSelection depend on those rectangles, so a drawing must come first, while
 * EditRubberPointAt and HitRubberLine compute pixels afresh. Selection marks are drawn by
 * inversion, and a state bit in the point remembers whether one is showing, because a second
 * inversion would erase it.
 */
#include "editing/RubberCurveView.h"

#include "editing/EffectParameters.h"
#include "editing/RubberCurveEditing.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/RubberCurves.h"
#include "engine/projects/RubberListEntry.h"
#include "engine/projects/Undo.h"
#include "engine/services/ShellService.h"
#include "platform/gdi/DeviceContext.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vistrel {

namespace {

    /// How far a click may lie from a point's pixel and still grab it: from
    /// 4 pixels left (above) to 3 pixels right (below).
    constexpr int32_t kGrabBefore = -4;
    constexpr int32_t kGrabAfter = 3;
    /// The handle grows by this much on every side for the point hit test;
    /// the line hit test allows this distance, exclusive.
    constexpr int32_t kHitMargin = 4;

    // The cast adds no offset, so the list node must stay the first member of RubberListEntry.
    // Null stays null, which ends the loops over points.
    RubberListEntry* ViewAsPoint(ListNode* node) { return reinterpret_cast<RubberListEntry*>(node); }

    RubberListEntry* ViewFirstPoint(const RubberCurve* curve)
    {
        // A null curve reads as an empty one; HitRubberPoint relies on this and does not check its
        // curve.
        return curve ? ViewAsPoint(FirstNode(&curve->points)) : nullptr;
    }

    RubberListEntry* NextPoint(RubberListEntry* point) { return ViewAsPoint(NextNode(&point->node)); }

    bool IsSlideshow(const ProjektInfo* project) { return project && project->kind == kProjektSlideshow; }

    /// The curve lane: the view's lane moved 1 pixel down and 14 pixels lower.
    void CurveLane(const TrackView& view, TrackView& lane)
    {
        // A copy is changed because callers still need the unshifted view. A view at top 20 with
        // height 100 gives a lane at top 21 with height 86, ending at row 107.
        std::memcpy(lane, view, sizeof(TrackView));
        lane[kViewTop] += 1;
        lane[kViewHeight] -= 14;
    }

    int32_t PointTime(const PlayListEntry* object, const RubberListEntry* point)
    {
        return SourceToTimeline(object, point->position);
    }

    int32_t PointX(const TrackView& view, const PlayListEntry* object, const RubberListEntry* point)
    {
        return SampleToX(view, PointTime(object, point));
    }

    bool InsideSamples(const TrackView& view, int32_t time)
    {
        return time >= view[kViewFirstSample] && time <= view[kViewRightSample];
    }

    /// The segment from (x1, y1) to (x2, y2) holds (x, y): x between the
    /// ends and y within the margin of the line there.
    bool SegmentHolds(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x, int32_t y)
    {
        if (x < x1 || x > x2)
            return false;
        // Keeps the division below from dividing by zero when both ends fall on one pixel column.
        if (x1 == x2)
            return true;
        // The product is taken in 64 bits and before the division, so the slope is not lost. From
        // (0, 10) to (100, 60), x = 50 gives row 35, and rows 32 to 38 count as a hit.
        int64_t const lineY = y1 + int64_t(x - x1) * (y2 - y1) / (x2 - x1);
        return std::llabs(y - lineY) < kHitMargin;
    }

    /// Inverts the one-pixel outline of `r` (exclusive right and bottom).
    void InvertOutline(gdi::DeviceContext& dc, const win::RECT& r)
    {
        int32_t const w = r.right - r.left;
        int32_t const h = r.bottom - r.top;
        if (w <= 0 || h <= 0)
            return;
        // DSTINVERT uses no source pixels, so the device context passed as source and its 0, 0
        // origin have no effect.
        dc.BitBlt(r.left, r.top, w, 1, dc, 0, 0, gdi::DSTINVERT);
        if (h > 1)
            dc.BitBlt(r.left, r.bottom - 1, w, 1, dc, 0, 0, gdi::DSTINVERT);
        // The sides leave out the top and bottom rows, since a corner inverted twice would look
        // untouched. A 7 by 7 outline inverts 7 + 7 + 5 + 5 = 24 pixels, each once; the width and
        // height tests do the same for outlines one pixel thin.
        if (h > 2) {
            dc.BitBlt(r.left, r.top + 1, 1, h - 2, dc, 0, 0, gdi::DSTINVERT);
            if (w > 1)
                dc.BitBlt(r.right - 1, r.top + 1, 1, h - 2, dc, 0, 0, gdi::DSTINVERT);
        }
    }

    /// The outline of `r` in the selected pen (exclusive right and bottom).
    void FrameOutline(gdi::DeviceContext& dc, const win::RECT& r)
    {
        if (r.right <= r.left || r.bottom <= r.top)
            return;
        dc.MoveTo(r.left, r.top);
        dc.LineTo(r.right - 1, r.top);
        dc.LineTo(r.right - 1, r.bottom - 1);
        dc.LineTo(r.left, r.bottom - 1);
        dc.LineTo(r.left, r.top);
    }

    /// The handle rectangle stored in the point, in the view's pixels.
    win::RECT HandleInView(const RubberListEntry& point, const TrackView& view)
    {
        // Undoes the subtraction made when DrawRubberCurves stored the rectangle, so the mark
        // covers the drawn handle only if the view has the same left and top as then.
        return { point.handleLeft + view[kViewLeft], point.handleTop + view[kViewTop],
            point.handleRight + view[kViewLeft], point.handleBottom + view[kViewTop] };
    }

} // namespace

int32_t CurveYToValue(const TrackView& view, int32_t y)
{
    TrackView lane;
    CurveLane(view, lane);
    // The bottom value may be the greater one, and std::clamp needs its bounds in order.
    int32_t const low = std::min(view[kViewBottomValue], view[kViewTopValue]);
    int32_t const high = std::max(view[kViewBottomValue], view[kViewTopValue]);
    return std::clamp(YToValue(lane, y), low, high);
}

int32_t CurveValueToY(const TrackView& view, int32_t value)
{
    TrackView lane;
    CurveLane(view, lane);
    int32_t const top = lane[kViewTop];
    int32_t const bottom = lane[kViewTop] + lane[kViewHeight];
    // A view lower than 14 pixels gives a lane of negative height: height 10 makes it -4, which
    // puts bottom above top. Ordering the two keeps the bounds valid for std::clamp.
    return std::clamp(ValueToY(lane, value), std::min(top, bottom), std::max(top, bottom));
}

void EditRubberPointAt(ProjektInfo* project, const TrackView& view, PlayListEntry* object, int32_t x, int32_t y,
    int32_t key)
{
    if (!IsSlideshow(project) || !object)
        return;
    int32_t const value = CurveYToValue(view, y);
    int32_t const position = TimelineToSource(object, XToSample(view, x));
    RubberCurve* curve = FindRubberCurve(object, key, true);
    if (!curve)
        return;
    for (RubberListEntry* p = ViewFirstPoint(curve); p; p = NextPoint(p)) {
        int32_t const dx = x - PointX(view, object, p);
        int32_t const dy = y - CurveValueToY(view, p->value);
        if (dx >= kGrabBefore && dx <= kGrabAfter && dy >= kGrabBefore && dy <= kGrabAfter) {
            // The loop must end here: p goes back to the pool, so its link to the next point can
            // no longer be followed. When several points are in reach, just the first in list
            // order is deleted.
            DeleteRubberPoint(p, curve);
            Shell().RedrawProjekt(project);
            CreateUndoProjekt(project);
            return;
        }
    }
    AddRubberPoint(object, key, position, value);
}

RubberListEntry* HitRubberPoint(
    gdi::DeviceContext* dc, ProjektInfo* project, PlayListEntry* object, const TrackView& view, int32_t x, int32_t y)
{
    if (!IsSlideshow(project) || !object || object->activeCurve == -1)
        return nullptr;
    // A hit test must not change the object, so a missing curve is not created.
    RubberCurve* curve = FindRubberCurve(object, object->activeCurve, false);
    // The handles are drawn into the object's own picture, whose left edge
    // is the object's start in the view.
    int32_t const px = x - SampleToX(view, object->start);
    int32_t const py = y - view[kViewTop];
    for (RubberListEntry* p = ViewFirstPoint(curve); p; p = NextPoint(p)) {
        // Right and bottom are exclusive. A handle from 10 to 17 accepts px 6 to 20, 15 pixels in
        // all.
        if (px >= p->handleLeft - kHitMargin && px < p->handleRight + kHitMargin && py >= p->handleTop - kHitMargin
            && py < p->handleBottom + kHitMargin) {
            // Only the bit is set here; the call below sees that it differs from the mark bit and
            // draws the mark. Pressing a point that is already marked changes neither, so its mark
            // stays. Other selected points keep their selection.
            p->state |= kRubberPointSelected;
            UpdateRubberSelectionMarks(dc, object, view);
            return p;
        }
    }
    return nullptr;
}

bool HitRubberLine(PlayListEntry* object, const TrackView& view, int32_t x, int32_t y)
{
    if (!object || object->activeCurve == -1)
        return false;
    int32_t const key = object->activeCurve;
    RubberCurve* curve = FindRubberCurve(object, key, false);
    if (!curve)
        return false;
    int32_t x1 = SampleToX(view, object->start);
    // The line runs level from the object's start to the first point, so it begins with that
    // point's value.
    int32_t y1 = CurveValueToY(view, GetRubberStartValue(object, key));
    for (RubberListEntry* p = ViewFirstPoint(curve); p; p = NextPoint(p)) {
        int32_t const x2 = PointX(view, object, p);
        int32_t const y2 = CurveValueToY(view, p->value);
        if (InsideSamples(view, PointTime(object, p)) && SegmentHolds(x1, y1, x2, y2, x, y))
            return true;
        // Moves on even when the segment was left out, so that the next one starts at the right
        // point.
        x1 = x2;
        y1 = y2;
    }
    // Level run from the last point to the object's end. Without points this is the whole line, at
    // the curve's default value.
    return SegmentHolds(x1, y1, SampleToX(view, object->end), CurveValueToY(view, GetRubberEndValue(object, key)), x, y);
}

void DrawCurveSegment(gdi::DeviceContext& dc, const TrackView& view, int32_t time1, int32_t value1, int32_t time2,
    int32_t value2)
{
    int32_t const first = view[kViewFirstSample];
    int32_t const last = view[kViewRightSample];
    if (time2 < first || time1 > last)
        return;
    // The value at a cut is taken along the whole segment.
    auto valueAt = [&](int32_t t) {
        if (time2 == time1)
            return value1;
        // Using the uncut ends keeps the slope: from (0, 0) to (1000, 10000), a view starting at
        // sample 250 begins at 2500. Levels can differ by 65535, so a 32-bit product would
        // overflow beyond about 32768 samples.
        return int32_t(value1 + (int64_t(value2) - value1) * (int64_t(t) - time1) / (int64_t(time2) - time1));
    };
    int32_t const t1 = std::max(time1, first);
    int32_t const t2 = std::min(time2, last);
    int32_t const x1 = SampleToX(view, t1);
    int32_t const y1 = CurveValueToY(view, valueAt(t1));
    int32_t const x2 = SampleToX(view, t2);
    int32_t const y2 = CurveValueToY(view, valueAt(t2));
    dc.MoveTo(x1, y1);
    dc.LineTo(x2, y2);
    dc.MoveTo(x1, y1 + 1);
    dc.LineTo(x2, y2 + 1);
}

void DrawRubberCurves(ProjektInfo* project, PlayListEntry* object, const TrackView& view, gdi::DeviceContext& dc)
{
    if (!IsSlideshow(project) || !object || object->activeCurve == -1 || view[kViewWidth] <= 2
        || view[kViewHeight] <= 2)
        return;
    int32_t const key = object->activeCurve;
    RubberCurve* curve = FindRubberCurve(object, key, false);
    if (!curve)
        return;
    // FrameOutline and DrawCurveSegment both draw with the selected pen, so it is chosen before
    // either runs.
    dc.SelectPen(gdi::Pen { gdi::PS_SOLID, 1, kRubberCurveColor });
    win::RECT const viewRect { view[kViewLeft], view[kViewTop], view[kViewLeft] + view[kViewWidth],
        view[kViewTop] + view[kViewHeight] };
    int32_t const half = kRubberHandleSize / 2;
    for (RubberListEntry* p = ViewFirstPoint(curve); p; p = NextPoint(p)) {
        if (!InsideSamples(view, PointTime(object, p)))
            continue;
        int32_t const cx = PointX(view, object, p);
        int32_t const cy = CurveValueToY(view, p->value);
        // Centred on the point and cut to the view: cx = 100 gives 97 to 104 exclusive, so columns
        // 97 to 103, but a view starting at 99 cuts the left to 99.
        win::RECT handle { std::max(cx - half, viewRect.left), std::max(cy - half, viewRect.top),
            std::min(cx - half + kRubberHandleSize, viewRect.right),
            std::min(cy - half + kRubberHandleSize, viewRect.bottom) };
        FrameOutline(dc, handle);
        p->handleLeft = handle.left - view[kViewLeft];
        p->handleTop = handle.top - view[kViewTop];
        p->handleRight = handle.right - view[kViewLeft];
        p->handleBottom = handle.bottom - view[kViewTop];
        if (p->state & kRubberPointSelected) {
            DrawRubberPointSelection(dc, *p, view);
            // Records the inversion just made; otherwise the next UpdateRubberSelectionMarks would
            // invert again and remove the mark.
            p->state |= kRubberPointMarkDrawn;
        }
    }
    int32_t time = object->start;
    int32_t value = GetRubberStartValue(object, key);
    // Points outside the view are not skipped here, because a line between two of them may still
    // cross it; DrawCurveSegment does the cutting.
    for (RubberListEntry* p = ViewFirstPoint(curve); p; p = NextPoint(p)) {
        int32_t const t = PointTime(object, p);
        DrawCurveSegment(dc, view, time, value, t, p->value);
        time = t;
        value = p->value;
    }
    DrawCurveSegment(dc, view, time, value, object->end, GetRubberEndValue(object, key));
}

void UpdateRubberSelectionMarks(gdi::DeviceContext* dc, PlayListEntry* object, const TrackView& view)
{
    if (!object)
        return;
    for (ListNode* c = FirstNode(&object->curves); c; c = NextNode(c)) {
        for (RubberListEntry* p = ViewFirstPoint(reinterpret_cast<RubberCurve*>(c)); p; p = NextPoint(p)) {
            bool const selected = p->state & kRubberPointSelected;
            bool const marked = p->state & kRubberPointMarkDrawn;
            if (selected != marked) {
                // The bit follows the selection even when nothing can be drawn, without a device
                // context or with the point out of view. A later DrawRubberCurves then draws the
                // mark from the selected bit.
                p->state ^= kRubberPointMarkDrawn;
                int32_t const t = PointTime(object, p);
                if (dc && t > view[kViewFirstSample] && t < view[kViewRightSample])
                    DrawRubberPointSelection(*dc, *p, view);
            }
            bool const requested = p->state & kRubberPointSecondMarkRequested;
            bool const shown = p->state & kRubberPointSecondMarkShown;
            if (requested != shown)
                p->state ^= kRubberPointSecondMarkShown;
        }
    }
}

void DrawRubberPointSelection(gdi::DeviceContext& dc, const RubberListEntry& point, const TrackView& view)
{
    // A handle that was cut down to no width or height is left alone by InvertOutline.
    InvertOutline(dc, HandleInView(point, view));
}

} // namespace vistrel
