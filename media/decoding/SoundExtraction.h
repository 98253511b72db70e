#pragma once
// Writing the sound of a media file into a WAVE file: the file's first sound
// stream is decoded and written as 16-bit PCM at the stream's own sample
// rate, mono staying mono and anything with more channels mixed down to
// stereo. The WAVE file appears complete or not at all: it is written beside
// its name and renamed over it at the end, so a failed or cancelled
// extraction leaves whatever was there before.
// Thread: any; one extraction per call.

#include <cstdint>
#include <functional>
#include <string>

namespace vistrel {

enum class SoundExtraction {
    Written, ///< the WAVE file is complete
    NoSound, ///< the file opens but has no decodable sound stream; nothing written
    Failed, ///< the file does not open, decoding or writing failed; nothing written
    Cancelled, ///< the progress answer stopped it; nothing written
};

/// Progress of an extraction: the fraction done in 16.16 fixed point
/// (0x10000 = complete). Answers false to stop.
using SoundExtractionProgress = std::function<bool(int64_t fractionDone)>;

/// The fraction done is reported whenever it moves, and 0x10000 once after
/// the last sample.
SoundExtraction ExtractSoundToWave(const std::string& mediaPath, const std::string& wavePath,
                                   const SoundExtractionProgress& progress = {});

} // namespace vistrel
