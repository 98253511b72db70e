#pragma once
// The video compressors the AVI writer offers: the libavcodec encoders that
// suit an AVI file, each under its four-character code with the capability
// flags the settings dialog and the key-frame logic read.
//
// Quality: the writer speaks of quality 0..10000 (10000 best, -1 "the
// compressor's default", 7500 here). Encoders with the quality flag run at
// the quantiser q = 2 + round((10000 - quality) x 29 / 10000), so 10000
// gives q 2 (finest), 0 gives q 31 (coarsest) and 7500 gives q 9: the
// intra-only encoder for every frame, the temporal ones as the base that
// the frames share out by their complexity (FrameQuantiser.h). The other
// encoders are lossless or raw and ignore the quality.
//
// Thread: any; a compressor handle belongs to one user at a time.

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {

/// Capability flags of a compressor, with their Windows values.
constexpr uint32_t VIDCF_QUALITY = 0x1;
constexpr uint32_t VIDCF_TEMPORAL = 0x4;
constexpr uint32_t VIDCF_FASTTEMPORALC = 0x20;

/// The quality a compressor starts at.
constexpr int32_t kCompressorDefaultQuality = 7500;

/// One entry of the compressor list.
struct AviCompressorInfo {
    const char* description; ///< the name shown in the list
    char handler[5]; ///< four-character code, lower case as the list stores it
    const char* encoderName; ///< libavcodec encoder
    uint32_t flags; ///< VIDCF_*
};

/// An open compressor: its list entry and the quality it was told.
struct AviCompressor {
    const AviCompressorInfo* info = nullptr;
    int32_t quality = kCompressorDefaultQuality;
};

/// Every compressor this build offers, in list order; an encoder missing
/// from the linked libavcodec is left out.
std::vector<const AviCompressorInfo*> EnumAviCompressors();

/// Opens the compressor with the four-character code `handler` (case
/// ignored); null when there is none or its encoder is missing. Close it
/// with CloseAviCompressor.
AviCompressor* OpenAviCompressor(const char* handler);
/// Opens the compressor of a list entry.
AviCompressor* OpenAviCompressor(const AviCompressorInfo* info);
void CloseAviCompressor(AviCompressor* compressor);

/// The fixed quantiser for a quality 0..10000 (see the file comment);
/// out-of-range qualities are clamped, -1 counts as the default.
int32_t QualityToQuantiser(int32_t quality);

} // namespace vistrel
