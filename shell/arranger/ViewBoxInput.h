#pragma once
// The mouse on a view's overview bar and its scroll and zoom buttons.
//
// A press on a ruler button draws it pressed, runs its action (zoom in,
// zoom out, a page left or right; the page buttons also make their view the
// active one) and draws it released. A press on the overview bar makes its
// view the active one: left of the thumb a page left, right of it a page
// right; on the thumb a drag starts that moves the view with the mouse, and
// outside the storyboard display the thumb's edges are grabbed to widen or
// narrow the view symmetrically around its centre.
//
// Bars are numbered as the range tool numbers them: 0 to 2 the vertical
// bars of views 0 to 2 (the arranger has none), 3 to 5 the overview bars.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

struct ProjektInfo;

/// Parts of a bar under a drag.
enum ViewBoxPart : int32_t { kBarThumb = 0, kBarLeftEdge = 1, kBarRightEdge = 2 };

/// What a press on a bar started.
struct ViewBoxState {
    int32_t barIndex = -1; ///< the bar under the press, -1 none
    bool barDrag = false; ///< the thumb or one of its edges is dragged
    int32_t barPart = kBarThumb;
    int32_t lastCoordinate = 0; ///< last x of the drag
    bool barPressed = false; ///< the views are redrawn at button-up
};

/// The bar under the point (edges included): 3 + the view's index for an
/// overview bar; -1 when none.
int32_t ViewBoxAtPoint(const ProjektInfo* project, int32_t x, int32_t y);
/// A scroll or zoom ruler button of any view under the point: drawn
/// pressed, its action run, drawn released; false when no button is hit.
bool ViewButtonAt(ProjektInfo* project, int32_t x, int32_t y);
/// True on a scroll or zoom button of any view or on an overview bar.
bool IsOverViewButtons(const ProjektInfo* project, int32_t x, int32_t y);

/// A double click on an overview bar: its view becomes the active one;
/// within 2 pixels of the thumb the view shows the whole project, left of
/// it a page left, right of it a page right. False off the bars.
bool ViewBoxDoubleClick(ProjektInfo* project, int32_t x, int32_t y);

/// A left button press: true when a button or a bar took it.
bool ViewBoxMouseDown(ProjektInfo* project, ViewBoxState& state, int32_t x, int32_t y);
/// A mouse move with the button held: moves the thumb or an edge of it.
void ViewBoxDrag(ProjektInfo* project, ViewBoxState& state, int32_t x, int32_t y);
/// The release: after a press on a bar every view is redrawn; the state is
/// reset.
void ViewBoxMouseUp(ProjektInfo* project, ViewBoxState& state);

} // namespace vistrel
