/*
 * Reads a stored bitmap out of a RIFF file and converts it to a QImage. The chunks are walked in
 * file order, header first and pixels after it, and the header is checked in full before anything
 * is allocated from its numbers.
 */
#include "explorer/TakeThumbnail.h"

#include "platform/ByteOrder.h"
#include "platform/win/Mmio.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace vistrel {

namespace {

    // Lets the unique_ptr close the file on every return path.
    struct ThumbnailMmioCloser {
        void operator()(win::HMMIO h) const { win::mmioClose(h); }
    };

} // namespace

bool ReadTakeThumbnail(const std::string& path, QImage& out)
{
    std::unique_ptr<std::remove_pointer_t<win::HMMIO>, ThumbnailMmioCloser> file(win::mmioOpen(path.c_str(), win::MMIO_READ));
    if (!file)
        return false;
    win::MMCKINFO form {};
    form.fccType = win::MakeFourCC('P', 'R', 'D', 'L');
    if (win::mmioDescend(file.get(), &form, nullptr, win::MMIO_FINDRIFF) != 0)
        return false;
    win::MMCKINFO info {};
    info.ckid = win::MakeFourCC('t', 'm', 'b', 'i');
    if (win::mmioDescend(file.get(), &info, &form, win::MMIO_FINDCHUNK) != 0)
        return false;
    uint8_t header[40] = {};
    // A longer header is read only up to 40 bytes. At least 16 are needed, because the bit count
    // ends there.
    const int64_t headerBytes = std::min<int64_t>(info.cksize, sizeof header);
    if (headerBytes < 16 || win::mmioRead(file.get(), header, headerBytes) != headerBytes)
        return false;
    // Moves to the end of the header chunk, where the search for the pixel chunk starts; one
    // stored before the header is not found.
    if (win::mmioAscend(file.get(), &info, 0) != 0)
        return false;
    win::MMCKINFO data {};
    data.ckid = win::MakeFourCC('t', 'm', 'b', 'd');
    if (win::mmioDescend(file.get(), &data, &form, win::MMIO_FINDCHUNK) != 0)
        return false;

    const int32_t width = int32_t(LoadLe32(header + 4));
    const int32_t storedHeight = int32_t(LoadLe32(header + 8));
    const int bitCount = LoadLe16(header + 14);
    // A header of 16 to 19 bytes has no complete compression field and counts as uncompressed.
    const uint32_t compression = headerBytes >= 20 ? LoadLe32(header + 16) : 0;
    // A negative height stores the rows top-down.
    const bool topDown = storedHeight < 0;
    // Widened first, because the lowest 32-bit value has no positive counterpart in 32 bits.
    const int64_t height = std::llabs(int64_t(storedHeight));
    if (width < 1 || width > kMaxTakeThumbnailSide || height < 1 || height > kMaxTakeThumbnailSide)
        return false;
    if ((bitCount != 24 && bitCount != 32) || compression != 0)
        return false;
    // Rows are rounded up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, so 4 words or
    // 16 bytes, the last one padding.
    const int64_t stride = ((int64_t(width) * bitCount + 31) / 32) * 4;
    if (int64_t(data.cksize) < stride * height)
        return false;
    std::vector<uint8_t> rows(size_t(stride * height));
    if (win::mmioRead(file.get(), rows.data(), int64_t(rows.size())) != int64_t(rows.size()))
        return false;

    QImage picture(width, int(height), QImage::Format_RGB32);
    const int bytesPerPixel = bitCount / 8;
    for (int64_t y = 0; y < height; ++y) {
        // Of 3 bottom-up rows, y = 0 takes stored row 2.
        const uint8_t* src = rows.data() + stride * (topDown ? y : height - 1 - y);
        auto* dst = reinterpret_cast<QRgb*>(picture.scanLine(int(y)));
        // The file holds blue, green, red; the fourth byte of a 32-bit pixel is skipped, and qRgb
        // makes the pixel opaque.
        for (int x = 0; x < width; ++x, src += bytesPerPixel)
            dst[x] = qRgb(src[2], src[1], src[0]);
    }
    out = picture;
    return true;
}

} // namespace vistrel
