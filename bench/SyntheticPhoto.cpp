/*
 * Fills a new 24-bit frame from sine formulas of position and seed alone, so equal arguments give
 * equal pixels.
 */
#include "SyntheticPhoto.h"

#include "imaging/PackedDIB.h"

#include <cmath>

namespace vistrel::bench {

PackedDIB* MakePhoto(int32_t width, int32_t height, int seed)
{
    PackedDIB* dib = nullptr;
    AllocFrameDIB(dib, width, height, 24);
    int64_t const stride = DIBRowStride(width, 24);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = PackedDIBPixels(dib) + y * stride;
        for (int32_t x = 0; x < width; ++x) {
            double const u = double(x) / width, v = double(y) / height;
            // The amplitudes keep each channel within a byte before the cast: 27 to 227 here, 7 to
            // 247 and 17 to 237 below.
            row[x * 3 + 0] = uint8_t(127 + 100 * std::sin(6 * u + seed) * std::cos(5 * v));
            // The last term uses pixel indices, not fractions, so its ripple stays about 17 by 22
            // pixels at any picture size.
            row[x * 3 + 1] = uint8_t(127 + 90 * std::sin(17 * u * v + seed) + 30 * std::sin(x * 0.37) * std::sin(y * 0.29));
            row[x * 3 + 2] = uint8_t(127 + 110 * std::cos(9 * v - seed) * std::sin(3 * u));
        }
    }
    return dib;
}

} // namespace vistrel::bench
