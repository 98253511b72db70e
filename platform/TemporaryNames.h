#pragma once
// The names of the temporary files and folders the program's writers make.
// Each holds the program's marker, which neither the user nor another
// program puts into a name, so that what a killed writer left behind is
// told apart from the user's own files by its name (StaleTemporaries.h):
//
//   ".<target>.vistrel-XXXXXX"         a file written beside <target> (six
//                                       letters or digits, mode 0600)
//   ".<target>.vistrel-<pid>-<count>"  the same, counted by the process
//   ".<target>.vistrel-export-XXXXXX"  an export's folder beside <target>
//   "vistrel-export-XXXXXX"            an export's scratch folder
//   "vistrel-disc-XXXXXX"              a disc image's work folder
//
// A name is no proof on its own that the program made the file: the sweep
// removes a folder only when it carries the program's stamp as well
// (WorkFolders.h), and a file only with the mode the writers give it.
//
// Header only: the disc-authoring library, which does not link the
// platform library, names its temporaries with it too.

#include <string>
#include <string_view>

namespace vistrel {

/// The program's marker in the name of every temporary of its writers.
inline constexpr std::string_view kTemporaryMarker = "vistrel-";

/// ".<targetName>.vistrel-<tail>": the name of a temporary beside the file
/// named `targetName` (a name, not a path).
inline std::string TemporaryNameBeside(std::string_view targetName, std::string_view tail)
{
    std::string name(1, '.');
    name += targetName;
    name += '.';
    name += kTemporaryMarker;
    name += tail;
    return name;
}

/// "vistrel-disc-": a disc image's work folder is this and six letters or
/// digits.
inline std::string DiscWorkFolderPrefix() { return std::string(kTemporaryMarker) + "disc-"; }

/// "vistrel-export-": an export's scratch folder (in the system's temporary
/// folder) is this and six letters or digits.
inline std::string ExportScratchFolderPrefix() { return std::string(kTemporaryMarker) + "export-"; }

} // namespace vistrel
