#include "video/fullscreen/FullScreenPresent.h"

#include <algorithm>

namespace vistrel {

namespace {

    void Row555(const uint8_t* s, uint8_t* d, int32_t n)
    {
        for (int32_t x = 0; x < n; ++x, s += 3, d += 2) {
            uint16_t const p = uint16_t((s[2] >> 3) << 10 | (s[1] >> 3) << 5 | (s[0] >> 3));
            d[0] = uint8_t(p);
            d[1] = uint8_t(p >> 8);
        }
    }

    void Row565(const uint8_t* s, uint8_t* d, int32_t n)
    {
        for (int32_t x = 0; x < n; ++x, s += 3, d += 2) {
            uint16_t const p = uint16_t((s[2] >> 3) << 11 | (s[1] >> 2) << 5 | (s[0] >> 3));
            d[0] = uint8_t(p);
            d[1] = uint8_t(p >> 8);
        }
    }

    void Row24(const uint8_t* s, uint8_t* d, int32_t n) { std::copy(s, s + 3 * int64_t(n), d); }

    void Row32(const uint8_t* s, uint8_t* d, int32_t n)
    {
        for (int32_t x = 0; x < n; ++x, s += 3, d += 4) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    }

} // namespace

bool ConvertFrameToSurface(const PackedDIB* frame, uint8_t* surface, int32_t pitch, int32_t width, int32_t height,
    const SurfaceFormat& format)
{
    if (!frame || !surface || !format.rgb || DIBBitCount(frame) != 24)
        return false;
    void (*row)(const uint8_t*, uint8_t*, int32_t) = nullptr;
    switch (format.bitsPerPixel) {
    case 16:
        row = format.greenMask == kGreenMask555 ? Row555 : Row565;
        break;
    case 24:
        row = Row24;
        break;
    case 32:
        row = Row32;
        break;
    default:
        return false;
    }
    int32_t const frameHeight = std::abs(DIBHeight(frame));
    int32_t const columns = std::min(width, DIBWidth(frame));
    int32_t const rows = std::min(height, frameHeight);
    int64_t const stride = DIBRowStride(DIBWidth(frame), 24);
    const uint8_t* pixels = PackedDIBPixels(frame);
    for (int32_t y = 0; y < rows; ++y) {
        // Surface row y is frame row frameHeight - 1 - y counted from the bottom.
        const uint8_t* s = pixels + stride * (frameHeight - 1 - y);
        row(s, surface + int64_t(pitch) * y, columns);
    }
    return true;
}

} // namespace vistrel
