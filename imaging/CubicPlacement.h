#pragma once
// Placing a picture into an axis-aligned rectangle with sub-pixel position
// and size through a four-tap cubic (Keys, a = -0.5) instead of the two-tap
// interpolation of PlaceSubPixel: for a copy hardly larger than its placed
// size, where a two-tap sample blurs most. Same geometry and edges as
// PlaceSubPixel: each partly covered edge pixel takes the covered share of
// the picture over what it held, pixels outside the rectangle keep their
// bytes, and the rows are handed over top-down as PlacedRows says. Taps
// beyond the picture take its edge pixel.
//
// Separable and in fixed point: each source row that is needed is filtered
// across with weights of 1/64 into 16-bit words, then four such rows are
// mixed down with weights of 1/16384 and rounded once to 8 bits. Both sets
// of weights sum to one exactly, so an even area keeps its value (white
// stays 255). The plain and the AVX2 forms give the same bytes.
//
// Thread: any, on pictures the caller owns; tables and rows are kept per
// thread.

#include "imaging/PackedDIB.h"
#include "imaging/SubPixelPlacement.h"

namespace vistrel {

/// Places the whole 24-bit `source` into `destination` (24-bit) at
/// (`left`, `top`), `width` x `height` in top-down destination pixels,
/// handing each row to `placed` when given. Returns 1, or 0 for bad
/// arguments (nothing written, no row handed over). The SSSE3 form and a
/// kernel this processor cannot run fall back to the plain form.
int PlaceCubic(const PackedDIB* source, PackedDIB* destination, double left, double top, double width,
    double height, PlacementKernel kernel = BestPlacementKernel(), const PlacedRows* placed = nullptr);

} // namespace vistrel
