/*
 * Turns a rendered picture into the pixels of a screen buffer, one row at a time.
 * ConvertFrameToSurface refuses what it cannot convert before it writes anything, chooses one row
 * routine by the target depth and calls it for each row both pictures have. The routines know
 * nothing of pitch, padding or row order; the caller hands them the start of each row.
 */
#include "video/fullscreen/FullScreenPresent.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace vistrel {

namespace {

    // Keeps the top five bits of each colour and stores the value low byte first. Blue 255, green
    // 128, red 64 give 31, 16 and 8, so 0x221F, written as 1F 22.
    void Row555(const uint8_t* s, uint8_t* d, int32_t n)
    {
        for (int32_t x = 0; x < n; ++x, s += 3, d += 2) {
            uint16_t const p = uint16_t((s[2] >> 3) << 10 | (s[1] >> 3) << 5 | (s[0] >> 3));
            d[0] = uint8_t(p);
            d[1] = uint8_t(p >> 8);
        }
    }

    // Green keeps six bits here, which moves red up by one: blue 255, green 128, red 64 give
    // 0x441F.
    void Row565(const uint8_t* s, uint8_t* d, int32_t n)
    {
        for (int32_t x = 0; x < n; ++x, s += 3, d += 2) {
            uint16_t const p = uint16_t((s[2] >> 3) << 11 | (s[1] >> 2) << 5 | (s[0] >> 3));
            d[0] = uint8_t(p);
            d[1] = uint8_t(p >> 8);
        }
    }

    void Row24(const uint8_t* s, uint8_t* d, int32_t n) { std::copy(s, s + 3 * int64_t(n), d); }

    void Row32Plain(const uint8_t* s, uint8_t* d, int32_t n)
    {
        for (int32_t x = 0; x < n; ++x, s += 3, d += 4) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    }

#if defined(__x86_64__) || defined(__i386__)
    // Four pixels a turn: their twelve bytes spread to sixteen, the high
    // byte of each taken from the surface as it was. A load reads sixteen
    // bytes, so the last pixels of the row (whose load would pass its end)
    // go the plain way.
    __attribute__((target("ssse3"))) void Row32Ssse3(const uint8_t* s, uint8_t* d, int32_t n)
    {
        __m128i const spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
        __m128i const high = _mm_set1_epi32(int32_t(0xFF000000u));
        int32_t x = 0;
        // Six pixels must be left, not four: five hold 15 bytes, one less than the load reads. A
        // row of 10 takes two turns and leaves two pixels to Row32Plain.
        for (; x + 6 <= n; x += 4, s += 12, d += 16) {
            __m128i const pixels
                = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), spread);
            __m128i const old = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d)), high);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(pixels, old));
        }
        Row32Plain(s, d, n - x);
    }
#endif

    void Row32(const uint8_t* s, uint8_t* d, int32_t n)
    {
#if defined(__x86_64__) || defined(__i386__)
        // The processor is asked once, at the first row; later rows reuse the answer.
        static bool const haveSsse3 = __builtin_cpu_supports("ssse3");
        if (haveSsse3) {
            Row32Ssse3(s, d, n);
            return;
        }
#endif
        Row32Plain(s, d, n);
    }

} // namespace

bool ConvertFrameToSurface(const PackedDIB* frame, uint8_t* surface, int32_t pitch, int32_t width,
    int32_t height, const SurfaceFormat& format)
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
    // Where the sizes differ the top left part is kept: surface row 0 takes the frame's top row,
    // so a taller frame loses its bottom rows.
    int32_t const rows = std::min(height, frameHeight);
    // Follows from the frame's full width even when fewer columns are copied: 5 pixels take 15
    // bytes, padded to 16.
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
