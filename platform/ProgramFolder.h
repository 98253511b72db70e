#pragma once
// The writable program folder: $VISTREL_HOME when set, else
// $XDG_DATA_HOME/vistrel (~/.local/share/vistrel); created when missing. It
// holds the ini file, the registry store, the skin and the working folders
// that the design keeps beside the program file.

#include <filesystem>

namespace vistrel {

/// The program folder, created when missing. Read anew from the environment
/// on every call, so tests can point it elsewhere.
std::filesystem::path ProgramFolder();

/// The program's ini file, "vistrel.ini" in the program folder.
std::filesystem::path ProgramIniPath();

}  // namespace vistrel
