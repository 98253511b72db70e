#pragma once
// The files that travel with a media file when it is renamed: a video's
// index file (same folder and base name, extension "avd") and a wave
// file's project and overview files ("hdp", "h0"). Only companions that
// exist and can be read count.
//
// Thread: the user-interface thread (the rename asks the user).

#include <string>
#include <vector>

namespace vistrel {

/// The companions of `path` (a file path with '/' or '\' separators).
std::vector<std::string> CollectCompanionFiles(const std::string& path);
/// When `oldPath` has companions, asks once whether they should be renamed
/// too; on "Yes" each goes to its own folder with the base name of
/// `newPath` and its own extension. Returns how many were renamed.
int RenameCompanionFiles(const std::string& oldPath, const std::string& newPath, int kind);

} // namespace vistrel
