/*
 * Resamples one packed YUY2 picture into another, building each destination row in two stages. The
 * source row is first copied or stretched to the destination width, then mixed in place with the
 * row beneath it, which is stretched the same way into a scratch buffer. Both axes step in 1/256
 * source pixels.
 */
#include "media/export/Yuy2Scaling.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vistrel {

namespace {

    // One destination row of `dw` pixels from a source row of `sw` pixels at
    // the horizontal step `h` (8.8 fixed point).
    void ScaleRow(const uint8_t* src, int32_t sw, uint8_t* dst, int32_t dw, uint32_t h)
    {
        uint32_t position = 0;
        for (int32_t x = 0; x < dw; x += 2) {
            for (int32_t k = 0; k < 2; ++k) {
                auto const i = std::min<uint32_t>(position >> 8, uint32_t(sw - 1));
                uint32_t const fraction = position & 0xFF;
                uint32_t const next = std::min<uint32_t>(i + 1, uint32_t(sw - 1));
                if (k == 0) {
                    // Clearing the low bit finds the pair's even pixel: i = 5 takes U and V from
                    // pair 4. The even source width keeps pair + 1 inside the row.
                    uint32_t const pair = i & ~1u;
                    dst[2 * x + 1] = src[2 * pair + 1];
                    dst[2 * x + 3] = src[2 * pair + 3];
                }
                dst[2 * (x + k)] = uint8_t((fraction * src[2 * next] + (256 - fraction) * src[2 * i]) / 256);
                position += h;
            }
        }
    }

} // namespace

void ScaleYuy2Frame(const PackedDIB* source, PackedDIB* destination)
{
    if (!source || !destination)
        return;
    int32_t const sw = DIBWidth(source);
    int32_t const sh = DIBHeight(source);
    int32_t const dw = DIBWidth(destination);
    int32_t const dh = DIBHeight(destination);
    // Rejecting small sizes here also keeps the divisions below from a zero divisor; ScaleRow
    // writes whole pairs, so an odd width would overrun the row.
    if (dw < 2 || dh < 2 || (dw & 1) || sw < 2 || (sw & 1) || sh < 1)
        return;
    int64_t const sourceStride = DIBRowStride(sw, 16);
    int64_t const destinationStride = DIBRowStride(dw, 16);
    auto const h = uint32_t(256 * int64_t(sw) / dw);
    auto const v = uint32_t(256 * int64_t(sh) / dh);
    std::vector<uint8_t> below(static_cast<size_t>(destinationStride));
    uint32_t rowPosition = 0;
    for (int32_t y = 0; y < dh; ++y) {
        auto const row = std::min<int32_t>(int32_t(rowPosition >> 8), sh - 1);
        uint32_t const fraction = rowPosition & 0xFF;
        const uint8_t* src = PackedDIBPixels(source) + row * sourceStride;
        uint8_t* dst = PackedDIBPixels(destination) + y * destinationStride;
        // Truncation lets a slightly wider source land here too: 722 to 720 gives 256, and the
        // copy drops the last two columns.
        if (h == 256)
            std::memcpy(dst, src, size_t(std::min(sourceStride, destinationStride)));
        else
            ScaleRow(src, sw, dst, dw, h);
        if (fraction > 1 && row < sh - 1) {
            const uint8_t* nextSource = src + sourceStride;
            if (h == 256)
                std::memcpy(below.data(), nextSource, size_t(std::min(sourceStride, destinationStride)));
            else
                ScaleRow(nextSource, sw, below.data(), dw, h);
            // Chroma bytes are mixed as well. Scaling 576 rows to 480 gives v = 307, so row 1
            // weighs source row 2 by 51 and row 1 by 205.
            for (int32_t b = 0; b < 2 * dw; ++b)
                dst[b] = uint8_t((fraction * below[size_t(b)] + (256 - fraction) * dst[b]) / 256);
        }
        rowPosition += v;
    }
}

} // namespace vistrel
