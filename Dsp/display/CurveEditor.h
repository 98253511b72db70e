#pragma once
// The curve editor of the spectrum display: the user draws the FFT filter
// with the mouse straight onto the display. A stroke is recorded as one row
// per window column (the drawn points, columns 0 .. 999), the gaps between
// mouse events filled with straight lines, and then turned into values per
// FFT bin: gains of the filter curve (filterApply 2) or target levels from
// which the gains follow (filterApply 3).
//
// The real-time filter dialog drives it: button down BeginCurveStroke and
// the drawing switch on; each move DrawCurveStroke, ApplyCurveStroke,
// ClearDrawnPoints and a repaint; button up EndCurveStroke, ClearDrawnPoints,
// DrawCurveStroke at the release point, the switches off, ApplyCurveStroke.
//
// Thread: the user-interface thread.

namespace ui {
class MessageTarget;
}

namespace vistrel {

class CFFTRestorationEngine;

/// Left button pressed at (x, y): nothing while `window` holds the mouse
/// capture; a point strictly inside the graph marks the curve edited; the
/// drawn points are cleared and the stroke starts at the last x.
void BeginCurveStroke(CFFTRestorationEngine& engine, const ui::MessageTarget* window, int y, int x);
/// Mouse moved while drawing: records (x, y) strictly inside the graph and
/// fills the columns back to the previous point on a straight line.
void DrawCurveStroke(CFFTRestorationEngine& engine, const ui::MessageTarget* window, int y, int x);
/// Left button released: with the capture held, releases it, invalidates
/// the window and resets the stroke's columns.
void EndCurveStroke(CFFTRestorationEngine& engine, ui::MessageTarget* window);
/// All 1000 drawn points to 0.
void ClearDrawnPoints(CFFTRestorationEngine& engine);
/// Turns the drawn points into gains and targets of the chosen curve set.
/// Nothing when one of its arrays is absent.
void ApplyCurveStroke(CFFTRestorationEngine& engine);

} // namespace vistrel
