#pragma once
// Small helpers over a DIB block (the 40-byte header, the colour table as
// 4-byte entries, then the pixel rows) as the skin bitmaps read it: the
// header with its derived counts filled in, the logical palette of the
// colour table, and the warning box that reports a load failure.
//
// Thread: the user-interface thread for WarningBoxF; the others any.

#include "platform/win/WinTypes.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vistrel {

/// One entry of a logical palette (PALETTEENTRY).
struct PaletteEntry {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t flags = 0;
};

/// A logical palette (LOGPALETTE): version 0x300 and its entries.
struct LogPalette {
    uint16_t version = 0x300;
    std::vector<PaletteEntry> entries;
};

/// Copies the 40-byte header out of `block` into `header`, filling in a zero
/// image size (((width x bits + 31) / 32) x 4 x height) and a zero colour
/// count (2, 16 or 256 for 1, 4 and 8 bits; 0 above). Returns 1; 0, with
/// `header` untouched, for an empty block or one shorter than a header.
int ReadDibHeader(const std::vector<uint8_t>& block, win::BITMAPINFOHEADER& header);

/// The logical palette of the block's colour table: one entry per table
/// entry (red, green and blue of each RGBQUAD). Without a colour table a
/// 24-bit image gets the 256-entry 3-3-2 colour cube: red 0..224 in steps of
/// 32 fastest, then green 0..224 in steps of 32, then blue 0..192 in steps of
/// 64. Nothing for a header other than 40 bytes, a table the block does not
/// hold, or another depth without a table.
std::optional<LogPalette> CreateDibPalette(const std::vector<uint8_t>& block);

/// Formats the text (cut to 127 bytes, on a character boundary) and shows it
/// in a message box without owner, with the program's default title and the
/// warning icon.
void WarningBoxF(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vistrel
