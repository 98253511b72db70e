#pragma once
// The left button in the ruler band above a timeline's views: a press near
// a marker grabs it (the start marker's handle lies to its right, the end
// marker's to its left) and the drag moves it with the marked range; a press
// anywhere else in the band moves the start marker to the click. Shift with
// a grabbed marker widens the marked range to it instead. At the release the
// dragged marker is placed on the grid (unsnapped in the storyboard).
//
// Points are the view window's client pixels; flags are the mouse flags
// (Shift 0x4).
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

/// A press in the ruler band and the marker drag it started.
struct RulerMouseState {
    int32_t markerView = -1; ///< the view in which a marker was grabbed; -1 none
    bool extend = false; ///< Shift widened the range to the marker
    bool restartPlayback = false; ///< the drag of "S" stopped playback
};

/// True when the point lies over a view of the first visible track, above
/// its top (the ruler band and the rulers above it).
bool InRulerBand(const ProjektInfo* project, int32_t x, int32_t y);

/// The ruler band of a view of the first visible track under the point
/// (its index, or -1) and the marker whose handle lies there (`grabbed`,
/// null when none; fixed and numbered markers are never grabbed).
int32_t RulerMarkerAt(const ProjektInfo* project, int32_t x, int32_t y, PlayListEntry** grabbed);

/// The marker under a ruler-band click becomes the project's current marker;
/// without one, "S" (`start`) or "E" moves to the click. The view index of
/// the band hit, or -1 when the click is outside every band or no marker is
/// grabbed or moved.
int32_t HitRulerCursor(ProjektInfo* project, int32_t x, int32_t y, int32_t flags, bool start);

/// A double click in the strip at the top of a slideshow's ruler: the
/// stored range under it becomes the marked range, else the gap between
/// two stored ranges (from 0 before the first, to the end after the last).
/// False for a point outside the strip or a project that is no slideshow.
bool SelectRangeAtRuler(ProjektInfo* project, int32_t x, int32_t y);

/// The press; true when the ruler band took it.
bool RulerMouseDown(ProjektInfo* project, RulerMouseState& state, int32_t x, int32_t y, int32_t flags);
/// A move with the button held: the grabbed marker follows (unsnapped).
void RulerMouseMove(ProjektInfo* project, RulerMouseState& state, int32_t x, int32_t y);
/// The release: the marker is placed; playback stopped by the drag plays on.
void RulerMouseUp(ProjektInfo* project, RulerMouseState& state);

} // namespace vistrel
