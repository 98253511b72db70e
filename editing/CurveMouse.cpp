/*
 * Turns mouse gestures into edits of an object's active curve: freehand drawing in curve mode,
 * dragging one point in other modes, and a double click that edits a point. A press chooses the
 * gesture and records it in s_curve, moves follow that record and change points, and the release
 * takes one undo step if anything moved. A move without a recorded gesture changes nothing and
 * returns false. The handlers with a result return true when they have used the event.
 */
#include "editing/CurveMouse.h"

#include "editing/EffectParameters.h"
#include "editing/ObjectDrag.h"
#include "editing/ObjectMouse.h"
#include "editing/RangesTrackViews.h"
#include "editing/RubberCurveEditing.h"
#include "editing/RubberCurveView.h"
#include "editing/StoryboardLayout.h"
#include "editing/TrackObjects.h"
#include "engine/core/Lists.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/RubberCurves.h"
#include "engine/projects/RubberListEntry.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/AudioService.h"

#include <algorithm>
#include <cstring>

namespace vistrel {

namespace {

    /// The object-event kind sent to the object editor when the curve
    /// drawing moves to another object.
    constexpr int kObjectEditorCurveObject = 14;
    /// Track state: the track has a curve key of its own selected.
    constexpr int32_t kTrackCurveKeySet = 0x4000;

    // The gesture between press and release; at most one of `drawing` and `point` is set.
    // `lastObject` outlives the release, so that a new stroke on the same object does not notify
    // the object editor again. It is compared by address here and not dereferenced.
    struct CurveMouseState {
        bool drawing = false;
        bool moved = false;
        RubberListEntry* point = nullptr; ///< the point being moved
        PlayListEntry* pointObject = nullptr;
        PlayListEntry* lastObject = nullptr; ///< the last object drawn on
        int32_t lastPosition = 0; ///< source position of the last drawn point
    };
    CurveMouseState s_curve;

    /// The track's current view with the curves' full range of levels.
    bool CurveView(ProjektInfo* project, SampleInfo* track, TrackView& out)
    {
        const int32_t* view = track ? GetTrackViewOf(project, track) : nullptr;
        if (!view)
            return false;
        // Works on a copy, so the track's own vertical zoom stays as it is while y is converted
        // over the full range of levels.
        std::memcpy(out, view, sizeof(TrackView));
        out[kViewTopValue] = 32767;
        out[kViewBottomValue] = -32768;
        return out[kViewWidth] > 0 && out[kViewHeight] > 0;
    }

    /// The object of the track under (x, y) whose span strictly holds the
    /// time at x, the last in list order first.
    PlayListEntry* ObjectAtPoint(
        ProjektInfo* project, int32_t x, int32_t y, SampleInfo*& track, TrackView& view)
    {
        // `track` is set even when no object is found, and CurveMouseDown reads it in that case.
        // With overlapping objects the later one in the list is taken. A time equal to a start or
        // end is a miss.
        track = TrackAt(project, TrackAtPoint(project, x, y));
        if (!CurveView(project, track, view))
            return nullptr;
        const int32_t time = XToSample(view, x);
        for (ListNode* n = NodeAtIndex(&track->playList, track->entryCount, track->entryCount - 1); n;
             n = PrevNode(n))
            if (AsEntry(n)->start < time && time < AsEntry(n)->end)
                return AsEntry(n);
        return nullptr;
    }

    RubberListEntry* Neighbour(RubberListEntry* point, bool next)
    {
        ListNode* n = next ? NextNode(&point->node) : PrevNode(&point->node);
        // The cast is right only while `node` is the first member of RubberListEntry; a null node
        // stays null at either end of the list.
        return reinterpret_cast<RubberListEntry*>(n);
    }

    int32_t CountPoints(PlayListEntry* object, int32_t key)
    {
        const RubberCurve* curve = FindRubberCurve(object, key, false);
        return curve ? curve->pointCount : 0;
    }

    // Called once for a finished edit, not for each point of a stroke, so one undo takes back the
    // whole gesture.
    void TakeUndoStep(ProjektInfo* project)
    {
        ++project->changeCounter;
        CreateUndoProjekt(project);
    }

} // namespace

bool ShowsRubberCurve(ProjektInfo* project, const PlayListEntry* object)
{
    // An object can have an active key without a curve stored for it, so the curve itself is
    // looked up as well. The const_cast is there because the lookup takes a non-const object.
    return project && object && project->kind == kProjektSlideshow
        && !StoryboardLayout().IsStoryboardDisplay(project) && object->activeCurve != -1
        && FindRubberCurve(const_cast<PlayListEntry*>(object), object->activeCurve, false);
}

bool CurveMouseDown(ProjektInfo* project, int32_t x, int32_t y, int32_t flags)
{
    s_curve.drawing = false;
    s_curve.moved = false;
    s_curve.point = nullptr;
    s_curve.pointObject = nullptr;
    SampleInfo* track = nullptr;
    TrackView view;
    PlayListEntry* object = ObjectAtPoint(project, x, y, track, view);
    const bool shows = ShowsRubberCurve(project, object);
    if (MouseMode() == kMouseModeCurves && shows) {
        s_curve.drawing = true;
        // The press adds no point but sets where the stroke begins, so the first move can already
        // clear the points between the press and the mouse. A click without a move changes no
        // point and takes no undo step.
        s_curve.lastPosition = TimelineToSource(object, XToSample(view, x));
        if (object != s_curve.lastObject)
            Audio().NotifyObjectEditor(project, object, kObjectEditorCurveObject);
        s_curve.lastObject = object;
        return true;
    }
    if (shows) {
        // Shift keeps the points selected so far. The object is marked changed below even when no
        // point is hit, since the selection may just have been cleared.
        if (!(flags & kMouseShift))
            ClearRubberSelection(object);
        RubberListEntry* point = HitRubberPoint(nullptr, project, object, view, x, y);
        MarkObjectChanged(object, project);
        if (point) {
            // The address is kept until the release, so the point must not be removed from the
            // list during the drag.
            s_curve.point = point;
            s_curve.pointObject = object;
            return true;
        }
    }
    // A press in curve mode on an object without a visible curve switches back to object mode,
    // unless the track has a curve key of its own. The result is still false, leaving the press to
    // the caller.
    if (MouseMode() == kMouseModeCurves && object && !shows && track
        && !(track->state & kTrackCurveKeySet))
        MouseMode() = kMouseModeObjects;
    return false;
}

bool CurveMouseMove(ProjektInfo* project, int32_t x, int32_t y)
{
    if (s_curve.drawing) {
        SampleInfo* track = nullptr;
        TrackView view;
        PlayListEntry* object = ObjectAtPoint(project, x, y, track, view);
        // Over a gap or an object without a curve the stroke pauses but stays active, and the
        // event still counts as used.
        if (!ShowsRubberCurve(project, object))
            return true;
        const int32_t key = object->activeCurve;
        const int32_t position = TimelineToSource(object, XToSample(view, x));
        // Drawn back over earlier points, the stroke replaces them.
        if (object == s_curve.lastObject)
            DeleteRubberPointsInRange(object, key, position, s_curve.lastPosition);
        // The new point goes in after the range is cleared, or it would be at risk of being
        // deleted itself. On another object nothing is cleared first, because lastPosition then
        // belongs to the source of the previous one.
        AddRubberPoint(object, key, position, CurveYToValue(view, y));
        s_curve.lastObject = object;
        s_curve.lastPosition = position;
        s_curve.moved = true;
        MarkObjectChanged(object, project);
        return true;
    }
    if (!s_curve.point)
        return false;
    PlayListEntry* object = s_curve.pointObject;
    SampleInfo* track = FindTrackOfEntryIn(project, object);
    TrackView view;
    if (!CurveView(project, track, view))
        return true;
    RubberListEntry* point = s_curve.point;
    // The point may move within the object's source range and no further than its neighbours,
    // which keeps the list in order of position. It may share a position with a neighbour.
    int32_t low = object->sourceStart;
    int32_t high = object->sourceEnd;
    if (RubberListEntry* before = Neighbour(point, false))
        low = std::max(low, before->position);
    if (RubberListEntry* after = Neighbour(point, true))
        high = std::min(high, after->position);
    // std::clamp needs a lower bound no greater than the upper one. If a neighbour lies outside
    // the source range, low can be 500 and high 400; the upper bound then becomes 500 and the
    // point is set there.
    point->position = std::clamp(TimelineToSource(object, XToSample(view, x)), low, std::max(low, high));
    // Keeps the fraction of the source range in step with the position: 300 in a range from 100 to
    // 500 gives 0.5. An empty range would divide by zero, so the old fraction stays.
    if (object->sourceEnd > object->sourceStart)
        point->relativePosition
            = double(point->position - object->sourceStart) / double(object->sourceEnd - object->sourceStart);
    point->value = CurveYToValue(view, y);
    s_curve.moved = true;
    MarkObjectChanged(object, project);
    return true;
}

void CurveMouseUp(ProjektInfo* project)
{
    // A press and release without an effective move takes no undo step. The record is cleared even
    // without a project, so no gesture is left active.
    if ((s_curve.drawing || s_curve.point) && s_curve.moved && project)
        TakeUndoStep(project);
    s_curve.drawing = false;
    s_curve.moved = false;
    s_curve.point = nullptr;
    s_curve.pointObject = nullptr;
}

bool CurveDoubleClick(ProjektInfo* project, SampleInfo* track, PlayListEntry* object, int32_t x, int32_t y)
{
    TrackView view;
    if (!ShowsRubberCurve(project, object) || !CurveView(project, track, view))
        return false;
    const int32_t key = object->activeCurve;
    // The point count before and after the edit is what tells an added point from a removed one. A
    // curve that no longer exists counts as 0.
    const int32_t before = CountPoints(object, key);
    EditRubberPointAt(project, view, object, x, y, key);
    if (CountPoints(object, key) > before) {
        // A point added: redrawn and one undo step here; a point removed
        // was both already.
        MarkObjectChanged(object, project);
        TakeUndoStep(project);
    } else {
        object->flags |= kEntryChanged;
        ++project->changeCounter;
    }
    return true;
}

} // namespace vistrel
