#pragma once
// Text read from files: kept as it is when it is valid UTF-8, else taken as
// Windows-1252 (the code page of the files the program reads from older
// versions and from other programs) and converted to UTF-8; and the value
// of a hex digit in such text.
//
// Thread: any; nothing here holds state.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vistrel {

/// True when `bytes` is well-formed UTF-8: no stray continuation bytes, no
/// cut sequences, no overlong forms, no surrogates, nothing past U+10FFFF.
/// An empty text is valid.
///
/// Defined here rather than in a .cpp so that the build tools that check
/// resource files use the same rule without linking the platform library.
inline bool IsValidUtf8(std::string_view bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        auto const lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        uint32_t cp = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            cp = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            cp = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            cp = lead & 0x07;
        } else {
            return false;
        }
        if (length > bytes.size() - i)
            return false;
        for (size_t k = 1; k < length; ++k) {
            auto const c = static_cast<unsigned char>(bytes[i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        constexpr uint32_t kSmallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (cp < kSmallest[length] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}

/// The value of the hex digit `c` (0-9, A-F, a-f); -1 for any other
/// character.
inline int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

/// `bytes` as UTF-8: unchanged when they are valid UTF-8, else each byte
/// decoded as Windows-1252. The five bytes Windows-1252 leaves undefined
/// (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the C1 control of the same value,
/// as the Windows conversion makes them, so that no byte is lost.
std::string DecodeFileText(std::string_view bytes);

/// The length of the longest start of `text` that holds at most `limit`
/// bytes and does not split a UTF-8 sequence (continuation bytes are
/// 10xxxxxx).
inline size_t Utf8CutLength(std::string_view text, size_t limit)
{
    if (text.size() <= limit)
        return text.size();
    while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80)
        --limit;
    return limit;
}

/// Copies `text` into the fixed-size text field `field` of `fieldBytes`
/// bytes: cut on a character boundary to fit with its terminating zero, the
/// rest of the field zero-filled. Does nothing for an empty field.
void CopyTextField(char* field, size_t fieldBytes, std::string_view text);

} // namespace vistrel
