#pragma once
// The left button inside a timeline's views when it marks a range: a press
// starts a new range at the click (on the grid), a drag pulls its end (and
// its lower value bound) along; a press inside the marked range and a drag
// out of it pull the edge it left by; Shift with a press outside widens the
// range to the click (unsnapped), Shift with a press inside moves the whole
// range. At the release start and end, and the value bounds, are put in
// order.
//
// The range tool has wave projects, and slideshows in the range mouse mode
// (bit 0x1, which nothing in the program sets); in the
// other modes a slideshow's presses go to the objects.
//
// Points are the view window's client pixels; flags are the mouse flags
// (Shift 0x4).
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

struct ProjektInfo;

/// A press of the range tool inside a view and the drag it started.
struct RangeMouseState {
    bool drag = false; ///< a press inside a view is being dragged
    int32_t anchor = 0; ///< sample under the press (the last one of a range move)
    bool inside = false; ///< the press went down strictly inside the marked range
    bool extend = false; ///< Shift widened the range with the press
    int32_t edgeLock = 0; ///< 0 both edges follow, 1 only the end, 3 only the lower bound
};

/// True when the left button inside the views marks ranges: in a wave
/// project, and in a slideshow whose mouse mode has the range bit.
bool RangeToolApplies(const ProjektInfo* project);

/// The press inside a view (nothing outside every view).
void RangeMouseDown(ProjektInfo* project, RangeMouseState& state, int32_t x, int32_t y, int32_t flags);
/// A move with the button held.
void RangeMouseMove(ProjektInfo* project, RangeMouseState& state, int32_t x, int32_t y, int32_t flags);
/// The release: the range is put in order; the drag ends.
void RangeMouseUp(ProjektInfo* project, RangeMouseState& state);

} // namespace vistrel
