#pragma once
// Reading Windows and OS/2 bitmap files (".bmp") into a header block and
// pixel rows that ConvertDIBTo24 accepts.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace vistrel {

/// Result of reading a bitmap file. The numbers are the codes the user sees
/// in "Graphic Error # %ld !"; they are never renumbered.
enum class BmpStatus : int32_t {
    Ok = 0,
    NoFile = 11, ///< the file cannot be opened or read
    ShortFileHeader = 12, ///< fewer than 14 bytes of file header
    NotBmp = 13, ///< the file type is not "BM"
    ShortInfoHeader = 14, ///< the picture header is cut short
    BadHeaderSize = 15, ///< header size not 12, 40, 52, 56, 108 or 124
    Compressed = 17, ///< run-length or other compressed data
    BadSize = 18, ///< width or |height| outside 1..32767, or data too large
    ShortPixels = 19, ///< the file ends before the last pixel row
    UnsupportedDepth = 20, ///< not 1, 4, 8, 16, 24 or 32 bits per pixel
    ShortColorTable = 21, ///< the file ends inside the colour table or the masks
};

/// A bitmap as read from a file.
struct BmpPicture {
    /// The 40-byte header (an OS/2 core header widened to it: resolution
    /// 2953 pixels per metre; a longer Windows header cut to it), then the colour table in 4-byte entries (blue,
    /// green, red, 0) for up to 8 bits, or the red, green and blue masks
    /// under bit-field compression. biSizeImage is stride x |height| and
    /// biClrUsed the number of table entries (0 above 8 bits).
    std::vector<uint8_t> header;
    /// stride x |height| bytes of pixel rows, in the file's order (top row
    /// first when the height is negative).
    std::vector<uint8_t> pixels;
};

/// A bitmap file checked in place: its header block as BmpPicture holds it,
/// and its pixel rows where they lie in the file's bytes.
struct BmpView {
    std::vector<uint8_t> header;
    std::span<const uint8_t> pixels;
};

/// Checks a whole bitmap file held in memory as ReadBmp does, without
/// copying its pixel rows: `out.pixels` points into `file`. On failure `out`
/// is left as it was.
[[nodiscard]] BmpStatus ReadBmpView(std::span<const uint8_t> file, BmpView& out);

/// Reads a whole bitmap file held in memory. Only uncompressed data and bit
/// fields at 16 and 32 bits are accepted. The masks of a bit-field file are
/// read from a header of 52 bytes or more, else from the 12 bytes after the
/// header; files whose pixels start before those 12 bytes carry no masks and
/// are given 5-5-5 (16 bits) or 8-8-8 (32 bits). On failure `out` is left as
/// it was.
[[nodiscard]] BmpStatus ReadBmp(std::span<const uint8_t> file, BmpPicture& out);

/// ReadBmp of the file at `path`; NoFile when it cannot be read.
[[nodiscard]] BmpStatus ReadBmpFile(const std::filesystem::path& path, BmpPicture& out);

} // namespace vistrel
