#pragma once
// The position commands of the keyboard, the transport buttons and the zoom
// menu: the start marker "S" to the beginning of the marked range or to 0,
// the end marker "E" to the end of the arrangement, and both markers with the
// marked range set at once (also used by the range dialog).
//
// Moving "S" or "E" is navigation: it is not counted as a change of the
// project and takes no undo copy.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

struct ProjektInfo;

/// The range start becomes 0 and "S" takes min(range start, range end) (0
/// when negative); the range follows the markers and they are redrawn.
void StartMarkerToBeginning(ProjektInfo* project);

/// The range end becomes the arrangement end and "E" takes max(range start,
/// range end); the range follows the markers and they are redrawn.
void EndMarkerToEnd(ProjektInfo* project);

/// The marked range becomes [start, end]; "S" and "E" are placed as by
/// StartMarkerToBeginning and EndMarkerToEnd from the new range.
void SetRangeAndMarkers(ProjektInfo* project, int32_t start, int32_t end);

/// "S" becomes automatic and moves with the range start to 0; when the views
/// follow the start marker (bit 0x1 of "Flags"), each view scrolls its
/// tracks to show it. Views and markers are redrawn, the frame at 0 shown
/// and the transport shows the position. Nothing without "S".
void StartMarkerToZero(ProjektInfo* project);

/// "E" becomes automatic and moves with the range end to the arrangement
/// end, or to the project length when the arrangement is empty. Nothing
/// without "E".
void EndMarkerToArrangementEnd(ProjektInfo* project);

} // namespace vistrel
