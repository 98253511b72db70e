#pragma once
// Device-independent bitmaps as Qt images. A DIB is a 40-byte header, an
// optional colour table (4-byte entries blue, green, red, 0; three masks under
// bit-field compression) and pixel rows padded to 4 bytes, the bottom row
// first unless the height is negative. Run-length data (RLE8, RLE4) is
// decoded here too, so that a device context can draw every DIB a file can
// hold.
//
// Thread: any.

#include "platform/win/WinTypes.h"

#include <QImage>

#include <cstddef>
#include <cstdint>

namespace gdi {

/// Bytes per row of `width` pixels at `bitCount` bits, rounded up to 4;
/// computed in 64 bits.
int64_t DibStride(int64_t width, int32_t bitCount);

/// Entries of the colour table that follows `header`: biClrUsed when it is
/// not 0, else 2^bitCount up to 8 bits, else 0.
uint32_t DibColorCount(const win::BITMAPINFOHEADER& header);

/// Turns a DIB into an RGB32 image (alpha 255) of width x |height|, rows
/// top-down. `info` points at the 40-byte header and what follows it
/// (colour table or masks); `bits` at `bitsBytes` bytes of pixel data.
/// Depths 1, 4, 8, 16, 24 and 32; BI_RGB, BI_BITFIELDS (16 and 32 bits),
/// BI_RLE8 (8 bits) and BI_RLE4 (4 bits). A null image for anything else,
/// for sides outside 1..32767 or when `bitsBytes` is too short for
/// uncompressed rows; run-length data that ends early leaves the rest of the
/// picture black.
QImage DibToImage(const uint8_t* info, const uint8_t* bits, size_t bitsBytes);

}  // namespace gdi
