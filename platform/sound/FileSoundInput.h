#pragma once
// A sound input fed from a raw file (interleaved little-endian samples in
// the opened format), for tests. It records at the format's rate on the
// sound clock (SoundClock.h): a manual clock makes it fill buffers on the
// thread that advances the clock, a real clock on a thread of its own. When
// a buffer is due and none is queued, those frames are dropped and the next
// buffer returned says that input was lost, as a driver without buffers
// loses input. Past the end of the file it records silence.
//
// Thread: as SoundInput.h.

#include "platform/sound/SoundInput.h"

#include <memory>
#include <string>
#include <vector>

namespace vistrel::sound {

/// An input named `name` reading `rawPath`, recording the sample rates
/// `rates` (any rate when empty).
std::unique_ptr<SoundInput> CreateFileSoundInput(
    const std::string& name, const std::string& rawPath, std::vector<int32_t> rates = {});

} // namespace vistrel::sound
