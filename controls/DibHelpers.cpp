/*
 * Reads DIB blocks into plain structures and reports load failures in a message box.
 * CreateDibPalette relies on ReadDibHeader for a header whose colour count is already derived,
 * then either copies the colour table or builds a fixed cube. The results are copies, so none of
 * them refers to the block afterwards.
 */
#include "controls/DibHelpers.h"

#include "platform/ui/Requesters.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace vistrel {

namespace {

// Cuts `text` to at most `bytes` bytes without leaving half a UTF-8 character.
std::string CutUtf8(std::string text, size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    size_t end = bytes;
    // `text[end]` is the first byte dropped; while it is a continuation byte, the cut would split
    // a character. With 126 ASCII bytes and a two-byte character, a limit of 127 steps back to
    // 126.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

}  // namespace

int ReadDibHeader(const std::vector<uint8_t>& block, win::BITMAPINFOHEADER& header)
{
    if (block.size() < win::kBitmapInfoHeaderBytes)
        return 0;
    win::BITMAPINFOHEADER h = win::LoadBitmapInfoHeader(block.data());
    if (h.biSizeImage == 0) {
        // A negative height marks a top-down image. Widening to 64 bits first keeps the negation
        // and the products from overflowing; 5 pixels at 24 bits give (120 + 31) / 32 * 4 = 16
        // bytes a row.
        const int64_t height = h.biHeight < 0 ? -int64_t(h.biHeight) : int64_t(h.biHeight);
        const int64_t stride = (int64_t(h.biWidth) * h.biBitCount + 31) / 32 * 4;
        h.biSizeImage = win::DWORD(stride * height);
    }
    if (h.biClrUsed == 0) {
        switch (h.biBitCount) {
        case 1: h.biClrUsed = 2; break;
        case 4: h.biClrUsed = 16; break;
        case 8: h.biClrUsed = 256; break;
        default: break;
        }
    }
    header = h;
    return 1;
}

std::optional<LogPalette> CreateDibPalette(const std::vector<uint8_t>& block)
{
    win::BITMAPINFOHEADER h;
    if (!ReadDibHeader(block, h) || h.biSize != 40)
        return std::nullopt;
    // Colours index the table only up to 8 bits; deeper images carry none.
    const uint32_t entries = h.biBitCount <= 8 ? h.biClrUsed : 0;
    LogPalette palette;
    if (entries > 0) {
        // Bit-field masks would sit before the table; they come only with 16
        // and 32 bits, which have no table.
        if (block.size() < 40 + size_t(entries) * 4)
            return std::nullopt;
        palette.entries.resize(entries);
        for (uint32_t i = 0; i < entries; ++i) {
            const uint8_t* quad = &block[40 + i * 4];  // blue, green, red, reserved
            palette.entries[i] = { quad[2], quad[1], quad[0], 0 };
        }
        return palette;
    }
    if (h.biBitCount != 24)
        return std::nullopt;
    palette.entries.reserve(256);
    // The entry index is blue * 64 + green * 8 + red, so index 199 is red 7, green 0, blue 3:
    // (224, 0, 192).
    for (int blue = 0; blue < 4; ++blue)
        for (int green = 0; green < 8; ++green)
            for (int red = 0; red < 8; ++red)
                palette.entries.push_back({ uint8_t(red * 32), uint8_t(green * 32), uint8_t(blue * 64), 0 });
    return palette;
}

void WarningBoxF(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // After a formatting error the contents of `text` cannot be relied on, so no box appears.
    if (length < 0)
        return;
    ui::ShowMessageBox(CutUtf8(text, 127), "", ui::MB_OK | ui::MB_ICONWARNING);
}

}  // namespace vistrel
