#pragma once
// Packed frame pictures: one memory block holding a 40-byte
// BITMAPINFOHEADER, an optional colour table and the pixel rows, bottom row
// first, each row padded to 4 bytes. A pointer to the block's first byte is
// the picture's handle. 24 bits per pixel (blue, green, red) for pictures,
// frames and layers, 8 bits for alpha planes and key masks, 32 bits for a
// picture with its alpha interleaved.
//
// Header fields are read and written as little-endian words. Row numbers in
// every operation count from the bottom of the picture (the first stored
// row). All functions here may be called from any thread on pictures that
// thread owns; they take no lock.

#include "engine/core/Memory.h"
#include "platform/win/WinTypes.h"

#include <cstdint>

namespace vistrel {

/// The first byte of a packed picture block.
using PackedDIB = uint8_t;

/// Memory types of MyGlobalAllocMemPtr for pictures.
constexpr int32_t kMemFramePicture = 17; ///< decoded pictures, frame, layer and overlay buffers
constexpr int32_t kMemConversion
    = kMemTemporary; ///< short-lived conversions (32-bit interleaves, grey expansions)
constexpr int32_t kMemDibObject = kMemDib; ///< pictures owned by bitmap objects

/// Header accessors on the first 40 bytes of a picture.
int32_t DIBWidth(const uint8_t* header);
int32_t DIBHeight(const uint8_t* header);
int32_t DIBBitCount(const uint8_t* header);
uint32_t DIBCompression(const uint8_t* header);
uint32_t DIBSizeImage(const uint8_t* header);

/// Bytes per row of `width` pixels at `bitCount` bits, rounded up to 4.
/// Computed in 64 bits; 0 for a negative width.
int64_t DIBRowStride(int64_t width, int32_t bitCount);

/// Allocates a picture of 40 + stride x height bytes under `memType`, clears
/// its header and sets biSize 40, the width, the height, one plane, the bit
/// count and biSizeImage. The pixel bytes are as the memory type leaves them.
/// Returns the total byte size; on failure (negative size, a size above the
/// 32-bit allocator's range, no memory) 0 with `out` null.
int32_t AllocPackedDIB(PackedDIB*& out, int32_t width, int32_t height, int32_t bitCount, int32_t memType);

/// AllocPackedDIB with memory type 17.
int32_t AllocFrameDIB(PackedDIB*& out, int32_t width, int32_t height, int32_t bitCount);

/// AllocFrameDIB with every pixel byte cleared (black); null on failure.
PackedDIB* AllocClearedFrameDIB(int32_t width, int32_t height, int32_t bitCount);

/// A new type-17 picture of the source's width, height and bit count with its
/// pixel rows copied. Returns the byte size; 0 with `out` null when `source`
/// is null, its height is not positive, or memory runs out.
int32_t CloneFrameDIB(PackedDIB*& out, const PackedDIB* source);

/// Frees a picture with the size rule biSize + 4 x biClrUsed + stride x
/// height and the given memory type (the one it was allocated with).
/// Nothing for a null handle.
void FreePackedDIB(PackedDIB* dib, int32_t memType);

/// FreePackedDIB with memory type 17.
void FreeFrameDIB(PackedDIB* dib);

/// Colour-table entries: biClrUsed when not 0, else 2 to the power of the bit
/// count below 16 bits, else 0. 0 for a null header.
uint32_t DIBNumColors(const uint8_t* header);

/// The pixel rows of a picture made here, which has no colour table: the
/// byte after the 40-byte header. Use it for 8-bit planes and masks, where
/// DIBBits would count 256 colours that are not there.
uint8_t* PackedDIBPixels(PackedDIB* dib);
const uint8_t* PackedDIBPixels(const PackedDIB* dib);

/// The pixel rows: header + 40 + 4 x DIBNumColors, plus 12 for the masks
/// under bit-field compression. Null for a null header.
uint8_t* DIBBits(uint8_t* header);
const uint8_t* DIBBits(const uint8_t* header);

/// The 8-bit value of the field `mask` selects in `value`: both are shifted
/// left until the mask's top bit is set and the top 8 bits are kept, so a
/// 5-bit field becomes its value x 8. A mask of 0 gives 0.
uint8_t MaskComponent(uint32_t value, uint32_t mask);

/// Fills a 40-byte header for a 24-bit bottom-up picture (biSizeImage =
/// stride x height, other fields 0). False for a null header.
bool InitDIB24Header(uint8_t* header, int32_t width, int32_t height);

/// Writes the three bytes, in the order given, into every pixel of a 24-bit
/// picture. Returns the row count.
int32_t FillDIB24(PackedDIB* dib, uint8_t byte0, uint8_t byte1, uint8_t byte2);

/// FillDIB24 with blue, green and red taken from the colour word.
int32_t FillDIB24Color(PackedDIB* dib, win::COLORREF color);

/// Copies a block of 24-bit pixels. Rows and columns are not negative; the
/// block is cut to what fits in both pictures from the given starting row
/// and column. The pictures may be the same one.
void CopyDIBRect(PackedDIB* destination, int32_t destinationRow, int32_t destinationColumn,
    const PackedDIB* source, int32_t sourceRow, int32_t sourceColumn, int32_t rows, int32_t columns);

/// Copies `rows` rows of 3 x `columns` bytes between 24-bit pixel rows whose
/// strides come from the headers, without clipping (the caller keeps the
/// block inside both). Nothing when columns or rows is 0 or less.
void CopyDIB24Rows(const uint8_t* destinationHeader, uint8_t* destinationPixels, const uint8_t* sourceHeader,
    const uint8_t* sourcePixels, int32_t sourceColumn, int32_t sourceRow, int32_t destinationColumn,
    int32_t destinationRow, int32_t columns, int32_t rows);

/// Blends `color` into the 24-bit destination with the first byte of each
/// 24-bit mask pixel as opacity (0 keeps the destination, 255 gives the
/// colour; swapped when `invert`). The block is cut to both pictures.
void PaintColorThroughMask(PackedDIB* destination, int32_t destinationRow, int32_t destinationColumn,
    const PackedDIB* mask, int32_t maskRow, int32_t maskColumn, int32_t rows, int32_t columns,
    win::COLORREF color, bool invert);

/// A new type-12 24-bit picture of the 8-bit plane's size whose three bytes
/// per pixel all equal the plane's byte. Null on failure.
PackedDIB* GreyPlaneToDIB24(const uint8_t* planeHeader, const uint8_t* planePixels);

/// Writes the first byte of every pixel of a 24-bit picture into the plane
/// (rows padded to 4). The two have the same width and height.
void DIB24ToGreyPlane(
    const uint8_t* greyHeader, const uint8_t* greyPixels, const uint8_t* planeHeader, uint8_t* planePixels);

/// A new type-12 32-bit picture: the picture's header with 32 bits and
/// biSizeImage 4 x width x height, each pixel blue, green, red from the
/// 24-bit picture and the fourth byte from the plane. Free it with FreeDIB32.
/// Null on failure.
PackedDIB* MakeDIB32WithAlpha(const uint8_t* pictureHeader, const uint8_t* picturePixels,
    const uint8_t* planeHeader, const uint8_t* planePixels);

/// Frees a block with the size biSize + biSizeImage and memory type 12 (the
/// blocks of MakeDIB32WithAlpha and GreyPlaneToDIB24). Nothing for null.
void FreeDIB32(PackedDIB* dib);

/// Splits a 32-bit picture: the first three bytes of each pixel go to the
/// 24-bit rows, the fourth to the plane rows (both of the same size, padded
/// to 4).
void SplitDIB32Alpha(
    const uint8_t* header32, const uint8_t* pixels32, uint8_t* pixels24, uint8_t* planePixels);

} // namespace vistrel
