#pragma once
// The document's offline plug-in command (3032): the plug-in editor runs
// first; when the user accepts a chain with plug-ins, the sources of the
// selected objects are processed through it (ObjectProcessing.h).
//
// Thread: the user-interface thread.

namespace vistrel {

struct ProjektInfo;

/// Runs the command on the slideshow `project`; nothing without one.
void RunOfflinePlugInCommand(ProjektInfo* project);

} // namespace vistrel
