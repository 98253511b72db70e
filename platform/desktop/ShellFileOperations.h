#pragma once
// The shell's file operation service: copy, move, delete and rename of
// files and folder trees, done here over std::filesystem. Deletion removes
// the items for good; nothing goes to the trash.
//
// With `confirm` set the service asks, as the shell does, before it
// replaces an existing item of the same name (a "No" skips that item) and
// before it deletes; without it nothing is asked and existing items are
// replaced. A failure (a source that cannot be read, a target that cannot
// be written) is shown in an error box and the operation stops there.
//
// Thread: the user-interface thread (it may ask questions); blocks while it
// works.

#include <string>
#include <vector>

namespace desktop {

/// Copies each source (file or folder tree, links kept as links, times and
/// modes kept) into the folder `target`.
bool ShellCopyItems(const std::vector<std::string>& sources, const std::string& target, bool confirm);
/// As ShellCopyItems, but an item whose name is taken in `target` is copied
/// under a new name ("Copy of NAME", "Copy (2) of NAME", ...): nothing is
/// replaced and nothing is asked about names.
bool ShellCopyItemsRenaming(const std::vector<std::string>& sources, const std::string& target, bool confirm);
/// Moves each source into `target` (renamed in place on the same file
/// system, else copied and then removed).
bool ShellMoveItems(const std::vector<std::string>& sources, const std::string& target, bool confirm);
/// Removes each source for good (folders with everything below them).
bool ShellDeleteItems(const std::vector<std::string>& sources, bool confirm);
/// Renames `oldPath` to `newPath`; fails when `newPath` exists. True only
/// when `newPath` exists afterwards.
bool ShellRenameItem(const std::string& oldPath, const std::string& newPath);

/// The name a renaming copy gives an item named `name` on its `attempt`-th
/// try: "Copy of NAME" for 1, "Copy (N) of NAME" for N above 1.
std::string RenamedCopyName(const std::string& name, int attempt);

} // namespace desktop
