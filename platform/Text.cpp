/*
 * Turns the bytes of a file into UTF-8 and fits UTF-8 text into fixed char fields. Both functions
 * lean on the header's inline helpers: validation decides whether DecodeFileText converts at all,
 * and the cut length keeps CopyTextField from ending a field in half a character.
 */
#include "platform/Text.h"

#include <cstring>

namespace vistrel {

namespace {

    // Code points of the bytes 0x80..0x9F in Windows-1252; 0xA0..0xFF equal
    // their Latin-1 code points.
    constexpr char16_t kCp1252High[32] = { 0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C,
        0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178 };

    // Every code point here lies below U+10000: at most three bytes.
    void AppendUtf8(std::string& out, char32_t cp)
    {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else {
            // The euro sign U+20AC, byte 0x80 in Windows-1252, comes out here as E2 82 AC.
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }

} // namespace

std::string DecodeFileText(std::string_view bytes)
{
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes)
        AppendUtf8(out, c >= 0x80 && c < 0xA0 ? char32_t(kCp1252High[c - 0x80]) : char32_t(c));
    return out;
}

void CopyTextField(char* field, size_t fieldBytes, std::string_view text)
{
    if (!field || fieldBytes == 0)
        return;
    size_t const length = Utf8CutLength(text, fieldBytes - 1);
    std::memmove(field, text.data(), length);
    // The cut above took at most fieldBytes - 1 bytes, so at least one zero is written even for
    // the longest text.
    std::memset(field + length, 0, fieldBytes - length);
}

} // namespace vistrel
