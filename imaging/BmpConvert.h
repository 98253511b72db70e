#pragma once
// Conversion of device-independent pictures of 1, 4, 8, 16, 24 and 32 bits
// per pixel into 24-bit packed frame pictures, and of single pixel rows.
//
// A source comes as two byte ranges: its header block (the 40-byte header
// followed by the colour table, or by the red, green and blue masks under
// bit-field compression) and its pixel rows. Sources are checked before a
// byte is converted, since they may come straight from a file.

#include "imaging/PackedDIB.h"

#include <cstdint>
#include <span>

namespace vistrel {

/// Why a source picture cannot be converted. Values are not persisted.
enum class DIBCheck : uint8_t {
    Ok,
    ShortHeader, ///< fewer than 40 header bytes, or biSize is not 40
    BadSize, ///< width or |height| outside 1..32767
    UnsupportedDepth, ///< not 1, 4, 8, 16, 24 or 32 bits per pixel
    Compressed, ///< compression other than none, or bit fields at 16 or 32 bits
    ShortColorTable, ///< the colour table or the masks are not all in the header block
    ShortPixels, ///< fewer pixel bytes than stride x |height|
};

/// The largest width and |height| accepted from a source.
constexpr int32_t kMaxDIBSide = 32767;

/// Checks that `header` and `pixels` describe a picture ConvertDIBTo24 can
/// read in full.
DIBCheck CheckDIBSource(std::span<const uint8_t> header, std::span<const uint8_t> pixels);

/// A new 24-bit type-17 copy of the source (biSize 40, no colour table, the
/// resolution copied, rows bottom-up: a source with negative height is
/// stored top-down and is flipped). Pixels by depth:
/// - 1, 4, 8 bits: colour-table entries (blue, green, red); an index past
///   the table gives black; 1-bit rows are (width + 31) / 32 x 4 bytes.
/// - 16 bits: MaskComponent with masks 0x7C00, 0x03E0, 0x001F, or the
///   header's masks under bit-field compression (white 0x7FFF gives 248).
/// - 24 bits: copied. 32 bits: masks 0xFF0000, 0xFF00, 0xFF or the header's.
/// Null when CheckDIBSource refuses the source or memory runs out.
PackedDIB* ConvertDIBTo24(std::span<const uint8_t> header, std::span<const uint8_t> pixels);

/// The same conversion into `destination`, which must hold the 40-byte
/// header and stride x |height| pixel bytes. Returns the bytes written
/// (header and pixels), 0 when the source is refused or the destination is
/// too small.
int32_t ConvertDIBTo24Into(
    std::span<uint8_t> destination, std::span<const uint8_t> header, std::span<const uint8_t> pixels);

/// Converts one row of `width` pixels of `bitCount` bits (1, 4, 8, 16 as
/// 5-5-5, 24 or 32 as blue, green, red, unused) in place into 3 x width bytes
/// of blue, green, red. `rgbTable` holds `tableEntries` colour entries in the
/// order red, green, blue, 0 for the indexed depths. `row` must have room for
/// 3 x width bytes. False for other depths or a missing table.
bool ConvertRowTo24(
    uint8_t* row, int32_t width, int32_t bitCount, const uint8_t* rgbTable, uint32_t tableEntries);

} // namespace vistrel
