#pragma once
// The video monitor docked in the main window: made at start-up at the top
// left of the client area, the project windows below it.
//
// Thread: the user-interface thread.

namespace vistrel {

class CMainFrame;

/// Registers the docked monitor of `frame` as the program's monitor; null
/// takes it back (the monitor itself goes with the main window's children).
void InstallDockedMonitor(CMainFrame* frame);

}  // namespace vistrel
