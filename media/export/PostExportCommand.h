#pragma once
// The command that runs after an export ("ExternAVIEncoderPath" with the
// switch "ExternAVIEncoderOn"): the command line is split into an argument
// list (blanks separate, double quotes group and are dropped), and the
// output file goes in as one whole argument: in place of the first "/$",
// else of the first "\$", else appended. The program is started without a
// shell and not waited for.
//
// Thread: the user-interface thread.

#include <string>
#include <sys/types.h>
#include <vector>

namespace vistrel {

/// The argument list of `commandLine` with `fileName` put in; empty for a
/// command line without a word.
std::vector<std::string> BuildPostExportArguments(const std::string& commandLine, const std::string& fileName);

/// Starts `arguments` (the first is the program, looked up on the PATH)
/// without a shell. The process id, or -1 when it could not be started.
/// Children that ended are collected at each start.
pid_t StartPostExportCommand(const std::vector<std::string>& arguments);

/// Waits for every command started and not yet collected (program end,
/// tests).
void WaitForPostExportCommands();

} // namespace vistrel
