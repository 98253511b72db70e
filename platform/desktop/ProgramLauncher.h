#pragma once
// Starting outside programs: the desktop's opener for a file or address,
// the mail client with an attachment, or any program, always with an
// argument list and never through a shell, so that no name or text can
// change what runs. Tests install a launcher that records the starts
// instead of running anything.
//
// Thread: the user-interface thread.

#include <functional>
#include <string>
#include <vector>

namespace vistrel {

/// Starts `program` with `arguments`, detached. False when it could not be
/// started.
using ProgramLauncher = std::function<bool(const std::string& program, const std::vector<std::string>& arguments)>;

/// Installs `launcher` in place of starting processes; empty restores the
/// real one.
void SetProgramLauncher(ProgramLauncher launcher);

/// Starts `program` with `arguments`, detached (in a session of its own,
/// outliving the program); a bare name is looked up in PATH. True once it
/// runs, false when it could not be started.
bool StartProgram(const std::string& program, const std::vector<std::string>& arguments);

/// Opens a local file with the desktop's program for its kind (xdg-open).
bool OpenWithDesktop(const std::string& path);

/// Opens a new message in the desktop's mail client with `path` attached
/// (xdg-email --attach).
bool MailFileWithDesktop(const std::string& path);

} // namespace vistrel
