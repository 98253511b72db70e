#pragma once
// The two row walks under every picture scaler: nearest neighbour and
// bilinear, over raw pixel rows with 16.16 fixed-point steps. The scalers in
// Scaling.h work out the rectangles and steps and call these.

#include <cstdint>

namespace vistrel {

/// Rows of pixels in memory, row 0 first (the bottom row of a picture).
/// `bits` points at the first pixel to read or write; `rows` and `columns`
/// count what may be touched from there.
struct PixelBlock {
    uint8_t* bits = nullptr;
    int32_t stride = 0;         ///< bytes from one row to the next
    int32_t bytesPerPixel = 0;  ///< 1, 3 or 4
    int32_t rows = 0;
    int32_t columns = 0;
};

/// Nearest-neighbour walk: writes `destination.columns` x `destination.rows`
/// pixels of `outBytes` bytes (3 for pictures, 1 for planes) from `source`,
/// stepping `xStep` and `yStep` (16.16) per destination pixel and row. The
/// columns advance before each pixel is taken, the rows after each row is
/// filled; a destination row whose source row did not change is a copy of the
/// row before it. When both steps are 65536 the rows are copied directly.
/// From a 4-byte source the first three bytes of each pixel are taken.
/// Reads never leave `source`. Large destinations are computed on several
/// threads; the column and row tables are allocated, and when they cannot
/// be, the walk goes one pixel at a time (PlainNearestWalk).
void NearestWalk(const PixelBlock& source, const PixelBlock& destination, int32_t outBytes,
                 int64_t xStep, int64_t yStep) noexcept;

/// Bilinear walk over `channels` bytes per pixel (3 or 1) of both blocks:
/// each destination pixel interpolates the source pixel pair it lies between
/// in the current source row and the row above it (never above the block's
/// last row), first across and then up, in integer arithmetic rounded to the
/// nearest level at each stage (so that a picture keeps its levels). A destination
/// row that did not reach a new source row is first written as a copy of the
/// row before it and then replaced by the rounded average of its neighbours once the
/// next row is computed. When both steps are 65536 the rows are copied.
/// Reads never leave `source`. Threads and tables as NearestWalk; the
/// one-pixel-at-a-time form is PlainBilinearWalk.
void BilinearWalk(const PixelBlock& source, const PixelBlock& destination, int32_t channels,
                  int64_t xStep, int64_t yStep) noexcept;

/// The walks one pixel at a time, in the order the rules are stated, on the
/// calling thread and without allocating. Same bytes as the walks above.
void PlainNearestWalk(const PixelBlock& source, const PixelBlock& destination, int32_t outBytes,
                      int64_t xStep, int64_t yStep) noexcept;
void PlainBilinearWalk(const PixelBlock& source, const PixelBlock& destination, int32_t channels,
                       int64_t xStep, int64_t yStep) noexcept;

}  // namespace vistrel
