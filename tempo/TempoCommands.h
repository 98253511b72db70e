#pragma once
// The tempo library's commands behind the tempo service: the BPM Finder,
// the Loop Finder, the gater, the outside picture editor and the song
// wizard, with the stretch engine beneath them (StretchEngineService).
//
// Thread: registration on the user-interface thread while nothing mixes.

namespace vistrel {

/// Registers (true) or takes back (false) the tempo service with the
/// commands and the stretch engine. The program installs it after the
/// arrangement's mixing (InstallMixCrossfades), whose registration of the
/// engine alone it replaces.
void InstallTempoCommands(bool install);

} // namespace vistrel
