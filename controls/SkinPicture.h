#pragma once
// A skin picture: one packed device-independent bitmap (the 40-byte header,
// an optional colour table, rows bottom-up and padded to 4 bytes) in memory
// of its own. Skin files are read into it and rectangles cut out of it;
// windows draw it through a device context. An empty picture draws nothing.
//
// The readers below decode files through CDIB (imaging/CDIB.h): BMP through
// the pixel core's validated bitmap reader, JPEG through the JPEG decoder.
//
// Thread: any, on pictures the thread owns; drawing on the user-interface
// thread.

#include "platform/gdi/DeviceContext.h"

#include <QImage>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace vistrel {

class SkinPicture {
public:
    SkinPicture() = default;

    /// A new picture of the size and depth with room for `colorCount` table
    /// entries, pixels cleared, in place of the old one. False (the old one
    /// kept) for a side outside 1..32767, a depth other than 1, 4, 8, 16,
    /// 24 or 32, or more table entries than the depth can index.
    bool Create(int width, int height, int bitCount, int colorCount);
    /// Takes a whole packed block (header, table, bits); false when the
    /// header does not describe the block's size.
    bool SetBlock(std::vector<uint8_t> block);

    bool IsEmpty() const { return m_block.empty(); }
    int GetWidth() const;
    int GetHeight() const;
    int GetBitCount() const;
    uint32_t ColorCount() const;
    int64_t Stride() const;
    uint8_t* Header() { return m_block.data(); }
    const uint8_t* Header() const { return m_block.data(); }
    uint8_t* Bits();
    const uint8_t* Bits() const;
    size_t BitsBytes() const;
    const std::vector<uint8_t>& Block() const { return m_block; }

    /// The picture as an image, rows top-down (null when empty).
    QImage ToImage() const;

    /// StretchDIBits of the source rectangle (its y counted from the bottom
    /// row) into the destination rectangle, in the context's stretch mode.
    void StretchDraw(gdi::DeviceContext& dc, int x, int y, int width, int height, int sx, int sy, int sw,
                     int sh) const;
    /// The whole picture 1:1 at (x, y).
    void Draw(gdi::DeviceContext& dc, int x, int y) const;

private:
    std::vector<uint8_t> m_block;
};

/// Reads a BMP file (Windows or OS/2 header, uncompressed or bit fields; bit
/// fields become 24 bits) into `picture`, rows bottom-up. False, with
/// `picture` unchanged, when it cannot be read.
bool ReadBmpPicture(SkinPicture& picture, const std::filesystem::path& path);

/// Reads the program's bitmap resource `id` as ReadBmpPicture reads a file.
/// False, with `picture` unchanged, when it is missing or cannot be read.
bool LoadPictureFromResource(SkinPicture& picture, uint32_t id);

/// Decodes a JPEG file into a 24-bit `picture`. False, with `picture`
/// unchanged, when it cannot be decoded.
bool ReadJpegPicture(SkinPicture& picture, const std::filesystem::path& path);

}  // namespace vistrel
