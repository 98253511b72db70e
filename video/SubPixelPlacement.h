#pragma once
// Placing a picture into an axis-aligned rectangle with sub-pixel position
// and size: bilinear interpolation inside, and at the rectangle's edges each
// destination pixel takes the covered share of the picture over what it
// held. Pixels outside the rectangle keep their bytes. This is the placement
// of animated layers, so a slow pan or zoom moves smoothly instead of in
// whole pixels.
//
// Thread: any, on pictures the caller owns. Scratch rows are kept per thread
// and grow only when a wider picture comes, so a frame allocates nothing.

#include "imaging/PackedDIB.h"

namespace vistrel {

/// Places the whole 24-bit `source` into `destination` (24-bit) at
/// (`left`, `top`), `width` x `height` in top-down destination pixels.
/// Returns 1, or 0 for bad arguments (nothing written).
int PlaceSubPixel(const PackedDIB* source, PackedDIB* destination, double left, double top, double width,
    double height);

} // namespace vistrel
