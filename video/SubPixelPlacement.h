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

/// Places the whole 24-bit `source` into `destination` (24-bit) at
/// (`left`, `top`), `width` x `height` in top-down destination pixels.
/// Returns 1, or 0 for bad arguments (nothing written). A kernel this
/// processor cannot run falls back to the plain form.
int PlaceSubPixel(const PackedDIB* source, PackedDIB* destination, double left, double top, double width,
    double height, PlacementKernel kernel = BestPlacementKernel());

} // namespace vistrel
