#pragma once
// What the document's commands ask of the windows, answered by the main
// window, its arranger views, the docked monitor and the file manager.
//
// Thread: the user-interface thread.

namespace vistrel {

class CMainFrame;

/// Registers the windows of `frame` for the document's commands, with the
/// main window's menus and accelerators; null takes both back.
void InstallDocumentWindows(CMainFrame* frame);

}  // namespace vistrel
