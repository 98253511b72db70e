#pragma once
// Services of the main window that other windows ask for: the object the
// commands act on, the disc project and its path, the file manager's frame
// and stopping a MIDI file preview. Each is safe to call without a main
// window or without the subsystem it asks; the answer is then null, the
// "no disc project" text, or nothing done.
//
// Thread: the user-interface thread.

#include "publishing/disc/DiscProject.h"

#include <string>

class QWidget;

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

// GetCurrentObject, the object commands act on, is the editing library's
// (editing/SelectionCommands.h).

// GetDiscProject, the disc project bound to the disc-authoring library (null
// without one), is the disc bridge's (publishing/disc/DiscProject.h).
/// The path of `project` when it is a disc project, else
/// "-- NO DISC PROJECT --".
std::string GetDiscProjectPath(const ProjektInfo* project);

/// The file manager's frame window; null while it is not open.
QWidget* GetActiveInputFrame();

/// Stops the MIDI file playback and forgets the file's name.
void StopMidiFile();

} // namespace vistrel
