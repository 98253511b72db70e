#pragma once
// Replacing a file without ever leaving it half written.

#include <filesystem>
#include <string_view>

namespace vistrel {

/// Writes `bytes` to a new file beside `target` and renames it over `target`
/// once it is complete and flushed. An existing target keeps its permission
/// bits. On any failure the temporary file is removed, `target` is left as it
/// was and false is returned (a missing folder is a failure, never created).
[[nodiscard]] bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace vistrel
