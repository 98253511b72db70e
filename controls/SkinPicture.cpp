/*
 * Keeps a picture as one packed block and fills it from BMP files, JPEG files and resources. The
 * readers build a complete block first and pass it to SetBlock, which compares the header with the
 * size before replacing the old block, so a failed read changes nothing. Create makes its own
 * block after checking its arguments. No measurements are stored beside the block: width, stride
 * and the place of the bits are worked out from the header at each call.
 */
#include "controls/SkinPicture.h"

#include "engine/core/FileIO.h"
#include "imaging/BmpFile.h"
#include "imaging/CDIB.h"
#include "imaging/PackedDIB.h"
#include "platform/ByteOrder.h"
#include "platform/gdi/DibImage.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

namespace vistrel {

namespace {

// Needs 40 bytes. SetBlock tests for them before calling, and the getters test IsEmpty, since a
// block that was kept is never shorter.
win::BITMAPINFOHEADER HeaderOf(const std::vector<uint8_t>& block)
{
    return win::LoadBitmapInfoHeader(block.data());
}

size_t TableBytes(const win::BITMAPINFOHEADER& h)
{
    size_t bytes = size_t(gdi::DibColorCount(h)) * 4;
    // Bit fields put three 4-byte colour masks between the header and the rows.
    if (h.biCompression == win::BI_BITFIELDS)
        bytes += 12;
    return bytes;
}

}  // namespace

bool SkinPicture::Create(int width, int height, int bitCount, int colorCount)
{
    if (width < 1 || width > 32767 || height < 1 || height > 32767 || colorCount < 0)
        return false;
    switch (bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
    }
    // Up to 8 bits the depth sets the limit, for example 16 entries at 4 bits; above that the
    // table is optional and may have up to 256.
    if (bitCount <= 8 ? colorCount > (1 << bitCount) : colorCount > 256)
        return false;
    int64_t stride = gdi::DibStride(width, bitCount);
    win::BITMAPINFOHEADER h;
    h.biWidth = width;
    h.biHeight = height;
    h.biBitCount = uint16_t(bitCount);
    // The largest picture, 32767 x 32767 at 32 bits, takes 4294705156 bytes, which still fits in
    // 32 bits. The product must be formed in 64 bits, as `stride` is.
    h.biSizeImage = uint32_t(stride * height);
    h.biClrUsed = uint32_t(colorCount);
    std::vector<uint8_t> block(40 + size_t(colorCount) * 4 + size_t(stride * height), 0);
    win::StoreBitmapInfoHeader(h, block.data());
    m_block = std::move(block);
    return true;
}

bool SkinPicture::SetBlock(std::vector<uint8_t> block)
{
    if (block.size() < 40)
        return false;
    win::BITMAPINFOHEADER h = HeaderOf(block);
    // Widened before the sign is turned, because the lowest int32 has no positive counterpart.
    int64_t height = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
    if (h.biWidth < 1 || h.biWidth > 32767 || height < 1 || height > 32767)
        return false;
    size_t needed = 40 + TableBytes(h);
    // Uncompressed sizes follow from the sides and the depth, whatever the header's image size
    // says; for other kinds that field is the only measure. A block longer than needed is
    // accepted.
    if (h.biCompression == win::BI_RGB || h.biCompression == win::BI_BITFIELDS)
        needed += size_t(gdi::DibStride(h.biWidth, h.biBitCount) * height);
    else
        needed += h.biSizeImage;
    if (block.size() < needed)
        return false;
    m_block = std::move(block);
    return true;
}

int SkinPicture::GetWidth() const { return IsEmpty() ? 0 : HeaderOf(m_block).biWidth; }

int SkinPicture::GetHeight() const
{
    if (IsEmpty())
        return 0;
    int32_t h = HeaderOf(m_block).biHeight;
    // Cannot overflow, as Create and SetBlock admit no height beyond 32767 in either direction.
    return h < 0 ? -h : h;
}

int SkinPicture::GetBitCount() const { return IsEmpty() ? 0 : HeaderOf(m_block).biBitCount; }

uint32_t SkinPicture::ColorCount() const { return IsEmpty() ? 0 : gdi::DibColorCount(HeaderOf(m_block)); }

int64_t SkinPicture::Stride() const { return IsEmpty() ? 0 : gdi::DibStride(GetWidth(), GetBitCount()); }

uint8_t* SkinPicture::Bits() { return IsEmpty() ? nullptr : m_block.data() + 40 + TableBytes(HeaderOf(m_block)); }

const uint8_t* SkinPicture::Bits() const
{
    return IsEmpty() ? nullptr : m_block.data() + 40 + TableBytes(HeaderOf(m_block));
}

// Everything behind the table, including extra bytes at the end of a block that was longer than
// needed.
size_t SkinPicture::BitsBytes() const { return IsEmpty() ? 0 : m_block.size() - size_t(Bits() - m_block.data()); }

QImage SkinPicture::ToImage() const
{
    return IsEmpty() ? QImage() : gdi::DibToImage(Header(), Bits(), BitsBytes());
}

void SkinPicture::StretchDraw(gdi::DeviceContext& dc, int x, int y, int width, int height, int sx, int sy, int sw,
                              int sh) const
{
    if (IsEmpty())
        return;
    dc.StretchDIBits(x, y, width, height, sx, sy, sw, sh, Bits(), BitsBytes(), Header(), gdi::SRCCOPY);
}

void SkinPicture::Draw(gdi::DeviceContext& dc, int x, int y) const
{
    StretchDraw(dc, x, y, GetWidth(), GetHeight(), 0, 0, GetWidth(), GetHeight());
}

namespace {

// Takes a picture CDIB has read: its header and colour table, then its rows
// (CDIB keeps four reserved bytes between the two).
bool TakePicture(SkinPicture& picture, const CDIB& dib)
{
    if (!dib.Block())
        return false;
    // The table's length comes from the colour count in the header alone, so CDIB must have filled
    // that in.
    size_t const headerBytes = 40 + 4 * size_t(win::LoadBitmapInfoHeader(dib.Block()).biClrUsed);
    std::vector<uint8_t> block(dib.Block(), dib.Block() + headerBytes);
    block.insert(block.end(), dib.Pixels(), dib.Pixels() + dib.GetImageSize());
    return picture.SetBlock(std::move(block));
}

}  // namespace

bool ReadBmpPicture(SkinPicture& picture, const std::filesystem::path& path)
{
    win::HMMIO file = MioOpenCopy(path.string(), win::MMIO_READ, false);
    if (!file)
        return false;
    int64_t const bytes = std::min<int64_t>(MioSeek(file, 0, 3), int64_t(INT32_MAX) + 65536);
    MioSeek(file, 0, 1);
    // The file is read into the memory the picture keeps: a skin file (its
    // rows bottom-up, right after the header and table) becomes the picture
    // where it lies, without a second copy of its rows in fresh memory.
    std::vector<uint8_t> data(bytes >= 14 ? size_t(bytes) : 0);
    bool const read = !data.empty() && MioRead(file, data.data(), bytes, "", false) == bytes;
    MioClose(file);
    if (!read)
        return false;
    std::span<const uint8_t> const bmpFile(data.data(), data.size());
    BmpView bmp;
    if (ReadBmpView(bmpFile, bmp) != BmpStatus::Ok)
        return false;
    if (DIBCompression(bmp.header.data()) != win::BI_RGB) {
        // Bit fields become 24 bits, as CDIB makes them.
        CDIB dib;
        return dib.TakeBmpFile(bmpFile) == 1 && TakePicture(picture, dib);
    }
    // The header as CDIB keeps it (rows bottom-up, one plane, no important
    // colours), the colour table, then the rows, copied once from the file.
    std::vector<uint8_t> block = std::move(bmp.header);
    // Read before the header is changed below: the sign tells whether the file's rows run
    // bottom-up (positive) or top-down.
    int32_t const signedHeight = DIBHeight(block.data());
    int32_t const height = std::abs(signedHeight);
    StoreLe32(block.data() + 8, uint32_t(height));
    StoreLe16(block.data() + 12, 1);
    StoreLe32(block.data() + 36, 0);
    size_t const headerBytes = block.size();
    size_t const pixelBytes = bmp.pixels.size();
    // The buffer can be reused only if the rows start at or behind the header's end. In a plain
    // 24-bit file they start at byte 54 and move down to 40. After a 12-byte core header they may
    // start at 26, where the 40-byte header would overwrite them, so such a file takes the copying
    // path.
    if (signedHeight > 0 && bmp.pixels.data() >= data.data() + headerBytes) {
        // The rows move down to follow the header in the same buffer.
        size_t const from = size_t(bmp.pixels.data() - data.data());
        // The two ranges usually overlap, which memcpy does not allow.
        std::memmove(data.data() + headerBytes, data.data() + from, pixelBytes);
        std::memcpy(data.data(), block.data(), headerBytes);
        data.resize(headerBytes + pixelBytes);
        return picture.SetBlock(std::move(data));
    }
    block.reserve(headerBytes + pixelBytes);
    if (signedHeight > 0) {
        block.insert(block.end(), bmp.pixels.begin(), bmp.pixels.end());
    } else {
        size_t const stride = pixelBytes / size_t(height);
        // Top-down rows are appended last first: with a height of 3 the order is 2, 1, 0.
        for (int32_t row = height - 1; row >= 0; --row) {
            auto const from = bmp.pixels.begin() + ptrdiff_t(size_t(row) * stride);
            block.insert(block.end(), from, from + ptrdiff_t(stride));
        }
    }
    return picture.SetBlock(std::move(block));
}

bool LoadPictureFromResource(SkinPicture& picture, uint32_t id)
{
    CDIB dib;
    // CDIB's result must be exactly 1 before its block is taken; until then `picture` is not
    // touched.
    return dib.LoadFromResource(id) == 1 && TakePicture(picture, dib);
}

bool ReadJpegPicture(SkinPicture& picture, const std::filesystem::path& path)
{
    CDIB dib;
    return dib.ReadJPEG(path.string()) == 1 && TakePicture(picture, dib);
}

}  // namespace vistrel
