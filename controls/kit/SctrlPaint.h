#pragma once
// Painting of the skin control kit: a control and, for groups and roots, its
// whole subtree drawn into the root's paint DC from skin bitmaps, the kit's
// pens and fonts and the skin colours, with frames, selection marks,
// captions and value read-outs on top. Repaint requests distinguish a
// partial repaint (controls only) from a full one (root background too).
//
// Thread: the user-interface thread.

#include "controls/kit/SctrlControl.h"

namespace vistrel {

/// Paints the control and its subtree into the root's paint DC. The window's
/// paint handler (SctrlHost) sets the paint and memory DCs, the drawing
/// zoom, the fonts and both paint switches first.
void SctrlPaint(SctrlControl* control);
/// Invalidates the control's rectangle (and value box) in the root's window;
/// for a root the whole window with a full repaint.
void SctrlInvalidate(SctrlControl* control);
/// Requests a full (style bit 7) or partial repaint, then SctrlInvalidate.
void SctrlRedraw(SctrlControl* control);
/// (Re)makes the kit's fonts for the zoom.
void SctrlSetZoom(double zoom);
/// Writes the value text of a fader or knob ("%4.2f" or the owner's callback).
void SctrlFormatValueText(SctrlControl* control);
/// Shows a button in `state` (redrawn only when it changes); nothing for a
/// control that is no button.
void SctrlShowButtonState(SctrlControl* control, int32_t state);
/// Shows a fader's or knob's value (clamped to 0..1) with its read-out,
/// without running its callbacks; redrawn only when it changes.
void SctrlShowValue(SctrlControl* control, double value);

/// The scroll thumb of a bar `width` pixels wide for the strip counts;
/// start and end relative to the bar's left.
void SctrlScrollThumb(int32_t width, int32_t page, int32_t total, int32_t first, int32_t& start, int32_t& end);

}  // namespace vistrel
