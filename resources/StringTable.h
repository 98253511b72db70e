#pragma once
// The program's string table: numbered texts, kept as text files in
// resources/strings/ and compiled into the program.

#include <cstdint>
#include <optional>
#include <string>

namespace res {

/// The text of `id`, or nothing when the table has no such id.
std::optional<std::string> LoadString(uint32_t id);

/// The text of `id`; for an id the table lacks, reports the missing id on
/// standard error and returns "Error #<id>".
std::string StringOrError(uint32_t id);

}  // namespace res
