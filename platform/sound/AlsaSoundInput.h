#pragma once
// Sound input on an ALSA capture PCM. A capture thread reads the PCM
// (snd_pcm_readi, a period slice at a time so that stop and reset take
// effect within a slice) into the queued buffers and returns each full one.
// While no buffer is queued the thread reads nothing, so the PCM overruns
// as a wave-in driver without buffers loses input: the overrun is recovered
// and the next buffer returned says that input was lost.
//
// Thread: as SoundInput.h.

#include "platform/sound/SoundInput.h"

#include <memory>
#include <string>
#include <vector>

namespace vistrel::sound {

/// An input on the ALSA PCM named `pcmName` ("default", "hw:0,0", ...).
std::unique_ptr<SoundInput> CreateAlsaSoundInput(const std::string& pcmName);

/// "default" and the capture PCMs ALSA's device hints name, sorted.
std::vector<std::string> AlsaCaptureNames();

} // namespace vistrel::sound
