#pragma once
// Widening a drop-down list to its widest entry, for the combo boxes whose
// entries are longer than the box (title presets, restoration presets).
//
// Thread: the user-interface thread.

class QComboBox;

namespace vistrel {

/// Makes the drop-down list of `box` as wide as its widest entry (in the
/// box's font) plus twice the frame width plus a vertical scroll bar. With
/// `adjustHeight` and at least one entry the list may also grow to half the
/// screen's work area, and leaves the scroll bar out when all entries fit
/// in that height.
void FitComboDropWidth(QComboBox* box, bool adjustHeight);

} // namespace vistrel
