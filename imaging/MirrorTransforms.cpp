/*
 * Works in place: the public calls go through OnPictureAndPlane, which builds a Rows view from a
 * header and its pixels, runs one transform on the picture and then the same one on the alpha
 * plane. RowsOf does the checking, so the transforms take positive sizes and one or three bytes
 * per pixel for granted. Loops stop at the integer half, which leaves the middle row or column of
 * an odd size as it is.
 */
#include "imaging/MirrorTransforms.h"

#include "imaging/PackedDIB.h"

#include <algorithm>
#include <cstring>

namespace vistrel {
namespace {

// The rows of a 24-bit picture or an 8-bit plane.
struct Rows {
    uint8_t* bits = nullptr;
    int32_t width = 0, height = 0, pixelBytes = 0;
    int64_t stride = 0;
    uint8_t* Row(int32_t i) const { return bits + i * stride; }
    uint8_t* Pixel(int32_t i, int32_t j) const { return Row(i) + int64_t(j) * pixelBytes; }
};

// Fails on null, on depths other than 8 and 24, and on a size that is not positive, so a header
// with a negative height (rows stored top-down) is left alone.
bool RowsOf(const uint8_t* header, uint8_t* pixels, Rows& rows)
{
    if (!header || !pixels)
        return false;
    int32_t const bitCount = DIBBitCount(header);
    if (bitCount != 24 && bitCount != 8)
        return false;
    rows = { pixels, DIBWidth(header), DIBHeight(header), bitCount / 8, DIBRowStride(DIBWidth(header), bitCount) };
    return rows.width > 0 && rows.height > 0;
}

void SwapRows(const Rows& r, int32_t a, int32_t b)
{
    // Covers the pixels but not the row padding: 5 pixels at 24 bits are 15 bytes of a 16-byte
    // row.
    std::swap_ranges(r.Row(a), r.Row(a) + int64_t(r.width) * r.pixelBytes, r.Row(b));
}

void CopyRow(const Rows& r, int32_t to, int32_t from)
{
    std::memcpy(r.Row(to), r.Row(from), size_t(r.width) * r.pixelBytes);
}

void CopyPixel(const Rows& r, int32_t row, int32_t to, int32_t from)
{
    std::memcpy(r.Pixel(row, to), r.Pixel(row, from), size_t(r.pixelBytes));
}

void FlipVertical(const Rows& r)
{
    // With height 5, rows 0 and 1 change places with 4 and 3, and row 2 stays. Running to the full
    // height would swap each pair back.
    for (int32_t i = 0; i < r.height / 2; ++i)
        SwapRows(r, i, r.height - 1 - i);
}

void MirrorHorizontal(const Rows& r)
{
    for (int32_t i = 0; i < r.height; ++i)
        for (int32_t j = 0; j < r.width / 2; ++j)
            std::swap_ranges(r.Pixel(i, j), r.Pixel(i, j) + r.pixelBytes, r.Pixel(i, r.width - 1 - j));
}

void HalfVertical(const Rows& r, bool top)
{
    // Rows count from the bottom, so the top half is the later rows: with height 4 and top set,
    // row 3 goes to 0 and row 2 to 1. Source and target are different rows, as memcpy needs.
    for (int32_t i = 0; i < r.height / 2; ++i)
        top ? CopyRow(r, i, r.height - 1 - i) : CopyRow(r, r.height - 1 - i, i);
}

void HalfHorizontalRows(const Rows& r, bool left, int32_t firstRow, int32_t endRow)
{
    for (int32_t i = firstRow; i < endRow; ++i)
        for (int32_t j = 0; j < r.width / 2; ++j)
            left ? CopyPixel(r, i, r.width - 1 - j, j) : CopyPixel(r, i, j, r.width - 1 - j);
}

void KaleidoscopeRows(const Rows& r, bool left, bool top)
{
    int32_t const n = r.height / 2;
    // The source quadrant's rows: the upper half (rows n..2n-1 in memory
    // order) for top, else the lower half. For an odd height the topmost
    // row lies outside both and is left to the vertical mirror.
    if (top)
        HalfHorizontalRows(r, left, n, 2 * n);
    else
        HalfHorizontalRows(r, left, 0, n);
    // Must come last, because it copies rows the horizontal step has finished. With height 4 and
    // top set, rows 2 and 3 are mirrored sideways first, then copied to 1 and 0.
    HalfVertical(r, top);
}

template <typename Transform>
void OnPictureAndPlane(const uint8_t* header, uint8_t* pixels, const uint8_t* planeHeader, uint8_t* planePixels,
    Transform transform)
{
    Rows rows;
    if (!RowsOf(header, pixels, rows))
        return;
    transform(rows);
    Rows plane;
    // The plane is measured by its own header. A missing plane fails here and is skipped, while a
    // rejected picture has already ended the call with the plane untouched.
    if (RowsOf(planeHeader, planePixels, plane))
        transform(plane);
}

} // namespace

void FlipPictureVertical(const uint8_t* header, uint8_t* pixels, const uint8_t* planeHeader, uint8_t* planePixels)
{
    OnPictureAndPlane(header, pixels, planeHeader, planePixels, FlipVertical);
}

void MirrorPictureHorizontal(const uint8_t* header, uint8_t* pixels, const uint8_t* planeHeader, uint8_t* planePixels)
{
    OnPictureAndPlane(header, pixels, planeHeader, planePixels, MirrorHorizontal);
}

void MirrorHalfVertical(const uint8_t* header, uint8_t* pixels, bool top, const uint8_t* planeHeader,
    uint8_t* planePixels)
{
    OnPictureAndPlane(header, pixels, planeHeader, planePixels, [top](const Rows& r) { HalfVertical(r, top); });
}

void MirrorHalfHorizontal(const uint8_t* header, uint8_t* pixels, bool left, const uint8_t* planeHeader,
    uint8_t* planePixels)
{
    OnPictureAndPlane(header, pixels, planeHeader, planePixels,
        [left](const Rows& r) { HalfHorizontalRows(r, left, 0, r.height); });
}

void Kaleidoscope(const uint8_t* header, uint8_t* pixels, bool left, bool top, const uint8_t* planeHeader,
    uint8_t* planePixels)
{
    OnPictureAndPlane(header, pixels, planeHeader, planePixels,
        [left, top](const Rows& r) { KaleidoscopeRows(r, left, top); });
}

} // namespace vistrel
