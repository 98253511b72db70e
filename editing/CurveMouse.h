#pragma once
// The mouse on the curves of the objects in a slideshow's timeline: in the
// curve mouse mode a drag draws points along the active curve; in any mode a
// press on a point of an object's active curve selects it and a drag moves
// it (in time between its neighbours and in value); a double click on an
// object showing a curve adds a point there or removes the point under it.
// Each finished edit is one undo step.
//
// The object mouse (ObjectMouse.h) hands its press, move, release and
// double click here first. Points are the view window's client pixels.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

/// The curve mouse mode of the mouse mode word: a drag draws a curve.
constexpr int32_t kMouseModeCurves = 4;
/// The objects mouse mode the curve mode falls back to over an object
/// without a curve.
constexpr int32_t kMouseModeObjects = 2;

/// True when `object` shows its active curve: a slideshow on the timeline
/// (not the storyboard) and an active curve that exists.
bool ShowsRubberCurve(ProjektInfo* project, const PlayListEntry* object);

/// The press: true when it started drawing a curve or grabbed a curve point
/// (the press ends there). A press on an object showing a curve clears its
/// point selection first (unless Shift).
bool CurveMouseDown(ProjektInfo* project, int32_t x, int32_t y, int32_t flags);
/// A step of a curve drawing or point move; false when neither runs.
bool CurveMouseMove(ProjektInfo* project, int32_t x, int32_t y);
/// Ends a curve drawing or point move; what changed becomes an undo step.
void CurveMouseUp(ProjektInfo* project);
/// The double click on `object` of `track`: when it shows a curve, the point
/// under (x, y) is removed or a point is added there; true then.
bool CurveDoubleClick(ProjektInfo* project, SampleInfo* track, PlayListEntry* object, int32_t x, int32_t y);

} // namespace vistrel
