#pragma once
// Test fixtures made with the system's own tools through sh.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vistrel::testing {

/// Runs `command` through sh; its exit status as std::system gives it.
inline int Sh(const std::string& command) { return std::system(command.c_str()); }

/// `path` in single quotes, for a test folder's name in a command.
inline std::string Q(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

} // namespace vistrel::testing
