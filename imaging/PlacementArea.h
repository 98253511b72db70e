#pragma once
// What the placements of a picture into a rectangle share (the two-tap
// PlaceSubPixel and the cubic PlaceCubic): the destination pixels the
// rectangle touches, the covered share of a partly covered edge pixel, and
// the rows handed over as they are left.
//
// Thread: any.

#include "imaging/PackedDIB.h"
#include "imaging/SubPixelPlacement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vistrel::placement {

template <typename T> void Reserve(std::vector<T>& v, size_t n)
{
    if (v.size() < n)
        v.resize(n);
}

/// The share of the unit interval [i, i + 1) that [a, b) covers, 0..256.
inline uint16_t Cover(int32_t i, double a, double b)
{
    double const c = std::min(double(i + 1), b) - std::max(double(i), a);
    return uint16_t(std::clamp(std::lround(c * 256.0), 0L, 256L));
}

/// `value` laid over `old` by the covered share `cover` (0..256).
inline uint8_t CoverBlend(int32_t value, int32_t old, int32_t cover)
{
    return uint8_t((value * cover + old * (256 - cover) + 128) >> 8);
}

/// A source of `sw` x `sh` placed at (`left`, `top`), `width` x `height`,
/// into a destination of `dw` x `dh`: the columns [x0, x1) and rows [y0, y1)
/// it touches (top-down) and its right and bottom edges.
struct PlacementArea {
    int32_t sw = 0, sh = 0, dw = 0, dh = 0;
    double right = 0, bottom = 0;
    int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;

    bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

/// False for sizes that are not positive or a geometry that is not finite.
inline bool PlacementAreaOf(int32_t sw, int32_t sh, int32_t dw, int32_t dh, double left, double top, double width,
    double height, PlacementArea& a)
{
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || !(width > 0) || !(height > 0) || !std::isfinite(left)
        || !std::isfinite(top) || !std::isfinite(width) || !std::isfinite(height))
        return false;
    a.sw = sw, a.sh = sh, a.dw = dw, a.dh = dh;
    a.right = left + width, a.bottom = top + height;
    a.x0 = int32_t(std::max(0.0, std::floor(left)));
    a.x1 = int32_t(std::min(double(dw), std::ceil(a.right)));
    a.y0 = int32_t(std::max(0.0, std::floor(top)));
    a.y1 = int32_t(std::min(double(dh), std::ceil(a.bottom)));
    return true;
}

/// Hands the destination's rows top-down from `from` up to `to` to
/// `placed`, when it is given.
inline void HandRowsOver(const PlacedRows* placed, uint8_t* pixels, int64_t stride, int32_t height, int32_t from,
    int32_t to)
{
    if (placed && placed->finish)
        for (int32_t y = from; y < to; ++y)
            placed->finish(placed->context, pixels + int64_t(height - 1 - y) * stride, height - 1 - y);
}

/// Where a 24-bit placement writes: its area, the destination's rows and
/// whom they are handed to.
struct PlacedDestination {
    PlacementArea area;
    uint8_t* pixels = nullptr;
    int64_t stride = 0;
    const PlacedRows* placed = nullptr;

    /// Hands the rows top-down from `from` up to `to` over.
    void HandOver(int32_t from, int32_t to) const { HandRowsOver(placed, pixels, stride, area.dh, from, to); }
};

enum class PlacementStart : uint8_t {
    Bad, ///< bad arguments: nothing written, no row handed over
    Done, ///< the rectangle touches no pixel: every row handed over
    Go, ///< the rows above the rectangle handed over, the rest to place
};

/// The start of placing 24-bit `source` into 24-bit `destination` at
/// (`left`, `top`), `width` x `height`.
inline PlacementStart StartPlacement(const PackedDIB* source, PackedDIB* destination, double left, double top,
    double width, double height, const PlacedRows* placed, PlacedDestination& to)
{
    if (!source || !destination || DIBBitCount(source) != 24 || DIBBitCount(destination) != 24
        || !PlacementAreaOf(DIBWidth(source), DIBHeight(source), DIBWidth(destination), DIBHeight(destination), left,
            top, width, height, to.area))
        return PlacementStart::Bad;
    to.pixels = PackedDIBPixels(destination);
    to.stride = DIBRowStride(to.area.dw, 24);
    to.placed = placed;
    if (to.area.Empty()) {
        to.HandOver(0, to.area.dh);
        return PlacementStart::Done;
    }
    to.HandOver(0, to.area.y0);
    return PlacementStart::Go;
}

} // namespace vistrel::placement
