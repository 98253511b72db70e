#pragma once
// Scaling of packed pictures (24-bit) and alpha planes (8-bit) into
// rectangles of other pictures: nearest neighbour and bilinear, with 16.16
// fixed-point steps (step = source extent x 65536 / destination extent).
//
// Common rules:
// - x and y place the rectangle in top-down coordinates (y from the top of
//   the destination); the rectangle's first memory row is destination
//   height - y - height.
// - Every operation needs a source with biSize 40 and without run-length
//   compression, sides of 1..32767 pixels (source and destination), a
//   destination of 24 bits (8 for planes) and a rectangle of positive width
//   and height; otherwise it returns 0 and changes nothing.
// - "Header rewritten": biSize 40, planes 1, the destination bit count,
//   biCompression 0, biSizeImage = stride x height, biClrUsed and
//   biClrImportant 0; width and height kept.
// - Clipped operations accept a rectangle partly or wholly outside the
//   destination and write only its visible part (0 when nothing is visible).
//   Unclipped operations clamp a negative start to 0 and return 0 when the
//   rectangle does not then fit inside the destination.
// - Planes are read and written without a colour table (pixels right after
//   the header).
// Thread: any, on pictures the caller owns. Row copies use FastMemCopy.
// Returns 1 on success unless stated otherwise.

#include "imaging/PackedDIB.h"

#include <cstdint>

namespace vistrel {

/// Nearest neighbour, integer steps from the whole source, unclipped; header
/// rewritten. A source of 1 to 16 bits is converted to a temporary 24-bit
/// copy first (CountedAlloc; 0 when that fails).
int StretchDIBTo24(const PackedDIB* source, PackedDIB* destination, int32_t x, int32_t y, int32_t width,
                   int32_t height);

/// Nearest neighbour with single-precision factors, clipped; header
/// rewritten; other depths as StretchDIBTo24.
int ScaleDIBIntoRect(const PackedDIB* source, PackedDIB* destination, int32_t x, int32_t y, int32_t width,
                     int32_t height);

/// ScaleDIBIntoRect on 8-bit planes.
int ScalePlaneIntoRect(const PackedDIB* sourcePlane, PackedDIB* destinationPlane, int32_t x, int32_t y,
                       int32_t width, int32_t height);

/// ScaleDIBIntoRect for the picture, then ScalePlaneIntoRect when both planes
/// are given. Returns the picture's result, 0 when the plane step fails.
int ScaleDIBWithAlpha(const PackedDIB* picture, const PackedDIB* plane, PackedDIB* destinationPicture,
                      PackedDIB* destinationPlane, int32_t x, int32_t y, int32_t width, int32_t height);

/// Bilinear with single-precision factors, clipped; header rewritten. A
/// source of another depth than 24 bits is converted first (ConvertDIBTo24)
/// and the conversion freed afterwards.
int StretchDIB24ToRect(const PackedDIB* source, PackedDIB* destination, int32_t x, int32_t y, int32_t width,
                       int32_t height);

/// StretchDIB24ToRect on 8-bit planes.
int StretchPlaneToRect(const PackedDIB* sourcePlane, PackedDIB* destinationPlane, int32_t x, int32_t y,
                       int32_t width, int32_t height);

/// StretchPlaneToRect when both are 8-bit, else StretchDIB24ToRect; 0 for a
/// null destination.
int StretchDIBToRect(const PackedDIB* source, PackedDIB* destination, int32_t x, int32_t y, int32_t width,
                     int32_t height);

/// StretchDIBToRect for the picture and, when both planes are given, for the
/// planes. Result as ScaleDIBWithAlpha.
int StretchDIBPairToRect(const PackedDIB* picture, const PackedDIB* plane, PackedDIB* destinationPicture,
                         PackedDIB* destinationPlane, int32_t x, int32_t y, int32_t width, int32_t height);

/// Bilinear, integer steps from the whole source, unclipped; headers are read
/// only. A source of another depth than 24 bits returns 1 and draws nothing.
int ScaleDIB24(const uint8_t* sourceHeader, const uint8_t* sourcePixels, const uint8_t* destinationHeader,
               uint8_t* destinationPixels, int32_t x, int32_t y, int32_t width, int32_t height);

/// ScaleDIB24 of the source rectangle (sourceX, sourceY from the top,
/// sourceWidth x sourceHeight), which must lie inside the source after a
/// negative start is clamped to 0.
int ScaleDIB24FromRect(const uint8_t* sourceHeader, const uint8_t* sourcePixels,
                       const uint8_t* destinationHeader, uint8_t* destinationPixels, int32_t x, int32_t y,
                       int32_t width, int32_t height, int32_t sourceX, int32_t sourceY, int32_t sourceWidth,
                       int32_t sourceHeight);

}  // namespace vistrel
