#pragma once
// The simulated sound devices: they play at the format's rate on the sound
// clock (SoundClock.h) instead of a sound card. The null device drops what
// it plays and says so in its name; the file device writes exactly the
// frames it plays, in playing order, to a WAVE file (renamed into place when
// the device closes). A real clock drives them from a thread of their own;
// a manual clock drives them from the test that advances it.
//
// Thread: as SoundOutput.h.

#include "platform/sound/SoundOutput.h"

namespace vistrel::sound {

/// The name the null device lists itself under.
extern const char* const kNullSoundDeviceName;

/// A null device (empty `wavePath`) or a file device writing `wavePath`.
std::unique_ptr<SoundOutput> CreateSimulatedSoundOutput(const std::string& name, const std::string& wavePath);

} // namespace vistrel::sound
