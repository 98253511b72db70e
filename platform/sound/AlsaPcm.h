#pragma once

#include "platform/sound/SoundOutput.h"

#include <alsa/asoundlib.h>

#include <string>
#include <vector>

namespace vistrel::sound {

/// The ALSA sample format of a width in bits; SND_PCM_FORMAT_UNKNOWN for a
/// width ALSA is not asked for.
snd_pcm_format_t AlsaFormat(int32_t bits);

/// Asks the named PCM, without keeping it open, whether it takes the format.
/// Answers the ALSA error code (0 when it does); `opened` tells whether the PCM
/// could be opened at all.
int TestAlsaPcmFormat(const std::string& pcmName, snd_pcm_stream_t stream, const SoundFormat& format, bool& opened);

/// Opens the named PCM for interleaved access in the format with the given
/// latency. On failure `pcm` stays null and the ALSA error code is answered.
int OpenAlsaPcm(snd_pcm_t*& pcm, const std::string& pcmName, snd_pcm_stream_t stream, const SoundFormat& format,
    unsigned latencyUs);

/// "default" and the PCMs ALSA's hints name for the direction ("Input" or
/// "Output"; a PCM without a direction serves both), sorted, without "null".
std::vector<std::string> AlsaPcmNames(const char* direction);

} // namespace vistrel::sound
