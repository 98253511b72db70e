/*
 * Turns uncompressed DIBs of 1 to 32 bits per pixel into 24-bit ones, stored blue, green, red. The
 * two whole-image conversions first pass header and pixels through CheckDIBSource; the code behind
 * it then reads sizes, tables and rows without checking again, so a new format has to be admitted
 * and bounded there first. A RowFormat carries what the row loop needs to know about the source.
 * The conversion of a single row in place shares that loop, but does its own, smaller set of
 * checks and takes a colour table in the opposite byte order.
 */
#include "imaging/BmpConvert.h"

#include "platform/ByteOrder.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace vistrel {

namespace {

    // Colour tables inside a DIB start with blue; the table given to ConvertRowTo24 starts with
    // red.
    enum class TableOrder : uint8_t { BlueGreenRed, RedGreenBlue };

    // The table pointer is borrowed from the caller's memory, so a RowFormat must not outlive the
    // call that fills it.
    struct RowFormat {
        int32_t width = 0;
        int32_t bitCount = 0;
        const uint8_t* table = nullptr; ///< 4 bytes per entry
        uint32_t tableEntries = 0;
        TableOrder order = TableOrder::BlueGreenRed;
        uint32_t masks[3] = {}; ///< red, green, blue for 16 and 32 bits
    };

    // An index past the table gives black instead of reading beyond it: with 5 entries, a 4-bit
    // pixel of value 9 becomes 0, 0, 0.
    void PutIndexed(const RowFormat& f, uint32_t index, uint8_t* d)
    {
        if (index >= f.tableEntries) {
            d[0] = d[1] = d[2] = 0;
            return;
        }
        const uint8_t* e = f.table + 4 * size_t(index);
        bool const bgr = f.order == TableOrder::BlueGreenRed;
        d[0] = bgr ? e[0] : e[2];
        d[1] = e[1];
        d[2] = bgr ? e[2] : e[0];
    }

    // The masks are held red first while the output starts with blue, hence the reversed indices.
    void PutMasked(const RowFormat& f, uint32_t word, uint8_t* d)
    {
        d[0] = MaskComponent(word, f.masks[2]);
        d[1] = MaskComponent(word, f.masks[1]);
        d[2] = MaskComponent(word, f.masks[0]);
    }

    // `src` and `dst` do not overlap.
    void ConvertRow(const RowFormat& f, const uint8_t* src, uint8_t* dst)
    {
        switch (f.bitCount) {
        case 1:
            // The leftmost pixel is the top bit: x = 10 reads byte 1 shifted right by 5.
            for (int32_t x = 0; x < f.width; ++x)
                PutIndexed(f, (src[x >> 3] >> (7 - (x & 7))) & 1, dst + 3 * x);
            break;
        case 4:
            // High nibble first; an odd width uses only the high nibble of the last byte.
            for (int32_t x = 0; x < f.width; ++x)
                PutIndexed(f, (x & 1) ? src[x >> 1] & 0x0F : src[x >> 1] >> 4, dst + 3 * x);
            break;
        case 8:
            for (int32_t x = 0; x < f.width; ++x)
                PutIndexed(f, src[x], dst + 3 * x);
            break;
        case 16:
            for (int32_t x = 0; x < f.width; ++x)
                PutMasked(f, LoadLe16(src + 2 * x), dst + 3 * x);
            break;
        case 24:
            // The source already has the output's byte order, so the row is copied without its
            // padding.
            std::memcpy(dst, src, 3 * size_t(f.width));
            break;
        case 32:
            for (int32_t x = 0; x < f.width; ++x)
                PutMasked(f, LoadLe32(src + 4 * x), dst + 3 * x);
            break;
        // Leaves the output untouched; callers have ruled out other depths beforehand.
        default:
            break;
        }
    }

    bool IsSupportedDepth(int32_t bits)
    {
        return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    }

    // 16 bits means five bits per colour with the top bit unused. Other depths get the 8-bit
    // masks, which only 32-bit rows go on to use.
    void SetDefaultMasks(RowFormat& f)
    {
        if (f.bitCount == 16) {
            f.masks[0] = 0x7C00;
            f.masks[1] = 0x03E0;
            f.masks[2] = 0x001F;
        } else {
            f.masks[0] = 0xFF0000;
            f.masks[1] = 0x00FF00;
            f.masks[2] = 0x0000FF;
        }
    }

    // Fills the destination from a source CheckDIBSource accepted.
    void ConvertChecked(
        uint8_t* destination, std::span<const uint8_t> header, std::span<const uint8_t> pixels)
    {
        int32_t const width = DIBWidth(header.data());
        int32_t const signedHeight = DIBHeight(header.data());
        int32_t const height = std::abs(signedHeight);

        RowFormat f;
        f.width = width;
        f.bitCount = DIBBitCount(header.data());
        // The colour table, or the three bit-field masks, directly follows the info header.
        if (f.bitCount <= 8) {
            f.table = header.data() + win::kBitmapInfoHeaderBytes;
            f.tableEntries = DIBNumColors(header.data());
        } else if (DIBCompression(header.data()) == win::BI_BITFIELDS) {
            for (int i = 0; i < 3; ++i)
                f.masks[i] = LoadLe32(header.data() + win::kBitmapInfoHeaderBytes + 4 * i);
        } else {
            SetDefaultMasks(f);
        }

        // DIB rows are padded to a multiple of four bytes: a width of 3 needs 9 bytes and takes
        // 12.
        int64_t const dstStride = DIBRowStride(width, 24);
        // The header is set up before the resolution is copied into it, so that the copied values
        // stay. It gets the positive height, which means bottom-up rows.
        InitDIB24Header(destination, width, height);
        // Keep the source's resolution (bytes 24..31).
        std::memcpy(destination + 24, header.data() + 24, 8);

        int64_t const srcStride = DIBRowStride(width, f.bitCount);
        uint8_t* dstPixels = destination + win::kBitmapInfoHeaderBytes;
        for (int32_t y = 0; y < height; ++y) {
            // A negative height means the first stored row is the top one.
            int32_t const srcRow = signedHeight < 0 ? height - 1 - y : y;
            uint8_t* d = dstPixels + y * dstStride;
            ConvertRow(f, pixels.data() + srcRow * srcStride, d);
            // Clears the padding, bytes 9 to 11 for a width of 3, so no old memory contents remain
            // in the result.
            std::memset(d + 3 * int64_t(width), 0, size_t(dstStride - 3 * int64_t(width)));
        }
    }

} // namespace

// The order matters: the header must be complete before its fields are read, and size and depth
// must be bounded before the row stride is computed from them.
DIBCheck CheckDIBSource(std::span<const uint8_t> header, std::span<const uint8_t> pixels)
{
    if (header.size() < win::kBitmapInfoHeaderBytes || LoadLe32(header.data()) != win::kBitmapInfoHeaderBytes)
        return DIBCheck::ShortHeader;
    int32_t const width = DIBWidth(header.data());
    // Widened first, because the lowest 32-bit value has no positive counterpart in 32 bits.
    int64_t const height = std::abs(int64_t(DIBHeight(header.data())));
    if (width < 1 || width > kMaxDIBSide || height < 1 || height > kMaxDIBSide)
        return DIBCheck::BadSize;
    int32_t const bits = DIBBitCount(header.data());
    if (!IsSupportedDepth(bits))
        return DIBCheck::UnsupportedDepth;
    uint32_t const compression = DIBCompression(header.data());
    bool const bitFields = compression == win::BI_BITFIELDS && (bits == 16 || bits == 32);
    if (compression != win::BI_RGB && !bitFields)
        return DIBCheck::Compressed;
    uint64_t tableBytes = 0;
    if (bits <= 8)
        tableBytes = 4 * uint64_t(DIBNumColors(header.data()));
    else if (bitFields)
        tableBytes = 12;
    // The subtraction cannot wrap, since the header was found long enough above.
    if (header.size() - win::kBitmapInfoHeaderBytes < tableBytes)
        return DIBCheck::ShortColorTable;
    // The last row needs its padding too: 3 by 2 pixels at 8 bits require 8 bytes, not 6.
    if (uint64_t(pixels.size()) < uint64_t(DIBRowStride(width, bits) * height))
        return DIBCheck::ShortPixels;
    return DIBCheck::Ok;
}

// Returns a newly allocated DIB that passes to the caller, or null if the source is refused or the
// allocation yields size 0.
PackedDIB* ConvertDIBTo24(std::span<const uint8_t> header, std::span<const uint8_t> pixels)
{
    if (CheckDIBSource(header, pixels) != DIBCheck::Ok)
        return nullptr;
    PackedDIB* dib = nullptr;
    int32_t const size = AllocFrameDIB(dib, DIBWidth(header.data()), std::abs(DIBHeight(header.data())), 24);
    if (!size)
        return nullptr;
    ConvertChecked(dib, header, pixels);
    return dib;
}

// Writes into the caller's memory and returns the bytes used, or 0 with the destination untouched.
int32_t ConvertDIBTo24Into(
    std::span<uint8_t> destination, std::span<const uint8_t> header, std::span<const uint8_t> pixels)
{
    if (CheckDIBSource(header, pixels) != DIBCheck::Ok)
        return 0;
    // Header plus padded rows: 3 by 2 pixels take 40 + 12 * 2 = 64 bytes.
    int64_t const size = int64_t(win::kBitmapInfoHeaderBytes)
        + DIBRowStride(DIBWidth(header.data()), 24) * std::abs(int64_t(DIBHeight(header.data())));
    if (uint64_t(destination.size()) < uint64_t(size) || size > INT32_MAX)
        return 0;
    ConvertChecked(destination.data(), header, pixels);
    return int32_t(size);
}

// The caller must provide room for the larger of the source row and 3 * width bytes, as no length
// is passed. A refused call leaves the row unchanged; no padding is written.
bool ConvertRowTo24(
    uint8_t* row, int32_t width, int32_t bitCount, const uint8_t* rgbTable, uint32_t tableEntries)
{
    if (!row || width < 0 || !IsSupportedDepth(bitCount) || (bitCount <= 8 && !rgbTable))
        return false;
    RowFormat f;
    f.width = width;
    f.bitCount = bitCount;
    f.table = rgbTable;
    f.tableEntries = tableEntries;
    f.order = TableOrder::RedGreenBlue;
    SetDefaultMasks(f);
    // The row is converted from a copy: the 24-bit result may be wider or
    // narrower than the source row it overwrites.
    std::vector<uint8_t> source(row, row + (int64_t(width) * bitCount + 7) / 8);
    // Ten 4-bit pixels, for example, are read from 5 copied bytes and written as 30.
    ConvertRow(f, source.data(), row);
    return true;
}

} // namespace vistrel
