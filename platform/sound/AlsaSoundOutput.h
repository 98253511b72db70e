#pragma once
// Sound output on an ALSA playback PCM. A writer thread hands the queued
// buffers (or the ring, round and round) to the PCM in slices of a period,
// so that pause, reset and close take effect within a period. A buffer is
// reported done once all of it has been handed to the PCM; the position is
// the frames handed over less the PCM's delay.
//
// In ring mode the writer keeps at most a quarter of the ring (and no more
// than the PCM's latency) ahead of the play cursor, so that what it takes
// from the ring is what the owner refilled behind the cursor in this lap,
// and it takes only frames the owner wrote since it last took them
// (SoundRing.h): when the owner falls behind, the PCM runs dry and the
// cursor waits for the owner's next write. A PCM that takes frames faster
// than it plays them (the null plugin, a file plugin over it) reports no
// delay: the ring then plays at the format's rate on the sound clock, from
// the last moment the PCM itself reported a delay (after running dry it
// takes what it owes as fast as the owner writes it).
//
// Thread: as SoundOutput.h.

#include "platform/sound/SoundOutput.h"

namespace vistrel::sound {

/// An output on the ALSA PCM named `pcmName` ("default", "hw:0,0", ...).
std::unique_ptr<SoundOutput> CreateAlsaSoundOutput(const std::string& pcmName);

} // namespace vistrel::sound
