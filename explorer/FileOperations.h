#pragma once
// What the explorer's panes ask of the file system: copy, move and delete
// requests, renaming, new files and folders, and the small path helpers the
// panes share. The work itself is the shell service's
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

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {

/// The path a pane shows an empty list for.
inline constexpr const char* kEmptyListMarkerPath
    = "X:\\EmptyListviewPathForNotExistingSoundpool\\F4AA8840-25EA-11d6-9008-0080AD8CCC8B";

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

/// False when `name` holds any of \ / : = ? < > |; true otherwise (also
/// for an empty name).
bool IsValidItemName(const std::string& name);

/// "/" appended to an ftp:// or native path, "\" to any other, each only
/// when the path does not already end with it.
std::string AppendPathSeparator(const std::string& path);

/// The sum of the sizes of all files below `path`, every subfolder
/// included; links are not followed.
uint64_t GetFolderSize(const std::string& path);

/// The item at `path` exists.
bool PathExists(const std::string& path);

/// False for an empty path; true for the empty-list marker and ftp://
/// paths. Otherwise by the type of the drive that holds the path (the
/// nearest existing folder decides): fixed drives and RAM disks when the
/// folder itself can be opened and entered, removable, remote and optical
/// drives when their root can; other drive types true. Never changes the
/// process's current folder.
bool IsFolderAccessible(const std::string& path);

/// Appends the root of every drive to `roots`: the mount points of the
/// mounted volumes, in the order of the mount table.
void GetLogicalDriveRoots(std::vector<std::string>& roots);

} // namespace vistrel
