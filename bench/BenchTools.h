#pragma once
// Helpers the benchmark programs share.

#include <string>
#include <vector>

namespace vistrel::bench {

/// Runs the program `args[0]` (found on the PATH) with `args` and waits for
/// it; true when it ran and exited with 0.
bool RunTool(std::vector<std::string> args);

} // namespace vistrel::bench
