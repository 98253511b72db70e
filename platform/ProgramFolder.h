#pragma once
// The writable program folder: $VISTREL_HOME when set, else
// $XDG_DATA_HOME/vistrel (~/.local/share/vistrel when $XDG_DATA_HOME is unset
// or not absolute); created when missing. It holds the ini file, the registry
// store, the skin and the working folders that a Windows program keeps beside
// its program file.

#include <filesystem>

namespace vistrel {

/// The program folder, created when missing (a folder that cannot be created
/// is still returned; writing into it then fails). Read anew from the
/// environment on every call, so tests can point it elsewhere.
std::filesystem::path ProgramFolder();

/// The program's ini file, "vistrel.ini" in the program folder.
std::filesystem::path ProgramIniPath();

}  // namespace vistrel
