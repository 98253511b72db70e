#pragma once
// The list of recently used folders, most recent first, at most 16: the
// file list adds the folder of each file the user clicks, the application
// loads and saves the list and the explorer offers it.
//
// Thread: the user-interface thread.

#include <string>
#include <vector>

namespace vistrel {

/// The most entries the list keeps.
constexpr size_t kMaxRecentFolders = 16;

struct RecentFolders {
    std::vector<std::string> folders; ///< most recent first, no closing separator
};

/// Puts the folder of `path` (without a closing separator; the root "/" and
/// a drive such as "C:" stay as they are) at the front of the list: an
/// entry equal to it (case ignored) moves there, else it is inserted; the
/// entries beyond 16 are dropped. A path without a folder changes nothing.
void AddRecentFolder(RecentFolders& list, const std::string& path);

/// The recent folders of the running program.
RecentFolders& TheRecentFolders();

} // namespace vistrel
