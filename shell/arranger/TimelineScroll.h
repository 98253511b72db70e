#pragma once
// Scrolling and zooming the visible time range of a project's current view:
// pages left and right, a position put at the view's start, centre or end,
// zooming in and out, and the project length, which grows when a slideshow
// is scrolled or zoomed past its end.
//
// The visible range lives in the view records of the tracks: the operations
// change the first track's record of the current view and copy its range
// to every other track. "Redraw" repaints the views whose range changed
// and the overview bars with them.
//
// Thread: the user-interface thread.

#include <cstdint>
#include <vector>

namespace vistrel {

struct ProjektInfo;

/// Project lengths stop at 2^30 samples.
constexpr int64_t kMaxProjektLength = int64_t(1) << 30;
/// "Maximum zoom level!\nSlideshow cannot get bigger!"
constexpr long kMaximumZoomMessage = 301;

/// Growth flags of ScrollViewToPos: 0 never grows; any other value lets a
/// slideshow grow; with kScrollNoRedraw nothing is redrawn.
constexpr int32_t kScrollGrow = 0x1;
constexpr int32_t kScrollNoRedraw = 0x2;

/// The current view index (0 when negative or beyond the views in use).
int32_t CurrentViewIndex(const ProjektInfo* project);

/// Sets the project length to `length`; a length beyond 2^30 is refused with
/// message 301 (false). Redraws the overview bars, copies the layout, takes
/// an undo copy and updates the document title.
bool SetProjektLength(ProjektInfo* project, int64_t length);

/// Puts `position` at the left edge (placement 0), the centre (1) or the
/// right edge (2) of the view record `view` (a record of the current view),
/// keeping its width and never before 0. Past the project end a slideshow
/// grows when `growth` allows it; otherwise the view is pushed back to end
/// at the project end.
void ScrollViewToPos(ProjektInfo* project, int32_t* view, int32_t position, int32_t placement, int32_t growth,
    int32_t redrawMode);
/// Moves the current view by `percent` of its width.
void ScrollCurrentViewByPercent(ProjektInfo* project, int32_t percent, int32_t growth, int32_t redrawMode);
/// One page (the view's width) left, never before 0.
void ScrollPageLeft(ProjektInfo* project, int32_t redrawMode);
/// One page right; a slideshow grows past its end.
void ScrollPageRight(ProjektInfo* project, int32_t redrawMode);
/// Halves the visible range around the marked range or its start (or
/// shrinks it from both sides); nothing for views of 7 samples or less, or
/// when 3 x the samples are fewer than the view's pixels.
void ZoomInView(ProjektInfo* project, bool redraw);
/// Doubles the visible range around its centre, what cannot go before 0
/// added on the right; a slideshow grows past its end, a wave project stops
/// at it.
void ZoomOutView(ProjektInfo* project, bool redraw);

/// Half a page left (never before 0) or right (a slideshow grows).
void ScrollHalfPageLeft(ProjektInfo* project);
void ScrollHalfPageRight(ProjektInfo* project);
/// Centres the current view on the nearest object edge (an object's start,
/// the end of its fade-in or its end) before or after the view's centre;
/// without one the view stays.
void ScrollToPrevObjectEdge(ProjektInfo* project);
void ScrollToNextObjectEdge(ProjektInfo* project);
/// `view` (a record of the current view) shows `span` samples around
/// `cursor` when the cursor is in view, else around the view's centre. A
/// span longer than a slideshow lengthens it (the view changes only when
/// the length was accepted); a wave project never grows, its view stops at
/// its end. False when nothing changed.
bool ShowSpan(ProjektInfo* project, int32_t* view, int64_t span, int64_t cursor, bool redraw);
/// ShowSpan around the marked range's start.
bool ShowSpanAtCursor(ProjektInfo* project, int32_t* view, int64_t span, bool redraw);
/// The current view shows the marked range; an empty range is centred.
void ShowSelection(ProjektInfo* project, bool redraw);
/// The current view shows 0 to the project length.
void ZoomToWholeProjekt(ProjektInfo* project, bool redraw);

/// True when the whole current view's region (level 1, reference type 2)
/// can be computed: a project with a track and a view of some width.
bool CanCalcCurrentViewRegion(ProjektInfo* project);

} // namespace vistrel
