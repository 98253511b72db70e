#pragma once
// Placing a picture into an axis-aligned rectangle with sub-pixel position
// and size: bilinear interpolation inside, and at the rectangle's edges each
// destination pixel takes the covered share of the picture over what it
// held. Pixels outside the rectangle keep their bytes. This is the placement
// of animated layers, so a slow pan or zoom moves smoothly instead of in
// whole pixels.
//
// The interpolation is separable and in fixed point: each source row that is
// needed is first interpolated across (weights of 1/256, kept exact in 16
// bits), then two such rows are mixed down (weights of 1/32768) and rounded
// once to 8 bits. The plain and the vector forms give the same bytes.
//
// Thread: any, on pictures the caller owns. Tables and interpolated rows are
// kept per thread and grow only when a wider picture comes, so a frame
// allocates nothing.

#include "imaging/PackedDIB.h"

#include <cstdint>

namespace vistrel {

/// The forms of the placement: plain C++, 128-bit SSSE3, 256-bit AVX2.
enum class PlacementKernel : uint8_t { Plain, Ssse3, Avx2 };

/// The fastest form this processor runs, or Plain when the user has turned
/// the fast pixel paths off. Read at every call.
PlacementKernel BestPlacementKernel() noexcept;

/// True when this processor can run `kernel`.
bool PlacementKernelRunnable(PlacementKernel kernel) noexcept;

/// Rows of pixels to place from or into: `channels` bytes per pixel (1, 3
/// or 4, each channel treated alike), `height` rows bottom-up in memory,
/// `stride` bytes apart.
struct PixelPlane {
    uint8_t* bits = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int64_t stride = 0;
    int32_t channels = 0;
};

/// The plain form of the placement for rows of any channel count (alpha
/// planes, 32-bit pictures): on 3 channels it writes the bytes PlaceSubPixel
/// writes, and on one channel of a picture's plane the same geometry and
/// weights. Returns 1, or 0 for bad arguments or differing channel counts
/// (nothing written).
int PlaceSubPixelRows(const PixelPlane& source, const PixelPlane& destination, double left, double top, double width,
    double height);

/// What is done to each row of the destination as soon as the placement has
/// left it as it stays, while its bytes are still in the cache: `finish`
/// gets `context`, the row's first byte and its index in memory (0 the
/// bottom row). The rows come top-down (memory rows from the height - 1
/// down to 0), every row of the destination once, those outside the
/// rectangle too, so that a pass over the whole picture after the placement
/// can be made row by row instead.
struct PlacedRows {
    void (*finish)(void* context, uint8_t* row, int32_t memoryRow) = nullptr;
    void* context = nullptr;
};

/// Places the whole 24-bit `source` into `destination` (24-bit) at
/// (`left`, `top`), `width` x `height` in top-down destination pixels,
/// handing each row to `placed` when given. Returns 1, or 0 for bad
/// arguments (nothing written, no row handed over). A kernel this processor
/// cannot run falls back to the plain form.
int PlaceSubPixel(const PackedDIB* source, PackedDIB* destination, double left, double top, double width,
    double height, PlacementKernel kernel = BestPlacementKernel(), const PlacedRows* placed = nullptr);

} // namespace vistrel
