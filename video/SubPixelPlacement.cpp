/*
 * Draws a 24-bit picture into a rectangle with fractional edges by bilinear interpolation in 1/256
 * steps. The columns are worked out once per call into tables of source offset, right-hand weight
 * and covered share. Then, for each destination row, two source rows are mixed into one scratch
 * row, which is interpolated across through those tables and blended over the old pixels by the
 * covered share. Tables and scratch row belong to the calling thread, so calls on different
 * threads do not disturb each other.
 */
#include "video/SubPixelPlacement.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vistrel {

namespace {

struct Scratch {
    std::vector<int32_t> columnOffset; ///< byte offset of the left source pixel
    std::vector<uint16_t> columnWeight; ///< weight of the right pixel, 0..256
    std::vector<uint16_t> columnCover; ///< covered share, 0..256
    std::vector<uint8_t> row; ///< one vertically interpolated source row
};

Scratch& ThreadScratch()
{
    thread_local Scratch scratch;
    return scratch;
}

// Grows but never shrinks, so after a wide picture the vectors are longer than a narrow one needs.
// Entries past the current count are stale and must not be read.
template <typename T> void Reserve(std::vector<T>& v, size_t n)
{
    if (v.size() < n)
        v.resize(n);
}

// The share of the unit interval [i, i + 1) that [a, b) covers, 0..256.
inline uint16_t Cover(int32_t i, double a, double b)
{
    // Without overlap the difference is zero or negative and the clamp makes it 0. With a = 2.25
    // and b beyond the pixel, pixel 2 gets 0.75 * 256 = 192.
    double const c = std::min(double(i + 1), b) - std::max(double(i), a);
    return uint16_t(std::clamp(std::lround(c * 256.0), 0L, 256L));
}

} // namespace

int PlaceSubPixel(const PackedDIB* source, PackedDIB* destination, double left, double top, double width,
    double height)
{
    if (!source || !destination || DIBBitCount(source) != 24 || DIBBitCount(destination) != 24)
        return 0;
    int32_t const sw = DIBWidth(source), sh = DIBHeight(source);
    int32_t const dw = DIBWidth(destination), dh = DIBHeight(destination);
    // The form !(width > 0) also rejects NaN, which width <= 0 would let through.
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || !(width > 0) || !(height > 0) || !std::isfinite(left)
        || !std::isfinite(top) || !std::isfinite(width) || !std::isfinite(height))
        return 0;
    double const right = left + width, bottom = top + height;
    // Floor and ceil take in the partly covered edge pixels: left 2.25 and width 4 give columns 2
    // to 6, with x1 = 7 exclusive.
    int32_t const x0 = int32_t(std::max(0.0, std::floor(left)));
    int32_t const x1 = int32_t(std::min(double(dw), std::ceil(right)));
    int32_t const y0 = int32_t(std::max(0.0, std::floor(top)));
    int32_t const y1 = int32_t(std::min(double(dh), std::ceil(bottom)));
    if (x1 <= x0 || y1 <= y0)
        return 1;

    int64_t const sStride = DIBRowStride(sw, 24), dStride = DIBRowStride(dw, 24);
    const uint8_t* sPixels = PackedDIBPixels(source);
    uint8_t* dPixels = PackedDIBPixels(destination);
    double const scaleX = sw / width, scaleY = sh / height;

    Scratch& s = ThreadScratch();
    int32_t const columns = x1 - x0;
    Reserve(s.columnOffset, size_t(columns));
    Reserve(s.columnWeight, size_t(columns));
    Reserve(s.columnCover, size_t(columns));
    // The interpolated row holds one spare pixel so that the right neighbour
    // of the last source pixel can be read without a test.
    Reserve(s.row, size_t(sw + 1) * 3);
    int32_t firstSource = sw, lastSource = 0;
    for (int32_t i = 0; i < columns; ++i) {
        int32_t const x = x0 + i;
        // The half-pixel shifts align pixel centres. Four source pixels placed at 0 with width 8
        // give scaleX 0.5, so x = 1 maps to 0.25: left pixel 0, right weight 64. The clamp repeats
        // the border pixel beyond the outermost centres.
        double const u = std::clamp((x + 0.5 - left) * scaleX - 0.5, 0.0, double(sw - 1));
        int32_t const u0 = std::min(int32_t(u), sw - 1);
        s.columnOffset[size_t(i)] = u0 * 3;
        // A fraction just below 1 rounds to the full 256, which a byte could not hold.
        s.columnWeight[size_t(i)] = uint16_t(std::lround((u - u0) * 256.0));
        s.columnCover[size_t(i)] = Cover(x, left, right);
        // Records which source columns are read, so that the vertical pass leaves out those
        // clipped away.
        firstSource = std::min(firstSource, u0);
        lastSource = std::max(lastSource, std::min(u0 + 1, sw - 1));
    }
    uint8_t* row = s.row.data();
    const int32_t* offsets = s.columnOffset.data();
    const uint16_t* weights = s.columnWeight.data();
    const uint16_t* covers = s.columnCover.data();
    size_t const spanBytes = size_t(lastSource - firstSource + 1) * 3;
    size_t const spanStart = size_t(firstSource) * 3;
    // The spare pixel repeats the last one.
    auto padRow = [&] {
        // If the span ends before the last column this copies stale bytes, but then no offset
        // reaches the spare pixel.
        std::memcpy(row + size_t(sw) * 3, row + size_t(sw - 1) * 3, 3);
    };

    for (int32_t y = y0; y < y1; ++y) {
        double const v = std::clamp((y + 0.5 - top) * scaleY - 0.5, 0.0, double(sh - 1));
        int32_t const v0 = std::min(int32_t(v), sh - 1);
        int32_t const v1 = std::min(v0 + 1, sh - 1);
        int32_t const wy = int32_t(std::lround((v - v0) * 256.0));
        // Top-down source rows to memory rows.
        const uint8_t* upper = sPixels + int64_t(sh - 1 - v0) * sStride;
        const uint8_t* lower = sPixels + int64_t(sh - 1 - v1) * sStride;
        if (wy == 0 || v1 == v0) {
            std::memcpy(row + spanStart, upper + spanStart, spanBytes);
        } else if (wy == 256) {
            std::memcpy(row + spanStart, lower + spanStart, spanBytes);
        } else {
            // Adding 128 rounds to nearest. The largest sum, 255 * 256 + 128, still shifts down to
            // 255, so the result fits a byte.
            int32_t const wu = 256 - wy;
            for (size_t k = spanStart; k < spanStart + spanBytes; ++k)
                row[k] = uint8_t((upper[k] * wu + lower[k] * wy + 128) >> 8);
        }
        padRow();

        uint16_t const coverY = Cover(y, top, bottom);
        // Rows lie bottom-up in memory, so top-down row y is found at dh - 1 - y.
        uint8_t* d = dPixels + int64_t(dh - 1 - y) * dStride + int64_t(x0) * 3;
        if (coverY == 256) {
            for (int32_t i = 0; i < columns; ++i, d += 3) {
                const uint8_t* p = row + offsets[i];
                int32_t const wx = weights[i], wl = 256 - wx;
                int32_t const b = (p[0] * wl + p[3] * wx + 128) >> 8;
                int32_t const g = (p[1] * wl + p[4] * wx + 128) >> 8;
                int32_t const r = (p[2] * wl + p[5] * wx + 128) >> 8;
                int32_t const cover = covers[i];
                // At full cover the old pixel would have weight 0, so storing directly gives the
                // same bytes as the blend.
                if (cover == 256) {
                    d[0] = uint8_t(b), d[1] = uint8_t(g), d[2] = uint8_t(r);
                } else {
                    d[0] = uint8_t((b * cover + d[0] * (256 - cover) + 128) >> 8);
                    d[1] = uint8_t((g * cover + d[1] * (256 - cover) + 128) >> 8);
                    d[2] = uint8_t((r * cover + d[2] * (256 - cover) + 128) >> 8);
                }
            }
        } else {
            for (int32_t i = 0; i < columns; ++i, d += 3) {
                const uint8_t* p = row + offsets[i];
                int32_t const wx = weights[i], wl = 256 - wx;
                // The shares of both directions multiply: a corner pixel half covered each way
                // gets (128 * 128 + 128) >> 8 = 64, a quarter.
                int32_t const cover = (covers[i] * coverY + 128) >> 8;
                for (int c = 0; c < 3; ++c) {
                    int32_t const value = (p[c] * wl + p[c + 3] * wx + 128) >> 8;
                    d[c] = uint8_t((value * cover + d[c] * (256 - cover) + 128) >> 8);
                }
            }
        }
    }
    return 1;
}

} // namespace vistrel
