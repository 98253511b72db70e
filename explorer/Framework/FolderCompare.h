#pragma once
// Comparing and synchronising the folders of the explorer's two panes.
//
// SyncCopy copies what is missing or differs from one folder tree into the
// other, without asking (existing files are replaced). It never works
// across a link: a folder reached through a link is not entered and an
// entry that is a link on either side is not replaced (a missing one is
// copied as the link it is).
//
// Thread: the user-interface thread (the copies go through the shell's
// file operations).

#include "explorer/AppPath.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {

/// Image of a list row that differs from its counterpart.
inline constexpr int kChangedRowImage = 27;

/// Copies from `source` into `target`: missing entries (a whole folder as
/// one item), then, for files on both sides, mode 0 a newer source file,
/// mode 1 an older one, and with equal times one of another size. Folders
/// on both sides are compared recursively. Returns the number of entries
/// put on the copy lists.
int SyncCopy(const xAppPath& source, const xAppPath& target, int mode);

/// One row of a list for the comparison.
struct CompareRow {
    std::string name; ///< file name; rows that are no files have none
    bool isFile = false;
    int64_t size = -1; ///< -1 without find data
    int64_t lastWriteTime = 0;
    bool marked = false; ///< out
};

/// Marks the files present in both lists (names ignoring case) whose size,
/// or else last-write time, differs; returns the number of marked left
/// rows.
int CompareFileRows(std::vector<CompareRow>& left, std::vector<CompareRow>& right);

/// "Number of items copied = N".
std::string ItemsCopiedText(int count);

} // namespace vistrel
