#pragma once
// Reading the text files of the string table (format: resources/strings/README.md).
// Kept apart from the table itself so that the build can check the files
// with the same code the program loads them with.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace res {

struct StringTableEntry {
    std::string text; ///< decoded, UTF-8
    std::string file; ///< where it was defined
    int line = 0;
};

using StringTableMap = std::map<uint32_t, StringTableEntry>;

struct StringTableError {
    std::string file;
    int line = 0; ///< 1-based
    std::string message;
};

/// "file:line: message", the form compilers use, so editors can jump to it.
std::string DescribeError(const StringTableError& error);

/// Adds every entry of `text`, the content of the file named `fileName`, to
/// `table`. A malformed line or an id the table already holds is reported
/// and skipped; the other lines are still added. Returns the reports, in
/// line order (none: the file is good).
std::vector<StringTableError> ParseStringFile(
    std::string_view fileName, std::string_view text, StringTableMap& table);

} // namespace res
