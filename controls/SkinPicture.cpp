#include "controls/SkinPicture.h"

#include "engine/core/FileIO.h"
#include "imaging/CDIB.h"
#include "platform/gdi/DibImage.h"

#include <cstring>

namespace vistrel {

namespace {

win::BITMAPINFOHEADER HeaderOf(const std::vector<uint8_t>& block)
{
    return win::LoadBitmapInfoHeader(block.data());
}

size_t TableBytes(const win::BITMAPINFOHEADER& h)
{
    size_t bytes = size_t(gdi::DibColorCount(h)) * 4;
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
    if (bitCount <= 8 ? colorCount > (1 << bitCount) : colorCount > 256)
        return false;
    int64_t stride = gdi::DibStride(width, bitCount);
    win::BITMAPINFOHEADER h;
    h.biWidth = width;
    h.biHeight = height;
    h.biBitCount = uint16_t(bitCount);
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
    int64_t height = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
    if (h.biWidth < 1 || h.biWidth > 32767 || height < 1 || height > 32767)
        return false;
    size_t needed = 40 + TableBytes(h);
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
    CDIB dib;
    bool const read = dib.ReadBMP(file) == 1;
    MioClose(file);
    return read && TakePicture(picture, dib);
}

bool LoadPictureFromResource(SkinPicture& picture, uint32_t id)
{
    CDIB dib;
    return dib.LoadFromResource(id) == 1 && TakePicture(picture, dib);
}

bool ReadJpegPicture(SkinPicture& picture, const std::filesystem::path& path)
{
    CDIB dib;
    return dib.ReadJPEG(path.string()) == 1 && TakePicture(picture, dib);
}

}  // namespace vistrel
