#include "imaging/ScalingWalks.h"

#include "imaging/FastMem.h"

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#define VISTREL_WALK_SSE2 1
#endif

namespace vistrel {

namespace {

constexpr int64_t kWalkOne = 65536;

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

void PlainNearestWalk(const PixelBlock& src, const PixelBlock& dst, int32_t outBytes, int64_t xStep,
                 int64_t yStep) noexcept
{
    if (src.rows <= 0 || src.columns <= 0 || dst.rows <= 0 || dst.columns <= 0)
        return;
    if (xStep == kWalkOne && yStep == kWalkOne) {
        CopyRowsDirect(src, dst, outBytes);
        return;
    }
    size_t const rowBytes = size_t(dst.columns) * size_t(outBytes);
    int64_t a = 0;
    int32_t sourceRow = 0;
    for (int32_t i = 0; i < dst.rows; ++i) {
        uint8_t* d = dst.bits + int64_t(i) * dst.stride;
        a += yStep;
        if (i > 0 && a < kWalkOne) {
            FastMemCopy(d, d - dst.stride, rowBytes);
            continue;
        }
        const uint8_t* row = src.bits + int64_t(std::min(sourceRow, src.rows - 1)) * src.stride;
        int64_t s = 0;
        int32_t column = 0;
        for (int32_t j = 0; j < dst.columns; ++j, d += outBytes) {
            s += xStep;
            if (s > kWalkOne) {
                int64_t const n = (s - 1) >> 16;
                column += int32_t(n);
                s -= n * kWalkOne;
            }
            const uint8_t* p = row + int64_t(std::min(column, src.columns - 1)) * src.bytesPerPixel;
            for (int32_t b = 0; b < outBytes; ++b)
                d[b] = p[b];
        }
        if (a > kWalkOne) {
            int64_t const n = (a - 1) >> 16;
            sourceRow += int32_t(n);
            a -= n * kWalkOne;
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
        if (f >= kWalkOne + 1) {
            int64_t const n = (f - 1) >> 16;
            // Bounded to the block: the steps of the clipped scalers come from
            // floating-point factors and may round one pixel past the edge.
            p1 = std::min(int32_t(p1 + n), sourceColumns - 1);
            p0 = std::max(p1 - 1, 0);
            c = f - n * kWalkOne;
        } else {
            c = f;
        }
        const uint8_t* P0 = r + int64_t(p0) * channels;
        const uint8_t* P1 = r + int64_t(p1) * channels;
        const uint8_t* Q0 = rUp + int64_t(p0) * channels;
        const uint8_t* Q1 = rUp + int64_t(p1) * channels;
        for (int32_t k = 0; k < channels; ++k) {
            // Signed differences, rounded to the nearest level at each stage
            // (a floor at every stage would darken the picture by a level).
            uint8_t const top = uint8_t(P0[k] + (((int64_t(P1[k]) - P0[k]) * c + 0x8000) >> 16));
            uint8_t const bottom = uint8_t(Q0[k] + (((int64_t(Q1[k]) - Q0[k]) * c + 0x8000) >> 16));
            d[k] = uint8_t(top + (((int64_t(bottom) - top) * o + 0x8000) >> 16));
        }
    }
}

}  // namespace

void PlainBilinearWalk(const PixelBlock& src, const PixelBlock& dst, int32_t channels, int64_t xStep,
                  int64_t yStep) noexcept
{
    if (src.rows <= 0 || src.columns <= 0 || dst.rows <= 0 || dst.columns <= 0)
        return;
    if (xStep == kWalkOne && yStep == kWalkOne) {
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
        if (i == 0 || w >= kWalkOne) {
            const uint8_t* r = src.bits + int64_t(sourceRow) * src.stride;
            const uint8_t* rUp = src.bits + int64_t(std::min(sourceRow + 1, src.rows - 1)) * src.stride;
            BilinearRow(r, rUp, src.columns, d, dst.columns, channels, xStep, o);
            if (previousIsCopy) {
                // The copied row lay between two computed rows: smooth it.
                uint8_t* prev = d - dst.stride;
                for (size_t b = 0; b < rowBytes; ++b)
                    prev[b] = uint8_t((prev[b] + d[b] + 1) >> 1);
                previousIsCopy = false;
            }
            if (w > kWalkOne) {
                int64_t const n = (w - 1) >> 16;
                sourceRow = std::min(int32_t(sourceRow + n), src.rows - 1);
                w -= n * kWalkOne;
            }
        } else {
            FastMemCopy(d, d - dst.stride, rowBytes);
            previousIsCopy = true;
        }
        o = w;
    }
}

// ---- The walks by tables ----
//
// The column walk is the same for every destination row and the row walk
// does not depend on the pixels, so both are worked out once into tables.
// The rows that are computed do not depend on each other and are computed
// in parallel for large pictures; the copied rows (and the smoothing of a
// copy by its successor) follow in one pass in row order, which gives the
// same bytes as the row-by-row walk.

namespace {

// Destination pictures below this many pixels are not worth the threads.
constexpr int64_t kParallelPixels = 1 << 16;

struct RowPlan {
    int32_t sourceRow = 0;
    int32_t weight = 0;  // bilinear: the vertical fraction, below 65536
    bool computed = false;
};

template <typename Body>
void ForComputedRows(const std::vector<int32_t>& rows, int64_t pixelsPerRow, const Body& body)
{
    int64_t const pixels = int64_t(rows.size()) * pixelsPerRow;
    if (pixels < kParallelPixels) {
        for (int32_t i : rows)
            body(i);
        return;
    }
    int const stripes = int(std::min<size_t>(rows.size(), 64));
    cv::parallel_for_(
        cv::Range(0, int(rows.size())),
        [&](const cv::Range& range) {
            for (int k = range.start; k < range.end; ++k)
                body(rows[size_t(k)]);
        },
        stripes);
}

// Fills the copied rows from their predecessors and smooths each last copy
// before a computed row, in row order.
void FinishCopiedRows(const PixelBlock& dst, const std::vector<RowPlan>& plan, size_t rowBytes, bool smooth)
{
    bool previousIsCopy = false;
    for (int32_t i = 0; i < dst.rows; ++i) {
        uint8_t* d = dst.bits + int64_t(i) * dst.stride;
        if (!plan[size_t(i)].computed) {
            FastMemCopy(d, d - dst.stride, rowBytes);
            previousIsCopy = true;
            continue;
        }
        if (previousIsCopy && smooth) {
            uint8_t* prev = d - dst.stride;
            for (size_t b = 0; b < rowBytes; ++b)
                prev[b] = uint8_t((prev[b] + d[b] + 1) >> 1);
        }
        previousIsCopy = false;
    }
}

std::vector<int32_t> ComputedRows(const std::vector<RowPlan>& plan)
{
    std::vector<int32_t> rows;
    for (size_t i = 0; i < plan.size(); ++i)
        if (plan[i].computed)
            rows.push_back(int32_t(i));
    return rows;
}

uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// ---- Nearest neighbour ----

void TableNearestWalk(const PixelBlock& src, const PixelBlock& dst, int32_t outBytes, int64_t xStep,
                      int64_t yStep)
{
    std::vector<RowPlan> plan(size_t(dst.rows));
    int64_t a = 0;
    int32_t sourceRow = 0;
    for (int32_t i = 0; i < dst.rows; ++i) {
        a += yStep;
        if (i > 0 && a < kWalkOne)
            continue;
        plan[size_t(i)] = { std::min(sourceRow, src.rows - 1), 0, true };
        if (a > kWalkOne) {
            int64_t const n = (a - 1) >> 16;
            sourceRow += int32_t(n);
            a -= n * kWalkOne;
        }
    }
    // Byte offset of the source pixel of every destination column.
    std::vector<int32_t> offsets(size_t(dst.columns));
    int64_t s = 0;
    int32_t column = 0;
    int32_t wide = 0;  // columns before this one may be read 4 bytes at a time
    for (int32_t j = 0; j < dst.columns; ++j) {
        s += xStep;
        if (s > kWalkOne) {
            int64_t const n = (s - 1) >> 16;
            column += int32_t(n);
            s -= n * kWalkOne;
        }
        int32_t const c = std::min(column, src.columns - 1);
        offsets[size_t(j)] = c * src.bytesPerPixel;
        if (c < src.columns - 1 || src.bytesPerPixel == 4)
            wide = j + 1;
    }
    // The last destination pixel is never written 4 bytes wide.
    wide = std::min(wide, dst.columns - 1);

    ForComputedRows(ComputedRows(plan), dst.columns, [&](int32_t i) {
        const uint8_t* row = src.bits + int64_t(plan[size_t(i)].sourceRow) * src.stride;
        uint8_t* d = dst.bits + int64_t(i) * dst.stride;
        const int32_t* off = offsets.data();
        if (outBytes == 1) {
            for (int32_t j = 0; j < dst.columns; ++j)
                d[j] = row[off[j]];
            return;
        }
        int32_t j = 0;
        // Four bytes read and written per pixel; the fourth is overwritten
        // by the next pixel.
        for (; j < wide; ++j) {
            uint32_t const v = Load32(row + off[j]);
            std::memcpy(d + 3 * j, &v, 4);
        }
        for (; j < dst.columns; ++j) {
            const uint8_t* p = row + off[j];
            d[3 * j] = p[0];
            d[3 * j + 1] = p[1];
            d[3 * j + 2] = p[2];
        }
    });
    FinishCopiedRows(dst, plan, size_t(dst.columns) * size_t(outBytes), false);
}

// ---- Bilinear ----

// A column of the bilinear walk: the pixel pair and the horizontal fraction.
// A fraction of a whole pixel is stored as the pair (p1, p1) with fraction 0,
// which gives the same bytes.
struct BilinearColumns {
    std::vector<int32_t> p0, p1;      // pixel indices
    std::vector<uint16_t> fraction;   // below 65536
    std::vector<uint16_t> lanes;      // the fraction 4 times per column (vector form)
    int32_t wide = 0;                 // columns before this one may be read 4 bytes at a time
};

BilinearColumns PlanBilinearColumns(int32_t sourceColumns, int32_t columns, int64_t xStep)
{
    BilinearColumns t;
    t.p0.resize(size_t(columns));
    t.p1.resize(size_t(columns));
    t.fraction.resize(size_t(columns));
    t.lanes.resize(size_t(columns) * 4);
    int64_t c = 0;
    int32_t p1 = 0, p0 = 0;
    for (int32_t j = 0; j < columns; ++j) {
        int64_t const f = c + xStep;
        if (f >= kWalkOne + 1) {
            int64_t const n = (f - 1) >> 16;
            p1 = std::min(int32_t(p1 + n), sourceColumns - 1);
            p0 = std::max(p1 - 1, 0);
            c = f - n * kWalkOne;
        } else {
            c = f;
        }
        bool const whole = c == kWalkOne;
        t.p0[size_t(j)] = whole ? p1 : p0;
        t.p1[size_t(j)] = p1;
        t.fraction[size_t(j)] = whole ? 0 : uint16_t(c);
        for (int k = 0; k < 4; ++k)
            t.lanes[size_t(j) * 4 + size_t(k)] = t.fraction[size_t(j)];
        if (p1 < sourceColumns - 1)
            t.wide = j + 1;
    }
    return t;
}

inline uint8_t Lerp(int32_t a, int32_t b, int32_t weight)
{
    // Signed difference, rounded to the nearest level.
    return uint8_t(a + (((b - a) * weight + 0x8000) >> 16));
}

template <int Channels>
void BilinearPixels(const uint8_t* r, const uint8_t* u, const BilinearColumns& t, int32_t from, int32_t to,
                    uint8_t* d, int32_t o)
{
    for (int32_t j = from; j < to; ++j) {
        const uint8_t* P0 = r + t.p0[size_t(j)] * Channels;
        const uint8_t* P1 = r + t.p1[size_t(j)] * Channels;
        const uint8_t* Q0 = u + t.p0[size_t(j)] * Channels;
        const uint8_t* Q1 = u + t.p1[size_t(j)] * Channels;
        int32_t const c = t.fraction[size_t(j)];
        for (int k = 0; k < Channels; ++k) {
            uint8_t const top = Lerp(P0[k], P1[k], c);
            uint8_t const bottom = Lerp(Q0[k], Q1[k], c);
            d[j * Channels + k] = Lerp(top, bottom, o);
        }
    }
}

#ifdef VISTREL_WALK_SSE2
// a + floor(((b - a) x w + 32768) / 65536) on 16-bit lanes for w in
// 0..65535: the signed high product takes w as w - 65536 from 32768 on,
// which the masked difference puts right; the rounding is the top bit of the
// product's low half (the same for either reading of w).
inline __m128i LerpLanes(__m128i a, __m128i b, __m128i w, __m128i wNegative)
{
    __m128i const diff = _mm_sub_epi16(b, a);
    __m128i const round = _mm_srli_epi16(_mm_mullo_epi16(diff, w), 15);
    return _mm_add_epi16(a,
        _mm_add_epi16(_mm_add_epi16(_mm_mulhi_epi16(diff, w), _mm_and_si128(diff, wNegative)), round));
}

inline __m128i PixelPair(const uint8_t* row, int32_t first, int32_t second)
{
    __m128i const v = _mm_set_epi32(0, 0, int(Load32(row + 3 * second)), int(Load32(row + 3 * first)));
    return _mm_unpacklo_epi8(v, _mm_setzero_si128());
}

// Two pixels of three channels per step, each channel on its own lane.
int32_t BilinearPairs3(const uint8_t* r, const uint8_t* u, const BilinearColumns& t, int32_t columns,
                       uint8_t* d, int32_t o)
{
    int32_t const end = std::min(t.wide, columns - 1) & ~1;
    __m128i const ow = _mm_set1_epi16(int16_t(o));
    __m128i const on = _mm_srai_epi16(ow, 15);
    int32_t j = 0;
    for (; j < end; j += 2) {
        int32_t const a0 = t.p0[size_t(j)], a1 = t.p0[size_t(j) + 1];
        int32_t const b0 = t.p1[size_t(j)], b1 = t.p1[size_t(j) + 1];
        __m128i const cw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.lanes.data() + size_t(j) * 4));
        __m128i const cn = _mm_srai_epi16(cw, 15);
        __m128i const top = LerpLanes(PixelPair(r, a0, a1), PixelPair(r, b0, b1), cw, cn);
        __m128i const bottom = LerpLanes(PixelPair(u, a0, a1), PixelPair(u, b0, b1), cw, cn);
        __m128i const result = LerpLanes(top, bottom, ow, on);
        uint64_t const v = uint64_t(_mm_cvtsi128_si64(_mm_packus_epi16(result, result)));
        uint64_t const packed = (v & 0xFFFFFFu) | ((v >> 8) & 0xFFFFFF000000u);
        std::memcpy(d + 3 * j, &packed, 6);
    }
    return j;
}
#endif

void TableBilinearWalk(const PixelBlock& src, const PixelBlock& dst, int32_t channels, int64_t xStep,
                       int64_t yStep)
{
    std::vector<RowPlan> plan(size_t(dst.rows));
    int64_t o = 0;
    int32_t sourceRow = 0;
    for (int32_t i = 0; i < dst.rows; ++i) {
        int64_t w = o + yStep;
        if (i == 0 || w >= kWalkOne) {
            plan[size_t(i)] = { sourceRow, int32_t(o), true };
            if (w > kWalkOne) {
                int64_t const n = (w - 1) >> 16;
                sourceRow = std::min(int32_t(sourceRow + n), src.rows - 1);
                w -= n * kWalkOne;
            }
        }
        o = w;
    }
    BilinearColumns const columns = PlanBilinearColumns(src.columns, dst.columns, xStep);

    ForComputedRows(ComputedRows(plan), dst.columns, [&](int32_t i) {
        RowPlan const& p = plan[size_t(i)];
        int32_t const up = std::min(p.sourceRow + 1, src.rows - 1);
        const uint8_t* r = src.bits + int64_t(p.sourceRow) * src.stride;
        const uint8_t* u = src.bits + int64_t(up) * src.stride;
        int32_t weight = p.weight;
        if (weight == kWalkOne) {
            // A whole row up: the result is the upper row's.
            r = u;
            weight = 0;
        }
        uint8_t* d = dst.bits + int64_t(i) * dst.stride;
        if (channels == 1) {
            BilinearPixels<1>(r, u, columns, 0, dst.columns, d, weight);
            return;
        }
        int32_t done = 0;
#ifdef VISTREL_WALK_SSE2
        done = BilinearPairs3(r, u, columns, dst.columns, d, weight);
#endif
        BilinearPixels<3>(r, u, columns, done, dst.columns, d, weight);
    });
    FinishCopiedRows(dst, plan, size_t(dst.columns) * size_t(channels), true);
}

}  // namespace

void NearestWalk(const PixelBlock& src, const PixelBlock& dst, int32_t outBytes, int64_t xStep,
                 int64_t yStep) noexcept
{
    if (src.rows <= 0 || src.columns <= 0 || dst.rows <= 0 || dst.columns <= 0)
        return;
    if (xStep == kWalkOne && yStep == kWalkOne) {
        CopyRowsDirect(src, dst, outBytes);
        return;
    }
    try {
        TableNearestWalk(src, dst, outBytes, xStep, yStep);
    } catch (const std::bad_alloc&) {
        PlainNearestWalk(src, dst, outBytes, xStep, yStep);
    }
}

void BilinearWalk(const PixelBlock& src, const PixelBlock& dst, int32_t channels, int64_t xStep,
                  int64_t yStep) noexcept
{
    if (src.rows <= 0 || src.columns <= 0 || dst.rows <= 0 || dst.columns <= 0)
        return;
    if (xStep == kWalkOne && yStep == kWalkOne) {
        CopyRowsDirect(src, dst, channels);
        return;
    }
    try {
        TableBilinearWalk(src, dst, channels, xStep, yStep);
    } catch (const std::bad_alloc&) {
        PlainBilinearWalk(src, dst, channels, xStep, yStep);
    }
}

}  // namespace vistrel
