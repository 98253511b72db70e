/*
 * Builds, measures, copies and converts pictures held as one block: a 40-byte header followed by
 * the rows, with a colour table or masks between them in some pictures from elsewhere. Sizes and
 * offsets are derived from header fields, including the byte count given back when a block is
 * freed, so those fields must keep describing the block for its whole life. Rows are padded to
 * four bytes, and DIBRowStride is the common measure for that. The 24-bit routines assume three
 * bytes per pixel and do not check the depth.
 */
#include "imaging/PackedDIB.h"

#include "imaging/FastMem.h"
#include "platform/ByteOrder.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace vistrel {

namespace {

    // Header field offsets of the 40-byte BITMAPINFOHEADER.
    constexpr size_t kOffSize = 0;
    constexpr size_t kOffWidth = 4;
    constexpr size_t kOffHeight = 8;
    constexpr size_t kOffPlanes = 12;
    constexpr size_t kOffBitCount = 14;
    constexpr size_t kOffCompression = 16;
    constexpr size_t kOffSizeImage = 20;
    constexpr size_t kOffClrUsed = 32;

    // Block sizes are handed to the allocator as int32_t, so larger totals are refused before they
    // are narrowed.
    constexpr int64_t kMaxBlockBytes = std::numeric_limits<int32_t>::max();

    void WriteHeader(uint8_t* header, int32_t width, int32_t height, int32_t bitCount, uint32_t sizeImage)
    {
        // Clearing first leaves compression at 0, which is plain RGB, and biClrUsed at 0, which
        // RowsAfterTable and FreePackedDIB read as no colour table.
        std::memset(header, 0, win::kBitmapInfoHeaderBytes);
        StoreLe32(header + kOffSize, uint32_t(win::kBitmapInfoHeaderBytes));
        StoreLe32(header + kOffWidth, uint32_t(width));
        StoreLe32(header + kOffHeight, uint32_t(height));
        StoreLe16(header + kOffPlanes, 1);
        StoreLe16(header + kOffBitCount, uint16_t(bitCount));
        StoreLe32(header + kOffSizeImage, sizeImage);
    }

    // A packed picture's rows follow its colour table of biClrUsed entries (and
    // the masks under bit fields); for pictures made here that is right after the
    // header, whatever the depth.
    const uint8_t* RowsAfterTable(const uint8_t* dib)
    {
        // Reads biClrUsed as it stands. An 8-bit plane made here has 0 there and its rows at
        // offset 40, whereas DIBBits would assume 256 entries and skip another 1024 bytes.
        size_t offset = win::kBitmapInfoHeaderBytes + 4 * size_t(LoadLe32(dib + kOffClrUsed));
        if (LoadLe32(dib + kOffCompression) == win::BI_BITFIELDS)
            offset += 12;
        return dib + offset;
    }

    // Uses 24 bits whatever depth the header gives, so callers must pass 24-bit pictures.
    int64_t Stride24(const uint8_t* header) { return DIBRowStride(DIBWidth(header), 24); }

} // namespace

int32_t DIBWidth(const uint8_t* header) { return int32_t(LoadLe32(header + kOffWidth)); }
// Signed, because the format uses a negative height for rows stored top-down; loops that count up
// to it then do nothing.
int32_t DIBHeight(const uint8_t* header) { return int32_t(LoadLe32(header + kOffHeight)); }
int32_t DIBBitCount(const uint8_t* header) { return LoadLe16(header + kOffBitCount); }
uint32_t DIBCompression(const uint8_t* header) { return LoadLe32(header + kOffCompression); }
uint32_t DIBSizeImage(const uint8_t* header) { return LoadLe32(header + kOffSizeImage); }

int64_t DIBRowStride(int64_t width, int32_t bitCount)
{
    if (width < 0 || bitCount < 0)
        return 0;
    // Rounds the bits up to whole 32-bit words: 5 pixels at 24 bits are 120, (120 + 31) / 32 = 4
    // words, so 16 bytes. At 8 bits the same width gives 8 bytes.
    return (width * bitCount + 31) / 32 * 4;
}

// Returns the size of the whole block, or 0 with `out` null on failure. A width or height of 0 is
// accepted and gives a block of just the header. For 10 x 10 pixels at 24 bits the row is 32 bytes
// and the result 40 + 320 = 360.
int32_t AllocPackedDIB(PackedDIB*& out, int32_t width, int32_t height, int32_t bitCount, int32_t memType)
{
    out = nullptr;
    if (width < 0 || height < 0 || bitCount <= 0)
        return 0;
    int64_t const pixelBytes = DIBRowStride(width, bitCount) * height;
    int64_t const total = int64_t(win::kBitmapInfoHeaderBytes) + pixelBytes;
    if (total > kMaxBlockBytes)
        return 0;
    auto block = static_cast<uint8_t*>(MyGlobalAllocMemPtr(int32_t(total), memType));
    if (!block)
        return 0;
    // Just the header is written here; callers fill the rows themselves or use
    // AllocClearedFrameDIB.
    WriteHeader(block, width, height, bitCount, uint32_t(pixelBytes));
    out = block;
    return int32_t(total);
}

int32_t AllocFrameDIB(PackedDIB*& out, int32_t width, int32_t height, int32_t bitCount)
{
    return AllocPackedDIB(out, width, height, bitCount, kMemFramePicture);
}

PackedDIB* AllocClearedFrameDIB(int32_t width, int32_t height, int32_t bitCount)
{
    PackedDIB* dib = nullptr;
    if (!AllocFrameDIB(dib, width, height, bitCount))
        return nullptr;
    // biSizeImage was set by the allocation to stride times height, so the padding is cleared too.
    FastMemZero(PackedDIBPixels(dib), DIBSizeImage(dib));
    return dib;
}

int32_t CloneFrameDIB(PackedDIB*& out, const PackedDIB* source)
{
    out = nullptr;
    // Heights of 0 or less are refused, so a top-down source is not cloned.
    if (!source || DIBHeight(source) <= 0)
        return 0;
    int32_t const size = AllocFrameDIB(out, DIBWidth(source), DIBHeight(source), DIBBitCount(source));
    // The clone has a fresh header, and a colour table or masks in the source are skipped rather
    // than copied. The length comes from the clone, because a header from elsewhere may leave its
    // biSizeImage at 0.
    if (size)
        FastMemCopy(PackedDIBPixels(out), RowsAfterTable(source), DIBSizeImage(out));
    return size;
}

void FreePackedDIB(PackedDIB* dib, int32_t memType)
{
    if (!dib)
        return;
    // Rebuilds the allocated size from the header. It counts biClrUsed entries and not
    // DIBNumColors, which would add 1024 bytes for an 8-bit plane made without a table. The memory
    // type must be the one used for the allocation.
    int64_t const size = int64_t(LoadLe32(dib + kOffSize)) + 4 * int64_t(LoadLe32(dib + kOffClrUsed))
        + DIBRowStride(DIBWidth(dib), DIBBitCount(dib)) * std::abs(int64_t(DIBHeight(dib)));
    MyGlobalFreeMem(dib, int32_t(std::min(size, kMaxBlockBytes)), memType);
}

void FreeFrameDIB(PackedDIB* dib) { FreePackedDIB(dib, kMemFramePicture); }

uint32_t DIBNumColors(const uint8_t* header)
{
    if (!header)
        return 0;
    uint32_t const used = LoadLe32(header + kOffClrUsed);
    if (used)
        return used;
    int32_t const bits = DIBBitCount(header);
    // A count of 0 means the full table for the depth: 2 entries at 1 bit, 256 at 8 bits, and none
    // from 16 bits up.
    return bits < 16 ? uint32_t(1) << bits : 0;
}

const uint8_t* DIBBits(const uint8_t* header)
{
    if (!header)
        return nullptr;
    // For a usual 8-bit picture file this gives 40 + 4 * 256 = 1064. Bit fields add three 4-byte
    // masks.
    size_t offset = win::kBitmapInfoHeaderBytes + 4 * size_t(DIBNumColors(header));
    if (DIBCompression(header) == win::BI_BITFIELDS)
        offset += 12;
    return header + offset;
}

// Right for blocks without a table or masks, such as those AllocPackedDIB makes. For a 24-bit
// picture with biClrUsed 0 it agrees with DIBBits; for an 8-bit plane made here it is the one to
// use.
uint8_t* PackedDIBPixels(PackedDIB* dib) { return dib + win::kBitmapInfoHeaderBytes; }
const uint8_t* PackedDIBPixels(const PackedDIB* dib) { return dib + win::kBitmapInfoHeaderBytes; }

uint8_t* DIBBits(uint8_t* header)
{
    return const_cast<uint8_t*>(DIBBits(static_cast<const uint8_t*>(header)));
}

uint8_t MaskComponent(uint32_t value, uint32_t mask)
{
    // An empty mask has no bit to bring to the top, so the loop below would not end.
    if (!mask)
        return 0;
    value &= mask;
    // Shifts both until the mask's highest bit is bit 31, then takes the top byte. With mask
    // 0x07E0 and all its bits set in the value, 21 shifts give 0xFC000000 and the result is 252,
    // not 255, as the missing low bits stay 0.
    while (!(mask & 0x80000000u)) {
        mask <<= 1;
        value <<= 1;
    }
    return uint8_t(value >> 24);
}

bool InitDIB24Header(uint8_t* header, int32_t width, int32_t height)
{
    if (!header)
        return false;
    int64_t const sizeImage = DIBRowStride(width, 24) * height;
    // Writes 40 bytes into memory the caller provides; no pixels are allocated or touched.
    WriteHeader(header, width, height, 24, uint32_t(sizeImage));
    return true;
}

int32_t FillDIB24(PackedDIB* dib, uint8_t byte0, uint8_t byte1, uint8_t byte2)
{
    int32_t const width = DIBWidth(dib);
    int32_t const rows = DIBHeight(dib);
    int64_t const stride = Stride24(dib);
    uint8_t* row = DIBBits(dib);
    // Steps by the stride, so padding bytes at the row ends keep their values.
    for (int32_t y = 0; y < rows; ++y, row += stride) {
        uint8_t* p = row;
        for (int32_t x = 0; x < width; ++x, p += 3) {
            p[0] = byte0;
            p[1] = byte1;
            p[2] = byte2;
        }
    }
    return rows;
}

int32_t FillDIB24Color(PackedDIB* dib, win::COLORREF color)
{
    // Pixels are stored blue first, so the colour's parts go in as blue, green, red.
    return FillDIB24(dib, win::GetBValue(color), win::GetGValue(color), win::GetRValue(color));
}

void CopyDIBRect(PackedDIB* destination, int32_t destinationRow, int32_t destinationColumn,
    const PackedDIB* source, int32_t sourceRow, int32_t sourceColumn, int32_t rows, int32_t columns)
{
    // Trims at the far edges of both pictures: 20 columns from column 90 of a 100-wide picture
    // become 10. The starting rows and columns are not adjusted, so they must not be negative.
    columns
        = std::min({ columns, DIBWidth(destination) - destinationColumn, DIBWidth(source) - sourceColumn });
    rows = std::min({ rows, DIBHeight(destination) - destinationRow, DIBHeight(source) - sourceRow });
    if (columns <= 0 || rows <= 0)
        return;
    int64_t const dstStride = Stride24(destination);
    int64_t const srcStride = Stride24(source);
    uint8_t* dst = DIBBits(destination) + destinationRow * dstStride + 3 * int64_t(destinationColumn);
    const uint8_t* src = DIBBits(source) + sourceRow * srcStride + 3 * int64_t(sourceColumn);
    // A picture may be copied onto itself (scrolling a block). When the
    // block moves to later rows of the same memory, the rows are copied last
    // to first so that none is overwritten before it is read; memmove keeps
    // each row right when the columns overlap.
    if (dst > src && dst < src + int64_t(rows) * srcStride) {
        dst += int64_t(rows - 1) * dstStride;
        src += int64_t(rows - 1) * srcStride;
        for (int32_t y = 0; y < rows; ++y, dst -= dstStride, src -= srcStride)
            std::memmove(dst, src, 3 * size_t(columns));
        return;
    }
    for (int32_t y = 0; y < rows; ++y, dst += dstStride, src += srcStride)
        std::memmove(dst, src, 3 * size_t(columns));
}

// Takes headers and pixels apart, for pictures whose rows do not follow their header. Unlike
// CopyDIBRect it does not trim, so the rectangle must lie inside both pictures.
void CopyDIB24Rows(const uint8_t* destinationHeader, uint8_t* destinationPixels, const uint8_t* sourceHeader,
    const uint8_t* sourcePixels, int32_t sourceColumn, int32_t sourceRow, int32_t destinationColumn,
    int32_t destinationRow, int32_t columns, int32_t rows)
{
    if (columns <= 0 || rows <= 0)
        return;
    int64_t const dstStride = Stride24(destinationHeader);
    int64_t const srcStride = Stride24(sourceHeader);
    uint8_t* dst = destinationPixels + destinationRow * dstStride + 3 * int64_t(destinationColumn);
    const uint8_t* src = sourcePixels + sourceRow * srcStride + 3 * int64_t(sourceColumn);
    for (int32_t y = 0; y < rows; ++y, dst += dstStride, src += srcStride)
        FastMemCopy(dst, src, 3 * size_t(columns));
}

// Blends one colour into a rectangle, with the mask as opacity: 0 leaves a pixel alone and 255
// paints it fully, or the reverse with `invert`. Both pictures must be 24-bit. As in CopyDIBRect,
// the far edges are trimmed and the starting positions must not be negative.
void PaintColorThroughMask(PackedDIB* destination, int32_t destinationRow, int32_t destinationColumn,
    const PackedDIB* mask, int32_t maskRow, int32_t maskColumn, int32_t rows, int32_t columns,
    win::COLORREF color, bool invert)
{
    columns = std::min({ columns, DIBWidth(destination) - destinationColumn, DIBWidth(mask) - maskColumn });
    rows = std::min({ rows, DIBHeight(destination) - destinationRow, DIBHeight(mask) - maskRow });
    if (columns <= 0 || rows <= 0)
        return;

    // The opacity steps by 1/255 accumulated rather than i / 255 computed
    // afresh, so the value at 255 may sit a hair below 1; the +0.5 and the
    // truncation toward zero then give a darker pixel one step above the
    // colour (200 painted with 100 at full opacity becomes 101).
    std::array<double, 256> opacity;
    double step = 0.0;
    for (size_t i = 0; i < 256; ++i, step += 1.0 / 255.0)
        opacity[i] = invert ? 1.0 - step : step;
    int const components[3] = { win::GetBValue(color), win::GetGValue(color), win::GetRValue(color) };
    // Holds the distance from each possible old value to the new colour for each channel, so the
    // pixel loop looks up both factors and has one multiplication per byte.
    std::array<std::array<double, 256>, 3> delta;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            delta[c][i] = double(components[c] - i);

    int64_t const dstStride = Stride24(destination);
    int64_t const maskStride = Stride24(mask);
    uint8_t* dstRow = DIBBits(destination) + destinationRow * dstStride + 3 * int64_t(destinationColumn);
    const uint8_t* maskRowPtr = DIBBits(mask) + maskRow * maskStride + 3 * int64_t(maskColumn);
    for (int32_t y = 0; y < rows; ++y, dstRow += dstStride, maskRowPtr += maskStride) {
        uint8_t* d = dstRow;
        const uint8_t* m = maskRowPtr;
        for (int32_t x = 0; x < columns; ++x, d += 3, m += 3) {
            // The mask is taken as grey, so its first byte stands for the pixel. Mask 128 gives
            // about 0.502: a byte of 100 painted with 200 gains int(50.2 + 0.5) = 50 and becomes
            // 150.
            double const a = opacity[m[0]];
            for (int c = 0; c < 3; ++c)
                d[c] = uint8_t(d[c] + int(a * delta[c][d[c]] + 0.5));
        }
    }
}

// Copies each plane byte into all three channels. The result is of memory type kMemConversion, so
// FreePackedDIB needs that type to free it; FreeFrameDIB passes another.
PackedDIB* GreyPlaneToDIB24(const uint8_t* planeHeader, const uint8_t* planePixels)
{
    int32_t const width = DIBWidth(planeHeader);
    int32_t const height = DIBHeight(planeHeader);
    PackedDIB* dib = nullptr;
    if (!AllocPackedDIB(dib, width, height, 24, kMemConversion))
        return nullptr;
    int64_t const planeStride = DIBRowStride(width, 8);
    int64_t const stride = Stride24(dib);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = planePixels + y * planeStride;
        uint8_t* d = PackedDIBPixels(dib) + y * stride;
        for (int32_t x = 0; x < width; ++x, d += 3)
            d[0] = d[1] = d[2] = s[x];
        // After the loop `d` stands just past the last pixel, so this clears the row padding: 1
        // byte for width 5, where the row is 16 bytes and the pixels take 15.
        std::memset(d, 0, size_t(stride - 3 * int64_t(width)));
    }
    return dib;
}

// The way back from GreyPlaneToDIB24: the first byte of each pixel is enough when the three are
// equal. The size comes from the plane's header, so the grey picture must be at least that large.
void DIB24ToGreyPlane(
    const uint8_t* greyHeader, const uint8_t* greyPixels, const uint8_t* planeHeader, uint8_t* planePixels)
{
    int32_t const width = DIBWidth(planeHeader);
    int32_t const height = DIBHeight(planeHeader);
    int64_t const planeStride = DIBRowStride(width, 8);
    int64_t const stride = Stride24(greyHeader);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = greyPixels + y * stride;
        uint8_t* d = planePixels + y * planeStride;
        for (int32_t x = 0; x < width; ++x)
            d[x] = s[3 * x];
    }
}

PackedDIB* MakeDIB32WithAlpha(const uint8_t* pictureHeader, const uint8_t* picturePixels,
    const uint8_t* planeHeader, const uint8_t* planePixels)
{
    int32_t const width = DIBWidth(pictureHeader);
    int32_t const height = DIBHeight(pictureHeader);
    if (width < 0 || height < 0)
        return nullptr;
    // Four bytes per pixel already end on a 4-byte boundary, so these rows have no padding and one
    // pointer can run through the whole picture.
    int64_t const pixelBytes = 4 * int64_t(width) * height;
    int64_t const total = int64_t(win::kBitmapInfoHeaderBytes) + pixelBytes;
    if (total > kMaxBlockBytes)
        return nullptr;
    auto dib = static_cast<uint8_t*>(MyGlobalAllocMemPtr(int32_t(total), kMemConversion));
    if (!dib)
        return nullptr;
    // Copying the header keeps fields such as the resolution; those that differ for a 32-bit
    // picture without a table are then overwritten. FreeDIB32 relies on the biSize and biSizeImage
    // set here.
    std::memcpy(dib, pictureHeader, win::kBitmapInfoHeaderBytes);
    StoreLe32(dib + kOffSize, uint32_t(win::kBitmapInfoHeaderBytes));
    StoreLe16(dib + kOffBitCount, 32);
    StoreLe32(dib + kOffCompression, win::BI_RGB);
    StoreLe32(dib + kOffSizeImage, uint32_t(pixelBytes));
    StoreLe32(dib + kOffClrUsed, 0);

    int64_t const stride = Stride24(pictureHeader);
    int64_t const planeStride = DIBRowStride(width, 8);
    uint8_t* d = PackedDIBPixels(dib);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = picturePixels + y * stride;
        // Both sources are padded by their own strides, and the plane is read at the picture's
        // width and height, so it must be of that size.
        const uint8_t* a = planePixels + y * planeStride;
        for (int32_t x = 0; x < width; ++x, s += 3, d += 4) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = a[x];
        }
    }
    return dib;
}

void FreeDIB32(PackedDIB* dib)
{
    if (!dib)
        return;
    // Adds up the two sizes MakeDIB32WithAlpha stored, which is the total it allocated. A picture
    // whose biSizeImage is 0 would give back too small a count.
    int64_t const size = int64_t(LoadLe32(dib + kOffSize)) + DIBSizeImage(dib);
    MyGlobalFreeMem(dib, int32_t(std::min(size, kMaxBlockBytes)), kMemConversion);
}

// Undoes MakeDIB32WithAlpha: colour bytes go to the 24-bit rows and the fourth byte to the plane.
// The 32-bit header gives the size for all three, so both targets must have room for its padded
// rows; their padding is not written.
void SplitDIB32Alpha(
    const uint8_t* header32, const uint8_t* pixels32, uint8_t* pixels24, uint8_t* planePixels)
{
    int32_t const width = DIBWidth(header32);
    int32_t const height = DIBHeight(header32);
    int64_t const stride = DIBRowStride(width, 24);
    int64_t const planeStride = DIBRowStride(width, 8);
    const uint8_t* s = pixels32;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* d = pixels24 + y * stride;
        uint8_t* a = planePixels + y * planeStride;
        for (int32_t x = 0; x < width; ++x, s += 4, d += 3) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            a[x] = s[3];
        }
    }
}

} // namespace vistrel
