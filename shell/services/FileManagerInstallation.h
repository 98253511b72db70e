#pragma once
// The file manager of the explorer, installed as the program's file
// manager service: it opens beside the docked monitor at start-up, follows
// the main window's layout, reads and writes its state through the
// application's ini file, and goes (writing its state) before the main
// window does.
//
// Thread: the user-interface thread.

namespace shell {
class CRud4App;
}

namespace vistrel {

class CMainFrame;

/// Registers the file manager of `frame`, reading and writing the ini file
/// of `app`. Null takes it back and destroys the file manager first.
void InstallFileManager(shell::CRud4App* app, CMainFrame* frame);

} // namespace vistrel
