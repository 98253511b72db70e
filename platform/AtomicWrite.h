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

/// For writers that write through a file layer of their own: a new, empty
/// file beside `target`, created exclusively under a unique name (so that
/// nothing planted beside the target is ever opened), mode 0600 until
/// ReplaceWithTemporary. Empty on failure.
[[nodiscard]] std::filesystem::path CreateTemporaryBeside(const std::filesystem::path& target);

/// Completes a file made by CreateTemporaryBeside and written and closed
/// since: gives it the permission bits of an existing `target` (a new one
/// gets 0666 less the umask), flushes it to disk and renames it over
/// `target`, then flushes the folder. On failure the temporary file is
/// removed, `target` is left as it was and false is returned.
[[nodiscard]] bool ReplaceWithTemporary(const std::filesystem::path& temporary, const std::filesystem::path& target);

}  // namespace vistrel
