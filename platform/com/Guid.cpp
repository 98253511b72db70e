/*
 * Converts between a GUID and its braced text. The parser checks length, braces and dashes before
 * it reads a digit, so the fixed offsets it passes to ReadHex stay inside the text.
 */
#include "platform/com/Guid.h"

#include "platform/Text.h"

#include <cstdio>

namespace win {

namespace {

    constexpr size_t kGuidTextLength = 38;

    // Reads `digits` hex digits at `pos`; false when any is not a hex digit.
    bool ReadHex(std::string_view text, size_t pos, size_t digits, uint32_t& value)
    {
        uint32_t v = 0;
        for (size_t i = 0; i < digits; ++i) {
            int const d = vistrel::HexDigitValue(text[pos + i]);
            if (d < 0)
                return false;
            // Each digit shifts the earlier ones up four bits: "1F" gives 1, then 1 * 16 + 15 =
            // 31. Eight digits fill the 32 bits exactly.
            v = (v << 4) | uint32_t(d);
        }
        value = v;
        return true;
    }

} // namespace

std::string GuidToString(const GUID& g)
{
    // One more than the text length, for the terminating null that snprintf writes.
    char text[kGuidTextLength + 1];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(g.Data1),
        unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
        g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

std::optional<GUID> GuidFromString(std::string_view text)
{
    if (text.size() != kGuidTextLength || text.front() != '{' || text.back() != '}')
        return std::nullopt;
    // Offsets count the opening brace: 1 + 8 digits puts the first dash at 9, then 10 + 4 at 14.
    for (size_t dash : { 9u, 14u, 19u, 24u })
        if (text[dash] != '-')
            return std::nullopt;
    GUID g;
    uint32_t v = 0;
    if (!ReadHex(text, 1, 8, v))
        return std::nullopt;
    g.Data1 = v;
    if (!ReadHex(text, 10, 4, v))
        return std::nullopt;
    g.Data2 = uint16_t(v);
    if (!ReadHex(text, 15, 4, v))
        return std::nullopt;
    g.Data3 = uint16_t(v);
    // Data4: two bytes before the last dash, six after it.
    size_t const bytePos[8] = { 20, 22, 25, 27, 29, 31, 33, 35 };
    for (int i = 0; i < 8; ++i) {
        if (!ReadHex(text, bytePos[i], 2, v))
            return std::nullopt;
        g.Data4[i] = uint8_t(v);
    }
    return g;
}

} // namespace win
