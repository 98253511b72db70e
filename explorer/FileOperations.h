#pragma once
// What the explorer's panes ask of the file system: copy, move and delete
// requests, renaming, new files and folders. The small path helpers the
// panes share are in PathHelpers.h (names) and PathQueries.h (questions the
// file system answers). The work itself is the shell service's
// (desktop/ShellFileOperations.h); items reached through a remote link would
// go to the transfer client, which this program never creates, so such
// requests do nothing.
//
// The change announcements of the design (to a main window that ignores
// them) are not made: the views keep themselves current through their
// folder watchers (FolderWatch.h).
//
// Thread: the user-interface thread.

#include "explorer/AppPath.h"
#include "explorer/PathHelpers.h"
#include "explorer/PathQueries.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {

enum class TransferOperation : int { Copy = 1, Move = 2, Delete = 3 };

/// One request to copy, move or delete.
struct TransferRequest {
    std::vector<xAppPath> items; ///< the selected items
    xAppPath source; ///< the folder they come from
    xAppPath target; ///< the destination folder (ignored for delete)
    TransferOperation operation = TransferOperation::Copy;
    bool confirm = false; ///< ask the user first (and about conflicts)
};

/// Routes a request: items on a remote link (source or target kind 5 or 8)
/// go to the link's transfer client (LinkTransfers.h; nothing happens,
/// false, without one); the rest goes to `RunLocalTransfer`.
bool RunTransferRequest(const TransferRequest& request);
/// Copy (renaming copies when source and target are the same folder),
/// move or delete through the shell service. True on success.
bool RunLocalTransfer(const TransferRequest& request);

/// Renames an item (kinds 5 and 8 through the link's client; false
/// without one).
bool RenameExplorerItem(const std::string& oldPath, const std::string& newPath, int kind);

/// Creates "NewFile" in `folder`, else "NewFile01" ... "NewFile99" (the
/// first that can be created); returns the name made. After 100 failures
/// "Unable to create new file." is shown and "NewFile100", which was not
/// made, is returned.
std::string CreateNewFile(const std::string& folder);
/// The same with "NewFolder" and "Unable to create new folder.".
std::string CreateNewFolder(const std::string& folder);

} // namespace vistrel
