/*
 * Decodes a DIB's header, colours and pixel data into a top-down RGB32 image. DibToImage checks
 * the header and loads the palette, then sends run-length data to DecodeRle and reads other rows
 * itself, through the palette or through channel masks. The length of `bits` is checked, but
 * `info` comes without one, so the caller must supply the whole header and the colour table or
 * masks that it announces.
 */
#include "platform/gdi/DibImage.h"

#include <algorithm>
#include <bit>

namespace gdi {

namespace {

// Built from single bytes, so neither alignment nor the host's byte order matters.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

struct Palette {
    QRgb entries[256] {};
    uint32_t count = 0;
    // Pixel data may hold an index beyond the table; it reads as black.
    QRgb At(uint32_t index) const { return index < count ? entries[index] : qRgb(0, 0, 0); }
};

// The value of one mask's field scaled to 8 bits.
uint8_t MaskedChannel(uint32_t value, uint32_t mask)
{
    // Without a mask there is no lowest set bit, and the shift would be by 32, which is undefined.
    if (mask == 0)
        return 0;
    int shift = std::countr_zero(mask);
    uint32_t field = (value & mask) >> shift;
    uint32_t maxValue = mask >> shift;
    // Adding half the maximum rounds to nearest. For mask 0x7C00 and value 0x4000 the field is 16
    // of 31: (4080 + 15) / 31 = 132.
    return uint8_t((field * 255 + maxValue / 2) / maxValue);
}

void DecodeRle(QImage& image, const uint8_t* bits, size_t bytes, int bitCount, const Palette& palette)
{
    const int width = image.width();
    const int height = image.height();
    int x = 0;
    int row = 0; // counted from the bottom
    size_t pos = 0;
    auto put = [&](uint32_t index) {
        if (x < width && row < height)
            reinterpret_cast<QRgb*>(image.scanLine(height - 1 - row))[x] = palette.At(index);
        // x advances even when the pixel falls outside the picture; runs do not wrap to the next
        // row.
        ++x;
    };
    while (pos + 1 < bytes && row < height) {
        uint8_t count = bits[pos];
        uint8_t value = bits[pos + 1];
        pos += 2;
        if (count > 0) {
            // A 4-bit run alternates the two halves of the byte: count 5 with value 0x1A gives 1,
            // A, 1, A, 1.
            for (int i = 0; i < count; ++i)
                put(bitCount == 8 ? value : (i % 2 == 0 ? value >> 4 : value & 0xF));
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++row;
        } else if (value == 1) { // end of picture
            return;
        } else if (value == 2) { // delta
            if (pos + 1 >= bytes)
                return;
            // Moves right and up, since rows count from the bottom; the skipped pixels keep the
            // black fill.
            x += bits[pos];
            row += bits[pos + 1];
            pos += 2;
        } else { // absolute run of `value` pixels, padded to a word
            size_t runBytes = bitCount == 8 ? value : (size_t(value) + 1) / 2;
            // A run cut short is dropped whole, and what was decoded before it stays.
            if (pos + runBytes > bytes)
                return;
            for (int i = 0; i < value; ++i) {
                uint8_t b = bitCount == 8 ? bits[pos + i] : bits[pos + i / 2];
                put(bitCount == 8 ? b : (i % 2 == 0 ? b >> 4 : b & 0xF));
            }
            // Five 4-bit pixels take 3 bytes, and the position moves on by 4.
            pos += (runBytes + 1) & ~size_t(1);
        }
    }
}

}  // namespace

int64_t DibStride(int64_t width, int32_t bitCount)
{
    if (width < 0 || bitCount <= 0)
        return 0;
    // Five pixels of 24 bits are 120 bits: (120 + 31) / 32 = 4 words, 16 bytes.
    return (width * bitCount + 31) / 32 * 4;
}

uint32_t DibColorCount(const win::BITMAPINFOHEADER& header)
{
    // The header's count is returned as it stands and may exceed 256, so DibToImage caps it.
    if (header.biClrUsed != 0)
        return header.biClrUsed;
    return header.biBitCount <= 8 ? 1u << header.biBitCount : 0;
}

QImage DibToImage(const uint8_t* info, const uint8_t* bits, size_t bitsBytes)
{
    if (!info || !bits)
        return {};
    const win::BITMAPINFOHEADER h = win::LoadBitmapInfoHeader(info);
    const int32_t width = h.biWidth;
    const bool topDown = h.biHeight < 0;
    // Widened before negating, as the lowest 32-bit value has no positive counterpart.
    const int64_t height = topDown ? -int64_t(h.biHeight) : h.biHeight;
    if (width < 1 || width > 32767 || height < 1 || height > 32767)
        return {};
    const int bitCount = h.biBitCount;
    const uint8_t* table = info + win::kBitmapInfoHeaderBytes;

    Palette palette;
    if (bitCount <= 8) {
        palette.count = std::min<uint32_t>(DibColorCount(h), 256);
        for (uint32_t i = 0; i < palette.count; ++i)
            palette.entries[i] = qRgb(table[4 * i + 2], table[4 * i + 1], table[4 * i]);
    }

    // Uncompressed rows set every pixel below; run-length data may skip
    // pixels, which stay black.
    QImage image(width, int(height), QImage::Format_RGB32);

    if (h.biCompression == win::BI_RLE8 || h.biCompression == win::BI_RLE4) {
        // Run-length data must match its depth and be stored bottom-up.
        if ((h.biCompression == win::BI_RLE8 && bitCount != 8) || (h.biCompression == win::BI_RLE4 && bitCount != 4)
            || topDown)
            return {};
        image.fill(Qt::black);
        DecodeRle(image, bits, bitsBytes, bitCount, palette);
        return image;
    }

    uint32_t masks[3] = { 0, 0, 0 };
    if (h.biCompression == win::BI_BITFIELDS) {
        if (bitCount != 16 && bitCount != 32)
            return {};
        masks[0] = Le32(table);
        masks[1] = Le32(table + 4);
        masks[2] = Le32(table + 8);
    } else if (h.biCompression != win::BI_RGB) {
        return {};
    } else if (bitCount == 16) {
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else if (bitCount == 32) {
        // The top byte is in no mask, so it is ignored and the picture stays opaque.
        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    }

    switch (bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return {};
    }
    const int64_t stride = DibStride(width, bitCount);
    // This one check covers every read in the loop below, which tests no bounds itself.
    if (uint64_t(stride) * uint64_t(height) > bitsBytes)
        return {};

    for (int64_t y = 0; y < height; ++y) {
        const uint8_t* src = bits + (topDown ? y : height - 1 - y) * stride;
        QRgb* dst = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
        for (int32_t x = 0; x < width; ++x) {
            switch (bitCount) {
            // The leftmost pixel is the highest bit: x = 10 reads bit 5 of byte 1.
            case 1: dst[x] = palette.At((src[x / 8] >> (7 - x % 8)) & 1); break;
            case 4: dst[x] = palette.At(x % 2 == 0 ? src[x / 2] >> 4 : src[x / 2] & 0xF); break;
            case 8: dst[x] = palette.At(src[x]); break;
            case 16: {
                uint32_t v = uint32_t(src[2 * x]) | uint32_t(src[2 * x + 1]) << 8;
                dst[x] = qRgb(MaskedChannel(v, masks[0]), MaskedChannel(v, masks[1]), MaskedChannel(v, masks[2]));
                break;
            }
            case 24: dst[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]); break;
            case 32: {
                uint32_t v = Le32(src + 4 * x);
                dst[x] = qRgb(MaskedChannel(v, masks[0]), MaskedChannel(v, masks[1]), MaskedChannel(v, masks[2]));
                break;
            }
            }
        }
    }
    return image;
}

}  // namespace gdi
