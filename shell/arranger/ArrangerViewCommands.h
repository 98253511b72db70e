#pragma once
// The commands the arranger view answers before its document does: the
// numbered markers and stored ranges, bar ranges, the keyboard range moves
// to the project's ends, the display type and the storyboard toggle,
// playback start and stop, closing every project and loading a slideshow.
// A command that needs a project does nothing without one (it is still the
// view's); the play commands then only stop playback.
//
// Thread: the user-interface thread.

#include "platform/win/WinTypes.h"

#include <cstdint>

namespace vistrel {
struct ProjektInfo;
}

namespace shell {

/// Command ids of the view.
constexpr win::UINT kCmdPlayOnce = 102;
constexpr win::UINT kCmdLoopedPlayback = 33313;
constexpr win::UINT kCmdStopPlayback = 33314;
constexpr win::UINT kCmdToggleStoryboard = 32949;
constexpr win::UINT kCmdPlaybackSettings = 32954;
constexpr win::UINT kCmdEscape = 32959;
constexpr win::UINT kCmdLoadSlideshow = 32899;
constexpr win::UINT kCmdCloseAll = 32980;

/// True for the commands the view answers itself (ahead of its document).
bool IsArrangerViewCommand(win::UINT id);

/// Runs view command `id` for `project` (the view's document's project, or
/// null); false for an id the view leaves to its document.
bool ArrangerViewCommand(vistrel::ProjektInfo* project, win::UINT id);

/// The view's own keys (Tab: the storyboard toggle, P: the playback
/// settings, Esc: stop at the play cursor); 0 for any other key or with a
/// modifier held.
win::UINT ViewAcceleratorCommand(int32_t virtualKey, bool shift, bool ctrl, bool alt);

/// Repaints the project's window at once (background and contents); 0
/// without a window, else 1.
int RedrawProjektWindow(vistrel::ProjektInfo* project);

/// Plays the marked range once; while something plays, stops it.
void PlayOnce(vistrel::ProjektInfo* project);
/// Plays the range from the start marker (0 without one) over and over;
/// while something plays (or without a project) stops at the play cursor.
void LoopedPlayback(vistrel::ProjektInfo* project);
/// "Load slideshow...": the slideshow chosen in the open dialog is loaded
/// into a new window. A cancelled dialog or a file that does not load
/// changes nothing.
void LoadSlideshowCommand();

} // namespace shell
