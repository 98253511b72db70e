#pragma once
// The sound formats a wave file can be written in: every audio encoder
// FFmpeg offers that has a WAVE format tag and opens, each with that tag and
// a target format it accepts (44100 Hz and stereo where it can).
// Thread: any.

#include "engine/wave/WaveFile.h"
#include "media/interfaces/ExportInterfaces.h"

#include <string>
#include <vector>

struct AVCodec;

namespace vistrel {

/// PCM is engine/wave/WaveFile.h's kWaveFormatPcm.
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

/// The name a codec list shows for the entry's tag: "PCM", "IEEE Float",
/// else the encoder's long name.
std::string WaveTagName(const WaveCodec& codec);

/// Every format the encoders of `tag` accept and open at: the sample rates
/// 8000 to 48000 they support, mono and stereo, each of their bit depths
/// (PCM and float); in the order of the encoder list, then rate, then
/// channels. Opens each encoder once per format: not for a tight loop.
std::vector<WAVEFORMATEX> WaveTagFormats(uint16_t tag);

/// "44.100 kHz, 16 Bit, Stereo"; a compressed format adds its bit rate
/// (", 128 kBit/s").
std::string WaveFormatName(const WAVEFORMATEX& format);

} // namespace vistrel
