#pragma once
// The sound formats a wave file can be written in: every audio encoder
// FFmpeg offers that has a WAVE format tag and opens, each with that tag and
// a target format it accepts (44100 Hz and stereo where it can).
// Thread: any.

#include "media/interfaces/ExportInterfaces.h"

#include <string>
#include <vector>

struct AVCodec;

namespace vistrel {

constexpr uint16_t kWaveFormatPcm = 1;
constexpr uint16_t kWaveFormatIeeeFloat = 3;

struct WaveCodec {
    const AVCodec* codec = nullptr;
    uint16_t formatTag = 0;
    std::string name;        ///< the encoder's short name ("adpcm_ms")
    std::string description; ///< its long name
    WAVEFORMATEX target;     ///< a format it accepts; cbSize 0
};

/// The list, in FFmpeg's order; made once per run.
const std::vector<WaveCodec>& WaveCodecs();

/// The encoder for a target format: the entry with its tag and, for PCM and
/// float tags, its bits per sample. Null when none fits.
const WaveCodec* FindWaveCodec(const WAVEFORMATEX& target);

} // namespace vistrel
