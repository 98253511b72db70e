#pragma once
// Resizing and affine placement of packed pictures (with their alpha planes)
// through the image-processing calls of ImageProc.h. Results land directly in
// the destination pictures' rows. Thread: any, on pictures the caller owns.

#include "imaging/PackedDIB.h"

#include <cstdint>

namespace vistrel {

/// Resizes the whole source onto the whole destination with linear
/// interpolation; pixels only, headers untouched. Both 24-bit, both 32-bit
/// (four channels alike) or both 8-bit. Returns 1, or 0 for null or
/// mismatched pictures or a library error.
int IplResizeDIB(const PackedDIB* source, PackedDIB* destination);

/// Makes `slot` a 24-bit frame picture of `width` x `height` (freeing and
/// reallocating it with FreeFrameDIB and AllocFrameDIB when it is missing or
/// of another size), then IplResizeDIB of `source` onto it. Returns 1, or 0
/// when the allocation or the resize fails (a failed allocation leaves
/// `slot` null).
int EnsureFrameDIB(const PackedDIB* source, PackedDIB*& slot, int32_t width, int32_t height);

/// Resizes a picture and, when both planes are given, its plane onto the
/// destination picture and plane, which must be `width` x `height`. Returns
/// 1, or 0 for bad arguments or a library error.
int ResizeDIBIpl(const PackedDIB* source, const PackedDIB* sourcePlane, PackedDIB* destination,
                 PackedDIB* destinationPlane, int32_t width, int32_t height);

/// Places the whole source (and, when both are given, its plane into the
/// destination plane) into the rectangle at `left`, `top` (top-down, from
/// the destination's top left) of `width` x `height` pixels, with sub-pixel
/// position, linear interpolation and smoothed edges (the sub-pixel
/// placement of SubPixelPlacement.h: a pixel the rectangle covers in part
/// takes the covered share over what it held). Both 24-bit, both 32-bit
/// (four channels alike) or both 8-bit; planes 8-bit of their pictures'
/// sizes. Returns 1, or 0 for bad arguments (nothing written).
int WarpDIBToRect(const PackedDIB* source, const PackedDIB* sourcePlane, PackedDIB* destination,
                  PackedDIB* destinationPlane, double left, double top, double width, double height);

}  // namespace vistrel
