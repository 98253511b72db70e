#pragma once
// Opens the desktop's terminal (x-terminal-emulator) in a folder: started
// with an argument list and that folder as its working directory, never
// through a shell. Tests install a launcher that records the start.
//
// Thread: the user-interface thread.

#include <functional>
#include <string>

namespace desktop {

using TerminalLauncher = std::function<bool(const std::string& program, const std::string& folder)>;
/// Installs `launcher` in place of starting the terminal; empty restores it.
void SetTerminalLauncher(TerminalLauncher launcher);
/// Starts the terminal with `folder` as its working directory.
bool OpenTerminalIn(const std::string& folder);

} // namespace desktop
