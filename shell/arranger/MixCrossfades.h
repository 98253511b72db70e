#pragma once
// The arranger's crossfade computation handed to the arrangement mixer, so
// that objects sound with the same effective ends and fades as they are
// drawn: an object cut by the next one stops where that one starts, and a
// crossfading pair fades over its overlap. Stretched objects play through
// the stretch engine (tempo/StretchMixExtensions.h) under the same
// registration.
//
// Thread: the user-interface thread, while nothing mixes.

namespace vistrel {

/// Registers (true) or takes back (false) the mixer's crossfade computation
/// and the stretch engine with its release and reset of play states (the
/// program then installs the tempo commands over the engine,
/// tempo/TempoCommands.h).
void InstallMixCrossfades(bool install);

} // namespace vistrel
