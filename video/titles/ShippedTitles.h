#pragma once
// The title presets the program ships with, and the title folder: a new
// program folder's title folder (the default "Titles" in the program
// folder) that holds no title file yet is filled with them the first time
// it is used, so that a new title and the editor's preset menu have looks
// to offer. A title folder the user chose is never filled.
// Thread: the user-interface thread.

#include <filesystem>
#include <string>

namespace vistrel {

/// The folder the shipped presets are taken from: "Titles" beside the
/// program file, or in its "share/vistrel", or the build's; empty when none
/// holds a ".tpt" file.
std::filesystem::path ShippedTitlesRoot();

/// Copies the shipped presets into the title folder when it is the program
/// folder's "Titles" and holds no ".tpt" or ".rtf" file (once per folder
/// and process). True when it filled the folder.
bool FillTitleFolder();

/// The title folder ("TitleDirectory", relative to the program folder when
/// relative), filled first as FillTitleFolder says.
std::string TitleFolder();

} // namespace vistrel
