#pragma once
// Letting the window system's messages through during long work: the
// pending events are processed, while the drawing-in-progress counter makes
// the views drop paints that would re-enter a drawing under way.
//
// Thread: the user-interface thread.

namespace vistrel {

/// Drawings under way; a view's paint returns at once while it is above 0.
int& DrawingInProgress();

/// Processes the events waiting now and returns.
void PumpMessages();

}  // namespace vistrel
