#pragma once
// A file that only its owner may read and write (mode 0600): for files that
// hold a secret, such as the ini file while it keeps a saved password.

#include <filesystem>

namespace vistrel {

/// Gives the file at `path` the mode 0600, creating it empty (with that
/// mode from the start) when it does not exist. A writer that replaces the
/// file afterwards keeps the mode (WriteFileAtomically). False when the
/// file can neither be made nor changed.
[[nodiscard]] bool MakeFileOwnerOnly(const std::filesystem::path& path);

}  // namespace vistrel
