/*
 * Finds one line by walking the line breaks from the start of the text, then trims it without
 * splitting a UTF-8 sequence.
 */
#include "platform/ui/TextLines.h"

namespace ui {

std::string GetTextLine(std::string_view text, int line, size_t bufferChars)
{
    if (line < 0 || bufferChars == 0)
        return {};
    size_t start = 0;
    for (int k = 0; k < line; ++k) {
        const size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            return {};
        start = end + 1;
    }
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos)
        end = text.size();
    std::string_view found = text.substr(start, end - start);
    if (!found.empty() && found.back() == '\r')
        found.remove_suffix(1);
    // At most bufferChars - 1 characters; a character is a UTF-8 sequence.
    size_t characters = 0, byte = 0;
    // Each round takes one byte and the continuation bytes (10xxxxxx) after it, so a two-byte
    // letter counts once. With bufferChars 1 the result is empty.
    while (byte < found.size() && characters < bufferChars - 1) {
        ++byte;
        while (byte < found.size() && (static_cast<unsigned char>(found[byte]) & 0xC0) == 0x80)
            ++byte;
        ++characters;
    }
    return std::string(found.substr(0, byte));
}

}  // namespace ui
