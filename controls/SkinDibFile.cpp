/*
 * Parses BMP data, with or without its file header, into a packed DIB: a 40-byte header, any
 * masks, a table of 4-byte colours and the pixel bits. The parser checks the header and builds the
 * first part, also telling where the bits start; the stream reader then goes back to that place
 * and appends them. Output vectors are replaced only on success. No function here shows a message,
 * so reporting is up to the caller.
 */
#include "controls/SkinDibFile.h"

#include "platform/gdi/DibImage.h"
#include "platform/win/WinTypes.h"

#include <fstream>
#include <iterator>

namespace vistrel {

namespace {

// Built byte by byte, so the data needs no alignment. The casts come before the shifts because a
// high byte shifted by 24 can overflow an int.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }


}  // namespace

bool ReadDibInfo(const std::vector<uint8_t>& file, std::vector<uint8_t>& info, size_t& bitsOffset)
{
    // The 14-byte file header is optional. Without it the declared offset stays 0 and the bits are
    // taken to follow the table.
    size_t pos = 0;
    uint32_t declaredOffset = 0;
    if (file.size() >= 14 && file[0] == 'B' && file[1] == 'M') {
        declaredOffset = Le32(&file[10]);
        pos = 14;
    }
    if (file.size() < pos + 4)
        return false;
    const uint32_t headerSize = Le32(&file[pos]);
    win::BITMAPINFOHEADER h;
    bool core = false;
    // The 12-byte header has unsigned 16-bit sizes, so such a picture is never top-down, and its
    // colours take 3 bytes each.
    if (headerSize == 12) {
        if (file.size() < pos + 12)
            return false;
        core = true;
        h.biWidth = Le16(&file[pos + 4]);
        h.biHeight = Le16(&file[pos + 6]);
        h.biPlanes = Le16(&file[pos + 8]);
        h.biBitCount = Le16(&file[pos + 10]);
        h.biXPelsPerMeter = h.biYPelsPerMeter = 2953;
    } else if (headerSize == 40) {
        if (file.size() < pos + 40)
            return false;
        h = win::LoadBitmapInfoHeader(&file[pos]);
        h.biSize = 40;
    } else {
        return false;
    }
    pos += headerSize;

    // Checks before anything is sized by the header.
    const int64_t height = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
    // The height was negated in 64 bits, so even the lowest 32-bit value is handled and then
    // refused here.
    if (h.biWidth < 1 || h.biWidth > 32767 || height < 1 || height > 32767)
        return false;
    switch (h.biBitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
    }
    // Up to 8 bits the depth limits the table: 4 bits allow 16 colours.
    const uint32_t maxColors = h.biBitCount <= 8 ? 1u << h.biBitCount : 256u;
    if (h.biClrUsed > maxColors)
        return false;
    // Run-length data must be bottom-up, and its method must match the depth: RLE8 with 8 bits,
    // RLE4 with 4.
    const bool rle = h.biCompression == win::BI_RLE8 || h.biCompression == win::BI_RLE4;
    if (rle && (h.biHeight < 0 || (h.biCompression == win::BI_RLE8) != (h.biBitCount == 8)
                || (h.biCompression == win::BI_RLE4) != (h.biBitCount == 4)))
        return false;
    if (!rle && h.biCompression != win::BI_RGB && h.biCompression != win::BI_BITFIELDS)
        return false;
    const uint64_t rowBytes = uint64_t(gdi::DibStride(h.biWidth, h.biBitCount)) * uint64_t(height);
    if (!rle) {
        // The rows must lie within the file, after the header and table.
        if (rowBytes > file.size())
            return false;
        // The size in the file is replaced by the computed one. Run-length data has no size that
        // follows from its dimensions, so there the header must give it.
        h.biSizeImage = uint32_t(rowBytes);
    } else if (h.biSizeImage == 0 || h.biSizeImage > file.size()) {
        return false;
    }
    // Zero stands for a full table; writing the count out lets later readers of the header size
    // the table from it.
    if (h.biClrUsed == 0 && h.biBitCount <= 8)
        h.biClrUsed = maxColors;

    // The colour table (and the masks under bit-field compression).
    const uint32_t entries = h.biBitCount <= 8 ? h.biClrUsed : 0;
    const size_t entryBytes = core ? 3 : 4;
    const size_t maskBytes = h.biCompression == win::BI_BITFIELDS ? 12 : 0;
    if (file.size() < pos + entries * entryBytes + maskBytes)
        return false;
    // Zero-filled, so the fourth byte of each colour is 0 whatever the file holds.
    std::vector<uint8_t> block(40 + maskBytes + size_t(entries) * 4, 0);
    win::StoreBitmapInfoHeader(h, block.data());
    if (maskBytes) {
        std::copy_n(&file[pos], maskBytes, &block[40]);
        pos += maskBytes;
    }
    for (uint32_t i = 0; i < entries; ++i) {
        // Three bytes are copied per colour: without masks, entry 2 of a 3-byte table moves from
        // offset 6 to 48 in the block.
        std::copy_n(&file[pos + i * entryBytes], 3, &block[40 + maskBytes + i * 4]);
    }
    pos += entries * entryBytes;
    // The declared offset counts only if it lies past the table and inside the file. With a file
    // header, a 40-byte header and 256 colours, the earliest is 14 + 40 + 1024 = 1078.
    bitsOffset = declaredOffset >= pos && declaredOffset < file.size() ? declaredOffset : pos;
    if (!rle && bitsOffset + rowBytes > file.size())
        return false;
    info = std::move(block);
    return true;
}

size_t ReadFileBlocks(std::istream& in, uint8_t* buffer, size_t count)
{
    constexpr size_t kPiece = 32768;
    size_t done = 0;
    // A count of 70000 is read as 32768, 32768 and a last 4464. A short read gives 0, not the part
    // that arrived, though the buffer may already be partly filled.
    while (count - done > kPiece) {
        if (!in.read(reinterpret_cast<char*>(buffer + done), std::streamsize(kPiece)))
            return 0;
        done += kPiece;
    }
    if (count > done && !in.read(reinterpret_cast<char*>(buffer + done), std::streamsize(count - done)))
        return 0;
    return count;
}

bool ReadDibFromStream(std::istream& in, std::vector<uint8_t>& dib)
{
    // The picture may begin in the middle of a stream, so its offsets count from this position.
    const std::streampos start = in.tellg();
    if (start < 0)
        return false;
    std::vector<uint8_t> rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> info;
    size_t bitsOffset = 0;
    if (!ReadDibInfo(rest, info, bitsOffset))
        return false;
    const uint32_t imageSize = win::LoadBitmapInfoHeader(info.data()).biSizeImage;
    // For run-length data this is the first check that the bits fit after their offset.
    if (bitsOffset + imageSize > rest.size())
        return false;
    in.clear();
    // On success the stream ends up just behind the pixel bits, not at its end.
    in.seekg(start + std::streamoff(bitsOffset));
    const size_t head = info.size();
    info.resize(head + imageSize);
    if (imageSize && ReadFileBlocks(in, info.data() + head, imageSize) != imageSize)
        return false;
    dib = std::move(info);
    return true;
}

bool OpenDibFile(const std::string& path, std::vector<uint8_t>& dib)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    return ReadDibFromStream(in, dib);
}

}  // namespace vistrel
