#pragma once
// What this subsystem offers the engine: the effect pairs of objects and of
// the master, read from and written to project and preset files, copied with
// their objects and released with them.
//
// Thread: the user-interface thread.

namespace vistrel {

/// Registers this subsystem's effects service with the engine (true), or
/// puts the engine's default back (false).
void InstallAudioEffectsService(bool install);

} // namespace vistrel
