/*
 * Looks up video encoders in a fixed table and hands them out as allocated handles. An entry
 * counts only if the linked libavcodec has its encoder, which listing and opening both check.
 * Opening by code finds the entry and passes it to the other overload. A handle points into the
 * static table, and CloseAviCompressor frees it.
 */
#include "media/writers/AviCompressors.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <cctype>
#include <cmath>

namespace vistrel {

namespace {

// Only compressors that make a film here are offered: Microsoft Video 1
// ("msvc"), which the writer refuses, is not among them.
const AviCompressorInfo kCompressors[] = {
    { "Motion JPEG", "mjpg", "mjpeg", VIDCF_QUALITY },
    { "MPEG-4 Part 2", "fmp4", "mpeg4", VIDCF_QUALITY | VIDCF_TEMPORAL },
    { "MS MPEG-4 V3", "div3", "msmpeg4", VIDCF_QUALITY | VIDCF_TEMPORAL },
    { "FFV1 lossless", "ffv1", "ffv1", 0 },
    { "Huffyuv lossless", "hfyu", "huffyuv", 0 },
    { "Uncompressed RGB", "dib ", "rawvideo", 0 },
};

bool SameHandler(const char* a, const char* b)
{
    // Where one code ends early, its null differs from the other's character, so the loop stops
    // before reading past the end.
    for (int i = 0; i < 4; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
        if (a[i] == 0)
            return true;
    }
    return true;
}

} // namespace

std::vector<const AviCompressorInfo*> EnumAviCompressors()
{
    std::vector<const AviCompressorInfo*> list;
    for (const AviCompressorInfo& c : kCompressors)
        if (avcodec_find_encoder_by_name(c.encoderName))
            list.push_back(&c);
    return list;
}

AviCompressor* OpenAviCompressor(const AviCompressorInfo* info)
{
    if (!info || !avcodec_find_encoder_by_name(info->encoderName))
        return nullptr;
    auto* compressor = new AviCompressor;
    compressor->info = info;
    return compressor;
}

AviCompressor* OpenAviCompressor(const char* handler)
{
    if (!handler)
        return nullptr;
    for (const AviCompressorInfo& c : kCompressors)
        if (SameHandler(c.handler, handler))
            return OpenAviCompressor(&c);
    return nullptr;
}

void CloseAviCompressor(AviCompressor* compressor)
{
    delete compressor;
}

int32_t QualityToQuantiser(int32_t quality)
{
    if (quality < 0)
        quality = kCompressorDefaultQuality;
    quality = std::min(quality, 10000);
    // Quality 9000 gives 1000 x 29 / 10000 = 2.9, rounded to 3, so quantiser 5.
    return 2 + static_cast<int32_t>(std::lround((10000 - quality) * 29 / 10000.0));
}

} // namespace vistrel
