#pragma once
// Scaling of packed YUY2 frames (Y0 U Y1 V per pixel pair), for DV frames
// copied directly into an export frame of another size: luma is blended
// with its right neighbour by the 8.8 fixed-point position, each pair takes
// the chroma of the source pair that holds its first luma sample, and rows
// are blended with the next source row by the vertical fraction.

#include "imaging/PackedDIB.h"

namespace vistrel {

/// Scales the YUY2 `source` into the YUY2 `destination` (both packed
/// pictures with their headers). Does nothing unless the destination is at
/// least 2 x 2 with an even width and the source width is even.
void ScaleYuy2Frame(const PackedDIB* source, PackedDIB* destination);

} // namespace vistrel
