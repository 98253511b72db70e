#pragma once
// The string table's text files as the build embedded them, byte for byte.
// The definition is generated at build time from resources/strings/*.txt.

#include <cstddef>
#include <span>

namespace res {

struct EmbeddedFile {
    const char* name; ///< "strings/engine.txt"
    const unsigned char* bytes;
    size_t size;
};

/// Every embedded file, sorted by name.
std::span<const EmbeddedFile> EmbeddedStringFiles();

} // namespace res
