#pragma once
// Replacing a file without ever leaving it half written. The files written
// beside the target carry the program's marker in their names
// (TemporaryNames.h), so that the start-up sweep finds those a killed
// writer left.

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

/// As CreateTemporaryBeside, but the file stays open: gives its descriptor
/// (read and write, close-on-exec; the caller's to close) and its name in
/// `temporary`, or -1 on failure. A writer that writes through the
/// descriptor never opens the name again, so nothing planted at the name
/// in the meantime is ever written.
[[nodiscard]] int CreateOpenTemporaryBeside(const std::filesystem::path& target, std::filesystem::path* temporary);

/// Called with the name of every temporary file the two functions above
/// make, right after it is made; for tests that play the part of another
/// program touching the folder. Null: none.
using TemporaryCreatedObserver = void (*)(const std::filesystem::path& temporary);
void SetTemporaryCreatedObserver(TemporaryCreatedObserver observer);

/// Completes a file made by CreateTemporaryBeside and written and closed
/// since: gives it the permission bits of an existing `target` (a new one
/// gets 0666 less the umask), flushes it to disk and renames it over
/// `target`, then flushes the folder. On failure the temporary file is
/// removed, `target` is left as it was and false is returned.
[[nodiscard]] bool ReplaceWithTemporary(const std::filesystem::path& temporary, const std::filesystem::path& target);

}  // namespace vistrel
