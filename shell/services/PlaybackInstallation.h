#pragma once
// Playback in the running program: the engine's audio service and the main
// window's playback service answered by the playback units.
//
// Thread: the user-interface thread.

namespace vistrel {

/// Registers both services (`on`) or restores the defaults.
void InstallPlayback(bool on);

}  // namespace vistrel
