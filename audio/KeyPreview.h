#pragma once
// The key-held preview of the arranger: while the preview key is held the
// marked range is one frame from the start marker; the frame there is shown
// and the range is played once. Stepping the start marker meanwhile moves
// the one-frame range with it (Markers.h). The release ends the preview and
// puts the start marker back at the range's start.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

struct ProjektInfo;

/// Starts the preview at `position` (the marked range becomes position ..
/// position + length, the frame at position is shown and the range is
/// played) unless one runs already.
void StartScrubAtStartCursor(ProjektInfo* project, int32_t length, int32_t position);
/// Ends the preview: playback stops when it runs, the start marker goes
/// back to the range's start, range and markers are redrawn. False when
/// none runs.
bool StopScrubAtStartCursor(ProjektInfo* project);
/// True while a preview runs, and the samples it keeps after the range
/// start.
bool KeyPreviewRunning();
int32_t KeyPreviewLength();

} // namespace vistrel
