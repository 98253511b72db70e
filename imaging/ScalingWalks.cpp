#include "imaging/ScalingWalks.h"

#include "imaging/FastMem.h"

#include <algorithm>

namespace vistrel {

namespace {

constexpr int64_t kOne = 65536;

void CopyRowsDirect(const PixelBlock& src, const PixelBlock& dst, int32_t outBytes)
{
    int32_t const rows = std::min(src.rows, dst.rows);
    int32_t const columns = std::min(src.columns, dst.columns);
    size_t const rowBytes = size_t(columns) * size_t(outBytes);
    if (src.bytesPerPixel == outBytes && src.stride == dst.stride && size_t(src.stride) == rowBytes) {
        FastMemCopy(dst.bits, src.bits, rowBytes * size_t(rows));
        return;
    }
    for (int32_t r = 0; r < rows; ++r) {
        const uint8_t* s = src.bits + int64_t(r) * src.stride;
        uint8_t* d = dst.bits + int64_t(r) * dst.stride;
        if (src.bytesPerPixel == outBytes) {
            FastMemCopy(d, s, rowBytes);
            continue;
        }
        for (int32_t c = 0; c < columns; ++c, s += src.bytesPerPixel, d += outBytes)
            for (int32_t b = 0; b < outBytes; ++b)
                d[b] = s[b];
    }
}

}  // namespace

void NearestWalk(const PixelBlock& src, const PixelBlock& dst, int32_t outBytes, int64_t xStep,
                 int64_t yStep) noexcept
{
    if (src.rows <= 0 || src.columns <= 0 || dst.rows <= 0 || dst.columns <= 0)
        return;
    if (xStep == kOne && yStep == kOne) {
        CopyRowsDirect(src, dst, outBytes);
        return;
    }
    size_t const rowBytes = size_t(dst.columns) * size_t(outBytes);
    int64_t a = 0;
    int32_t sourceRow = 0;
    for (int32_t i = 0; i < dst.rows; ++i) {
        uint8_t* d = dst.bits + int64_t(i) * dst.stride;
        a += yStep;
        if (i > 0 && a < kOne) {
            FastMemCopy(d, d - dst.stride, rowBytes);
            continue;
        }
        const uint8_t* row = src.bits + int64_t(std::min(sourceRow, src.rows - 1)) * src.stride;
        int64_t s = 0;
        int32_t column = 0;
        for (int32_t j = 0; j < dst.columns; ++j, d += outBytes) {
            s += xStep;
            if (s > kOne) {
                int64_t const n = (s - 1) >> 16;
                column += int32_t(n);
                s -= n * kOne;
            }
            const uint8_t* p = row + int64_t(std::min(column, src.columns - 1)) * src.bytesPerPixel;
            for (int32_t b = 0; b < outBytes; ++b)
                d[b] = p[b];
        }
        if (a > kOne) {
            int64_t const n = (a - 1) >> 16;
            sourceRow += int32_t(n);
            a -= n * kOne;
        }
    }
}

namespace {

// One destination row of the bilinear walk from source rows `r` and `rUp`
// with vertical weight `o` (16 bits of fraction).
void BilinearRow(const uint8_t* r, const uint8_t* rUp, int32_t sourceColumns, uint8_t* d, int32_t columns,
                 int32_t channels, int64_t xStep, int64_t o)
{
    int64_t c = 0;
    int32_t p1 = 0;
    int32_t p0 = 0;
    for (int32_t j = 0; j < columns; ++j, d += channels) {
        int64_t const f = c + xStep;
        if (f >= kOne + 1) {
            int64_t const n = (f - 1) >> 16;
            // Bounded to the block: the steps of the clipped scalers come from
            // floating-point factors and may round one pixel past the edge.
            p1 = std::min(int32_t(p1 + n), sourceColumns - 1);
            p0 = std::max(p1 - 1, 0);
            c = f - n * kOne;
        } else {
            c = f;
        }
        const uint8_t* P0 = r + int64_t(p0) * channels;
        const uint8_t* P1 = r + int64_t(p1) * channels;
        const uint8_t* Q0 = rUp + int64_t(p0) * channels;
        const uint8_t* Q1 = rUp + int64_t(p1) * channels;
        for (int32_t k = 0; k < channels; ++k) {
            // Signed differences and arithmetic shifts; each stage is cut to 8 bits.
            uint8_t const top = uint8_t(P0[k] + ((int64_t(P1[k]) - P0[k]) * c >> 16));
            uint8_t const bottom = uint8_t(Q0[k] + ((int64_t(Q1[k]) - Q0[k]) * c >> 16));
            d[k] = uint8_t(top + ((int64_t(bottom) - top) * o >> 16));
        }
    }
}

}  // namespace

void BilinearWalk(const PixelBlock& src, const PixelBlock& dst, int32_t channels, int64_t xStep,
                  int64_t yStep) noexcept
{
    if (src.rows <= 0 || src.columns <= 0 || dst.rows <= 0 || dst.columns <= 0)
        return;
    if (xStep == kOne && yStep == kOne) {
        CopyRowsDirect(src, dst, channels);
        return;
    }
    size_t const rowBytes = size_t(dst.columns) * size_t(channels);
    int64_t o = 0;
    int32_t sourceRow = 0;
    bool previousIsCopy = false;
    for (int32_t i = 0; i < dst.rows; ++i) {
        uint8_t* d = dst.bits + int64_t(i) * dst.stride;
        int64_t w = o + yStep;
        if (i == 0 || w >= kOne) {
            const uint8_t* r = src.bits + int64_t(sourceRow) * src.stride;
            const uint8_t* rUp = src.bits + int64_t(std::min(sourceRow + 1, src.rows - 1)) * src.stride;
            BilinearRow(r, rUp, src.columns, d, dst.columns, channels, xStep, o);
            if (previousIsCopy) {
                // The copied row lay between two computed rows: smooth it.
                uint8_t* prev = d - dst.stride;
                for (size_t b = 0; b < rowBytes; ++b)
                    prev[b] = uint8_t((prev[b] + d[b]) >> 1);
                previousIsCopy = false;
            }
            if (w > kOne) {
                int64_t const n = (w - 1) >> 16;
                sourceRow = std::min(int32_t(sourceRow + n), src.rows - 1);
                w -= n * kOne;
            }
        } else {
            FastMemCopy(d, d - dst.stride, rowBytes);
            previousIsCopy = true;
        }
        o = w;
    }
}

}  // namespace vistrel
