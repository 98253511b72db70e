#pragma once
// The program's string table: numbered texts, kept as text files in
// resources/strings/ and compiled into the program.
//
// The table is read from the embedded files on first use (any thread; the
// first use parses, the others wait for it). A damaged line cannot reach a
// build, because the build checks every file; should one slip through, it
// is reported on standard error with its file and line and left out.

#include <cstdint>
#include <optional>
#include <string>

namespace res {

/// The text of `id`, or nothing when the table has no such id.
std::optional<std::string> LoadString(uint32_t id);

/// The text of `id`; for an id the table lacks, reports the missing id on
/// standard error and returns "Error #<id>".
std::string StringOrError(uint32_t id);

} // namespace res
