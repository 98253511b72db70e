#pragma once
// Binds the disc-authoring bridge (publishing/disc) to the main window: its
// commands, workspace and layout reach the disc project through it.
//
// Thread: the user-interface thread.

namespace vistrel {

/// Registers (true) or removes (false) the disc library service.
void InstallDiscLibrary(bool on);

}  // namespace vistrel
