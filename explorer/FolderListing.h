#pragma once
// The rows a local folder gives the file list, their order under the list's
// sort keys, and the texts of their cells.
//
// Thread: the user-interface thread (the list's).

#include "explorer/AppPath.h"
#include "explorer/FileTypes.h"
#include "explorer/ItemBase.h"

#include <memory>
#include <string>
#include <vector>

namespace vistrel {

/// Sort keys of the file list.
enum SortKey : int {
    SortNameUp = 10,
    SortNameDown = 11,
    SortTypeUp = 12,
    SortTypeDown = 13,
    SortSizeUp = 14,
    SortSizeDown = 15,
    SortNewestFirst = 16,
    SortOldestFirst = 17,
};

/// One row of the list: an item with its label (the name of a named row)
/// and its row state.
class ListedItem : public xItemBase {
public:
    using xItemBase::xItemBase;
    ListedItem(const std::string& label, int kind, int image) : xItemBase(label, kind, image), m_label(label) {}
    int ReleaseNode() override { return 0; }
    void SetState(unsigned state) override { m_state = state & 0xFFFF; }
    unsigned GetState() const override { return m_state; }
    /// The size a folder row shows once it was computed; empty before.
    const std::string& SizeText() const { return m_sizeText; }
    void SetSizeText(std::string text) { m_sizeText = std::move(text); }
    /// The label of a named row; the file name of a folder or file row;
    /// the root of a drive row.
    std::string Label() const { return GetFindData() ? GetFileName() : m_label.empty() ? GetPath() : m_label; }

private:
    std::string m_label;
    std::string m_sizeText;
    unsigned m_state = 0;
};

using ListRows = std::vector<std::unique_ptr<ListedItem>>;

/// The patterns of a listing: the folder's own pattern (unless
/// `showAllFiles`), else `activePattern`, cut at ';' (empty pieces skipped).
std::vector<std::string> GetListPatterns(const xAppPath& location, const std::string& activePattern,
    bool showAllFiles, const SpecialFolders& folders);

/// Appends the sub-folders of `location` ("." and ".." never, hidden preview
/// folders never) and then, pattern by pattern, its files that match (case
/// ignored) and are shown; a file matching two patterns is listed once.
/// Each file row keeps its media length (MediaLength.h); folder rows -1.
/// False when the folder cannot be read.
bool ListLocalFolder(const xAppPath& location, const std::vector<std::string>& patterns,
    const SpecialFolders& folders, ListRows& rows);

/// Folders before files; then by `key`. A strict order: rows that the key
/// ranks equal (equal sizes, times, extensions) follow their names
/// ascending, so a sort never sees "equal" for two different rows. Named
/// rows compare their labels, ascending for key 10, descending otherwise.
int CompareListRows(const ListedItem& a, const ListedItem& b, int key);
/// A stable sort of the rows by `CompareListRows`.
void SortListRows(ListRows& rows, int key);

/// The key after a click on a column: 0 name, 1 type, 2 size, 1001 date;
/// a second click on the same column turns the order round; other columns
/// keep the key.
int NextSortKey(int key, int column);

/// An unsigned number with "," between each group of three digits.
std::string FormatGroupedSize(uint64_t size);

/// The text of a cell: column 0 the (display) name, column 1 the extension,
/// column 2 a file's size (a folder's once it was computed); `viewMode` as
/// in `GetDisplayName`.
std::string GetCellText(const ListedItem& row, int column, int viewMode);

} // namespace vistrel
