#pragma once
// Sound output on an ALSA playback PCM. A writer thread hands the queued
// buffers (or the ring, round and round) to the PCM in slices of a period,
// so that pause, reset and close take effect within a period. A buffer is
// reported done once all of it has been handed to the PCM; the position is
// the frames handed over less the PCM's delay.
//
// Thread: as SoundOutput.h.

#include "platform/sound/SoundOutput.h"

namespace vistrel::sound {

/// An output on the ALSA PCM named `pcmName` ("default", "hw:0,0", ...).
std::unique_ptr<SoundOutput> CreateAlsaSoundOutput(const std::string& pcmName);

} // namespace vistrel::sound
