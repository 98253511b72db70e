/*
 * Turns a directory on disk into rows for the file list, then orders them and words their cells.
 * GetListPatterns cuts the wildcard text into the pieces that ListLocalFolder matches file names
 * against. SortListRows orders the rows through CompareListRows, which ranks the row groups first,
 * then the sort key, then the name. NextSortKey picks that key from a column click, and
 * GetCellText reads the finished rows. No state is kept between calls.
 */
#include "explorer/FolderListing.h"

#include "explorer/ItemKinds.h"
#include "explorer/MediaLength.h"
#include "explorer/PathHelpers.h"

#include <QString>

#include <algorithm>
#include <dirent.h>
#include <map>
#include <set>
#include <strings.h>

namespace vistrel {

namespace {

    int CompareNoCase(const std::string& a, const std::string& b)
    {
        // Compares as Unicode text, so that letters outside ASCII also match without regard to
        // case.
        return QString::compare(QString::fromUtf8(a), QString::fromUtf8(b), Qt::CaseInsensitive);
    }

    int Sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

    std::string ListingExtensionOf(const std::string& name)
    {
        // Only the last dot counts: "a.tar.gz" gives "gz", while "README" and "name." both give an
        // empty extension.
        const size_t dot = name.rfind('.');
        return dot == std::string::npos ? std::string() : name.substr(dot + 1);
    }

    // Names ascending; byte order last, so that two rows are never equal.
    int ByName(const ListedItem& a, const ListedItem& b)
    {
        const int byName = CompareNoCase(a.Label(), b.Label());
        // Names that differ only in case tie above; the paths' bytes then decide, and the labels'
        // bytes if the paths are the same.
        return byName != 0 ? Sign(byName) : Sign(a.GetPath().compare(b.GetPath()) ?: a.Label().compare(b.Label()));
    }

    // Returns 0 when the key does not separate the rows, which makes CompareListRows fall back on
    // ByName. It looks mostly at the kind of `a`, because the caller has already settled folder
    // against file.
    int ByKey(const ListedItem& a, const ListedItem& b, int key)
    {
        const bool fileSystemRow = IsFolderKind(a.Kind()) || IsFileKind(a.Kind());
        if (!fileSystemRow) {
            const int byLabel = CompareNoCase(a.Label(), b.Label());
            return key == SortNameUp ? byLabel : -byLabel;
        }
        switch (key) {
        case SortNameUp: return CompareNoCase(a.Label(), b.Label());
        case SortNameDown: return CompareNoCase(b.Label(), a.Label());
        case SortTypeUp:
        case SortTypeDown: {
            // Folders do not take part in type order; they stay sorted by name ascending under
            // both directions.
            if (!IsFileKind(a.Kind()))
                return 0;
            std::string first = ListingExtensionOf(a.Label()), second = ListingExtensionOf(b.Label());
            // Swapping reverses the empty test below as well: files without an extension come
            // first going up and last going down.
            if (key == SortTypeDown)
                std::swap(first, second);
            if (first.empty() != second.empty())
                return first.empty() ? -1 : 1;
            return CompareNoCase(first, second);
        }
        case SortSizeUp:
        case SortSizeDown: {
            if (!IsFileKind(a.Kind()))
                return 0;
            // A file without a record ranks as the largest possible size, so it comes last going
            // up.
            const uint64_t first = a.GetFindData() ? a.GetFindData()->size : UINT64_MAX;
            const uint64_t second = b.GetFindData() ? b.GetFindData()->size : UINT64_MAX;
            if (first == second)
                return 0;
            // With sizes 10 and 20, the smaller-first test is true: SortSizeUp gives -1 and
            // SortSizeDown gives 1.
            return (first < second) == (key == SortSizeUp) ? -1 : 1;
        }
        case SortNewestFirst:
        case SortOldestFirst: {
            const int64_t first = a.GetFindData() ? a.GetFindData()->lastWriteTime : 0;
            const int64_t second = b.GetFindData() ? b.GetFindData()->lastWriteTime : 0;
            if (first == second)
                return 0;
            return (first > second) == (key == SortNewestFirst) ? -1 : 1;
        }
        default: return 0;
        }
    }

} // namespace

std::vector<std::string> GetListPatterns(const xAppPath& location, const std::string& activePattern,
    bool showAllFiles, const SpecialFolders& folders)
{
    const std::string pattern = showAllFiles ? activePattern : GetFolderPattern(location.Path(), folders);
    std::vector<std::string> pieces;
    size_t start = 0;
    // "*.avi;;*.wav" yields two pieces, since the empty one between the semicolons has end equal
    // to start. After the last piece, start becomes size + 1 and ends the loop.
    while (start <= pattern.size()) {
        size_t end = pattern.find(';', start);
        if (end == std::string::npos)
            end = pattern.size();
        if (end > start)
            pieces.push_back(pattern.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

bool ListLocalFolder(const xAppPath& location, const std::vector<std::string>& patterns,
    const SpecialFolders& folders, ListRows& rows)
{
    DIR* dir = ::opendir(location.Path().c_str());
    if (!dir)
        return false;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    // readdir gives no fixed order, so the names are sorted to make the listing repeatable before
    // any sort key is applied.
    std::sort(names.begin(), names.end());
    std::vector<std::pair<std::string, std::unique_ptr<FindData>>> files;
    for (const std::string& name : names) {
        auto data = FindDataOf(AppendPathSeparator(location.Path()) + name);
        // An item that has vanished since the directory was read, or a link whose target is gone,
        // is left out without failing the listing.
        if (!data)
            continue;
        if (IsDirectory(*data)) {
            if (IsSubfolderShown(location.Path(), name, folders))
                rows.push_back(std::make_unique<ListedItem>(location.Path(), std::move(data), 0, -1));
        } else {
            files.emplace_back(name, std::move(data));
        }
    }
    std::set<std::string> listed;
    std::map<std::string, int> imageOfExtension;
    for (const std::string& pattern : patterns) {
        for (auto& [name, data] : files) {
            // A null record here means that an earlier pattern already handed it to a row, because
            // unreadable items were dropped above. With "*.mp3;*.*", a.mp3 is taken in the first
            // pass and skipped in the second.
            if (!data || !MatchWildcard(pattern, name, false) || !IsFileShown(location.Path(), name, folders))
                continue;
            if (!listed.insert(name).second)
                continue;
            const std::string path = AppendPathSeparator(location.Path()) + name;
            const int image = ImageForFilePath(path, imageOfExtension);
            rows.push_back(std::make_unique<ListedItem>(
                location.Path(), std::move(data), image, GetMediaLength(path, GetFileTypeCode(name))));
        }
    }
    return true;
}

int CompareListRows(const ListedItem& a, const ListedItem& b, int key)
{
    const bool aFolder = IsFolderKind(a.Kind()), bFolder = IsFolderKind(b.Kind());
    const bool aFileSystem = aFolder || IsFileKind(a.Kind()), bFileSystem = bFolder || IsFileKind(b.Kind());
    if (aFileSystem && bFileSystem && aFolder != bFolder)
        return aFolder ? -1 : 1;
    // Rows that are neither folder nor file come before both, whatever the key.
    if (aFileSystem != bFileSystem)
        return aFileSystem ? 1 : -1;
    const int byKey = Sign(ByKey(a, b, key));
    return byKey != 0 ? byKey : ByName(a, b);
}

void SortListRows(ListRows& rows, int key)
{
    // The sort moves the pointers and not the items, so the address of a ListedItem stays valid.
    // Null rows are not allowed, as the comparison dereferences them.
    std::stable_sort(rows.begin(), rows.end(),
        [key](const auto& a, const auto& b) { return CompareListRows(*a, *b, key) < 0; });
}

int NextSortKey(int key, int column)
{
    int first = 0;
    switch (column) {
    case 0: first = SortNameUp; break;
    case 1: first = SortTypeUp; break;
    case 2: first = SortSizeUp; break;
    case 1001: first = SortNewestFirst; break;
    default: return key;
    }
    // Relies on each descending partner following its first key in SortKey. For column 2, key 10
    // gives 14, 14 gives 15, and 15 gives 14 again.
    return key == first ? first + 1 : first;
}

std::string FormatGroupedSize(uint64_t size)
{
    const std::string digits = std::to_string(size);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: 1234567 gets one with 6
        // left and one with 3 left, giving "1,234,567". The test on i keeps 123 from starting with
        // a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

std::string GetCellText(const ListedItem& row, int column, int viewMode)
{
    const bool folder = IsFolderKind(row.Kind()), file = IsFileKind(row.Kind());
    switch (column) {
    case 0:
        if (file)
            return GetDisplayName(row.GetDisplayFileName(), viewMode);
        return folder ? row.GetDisplayFileName() : row.Label();
    case 1:
        // Taken from the real file name, so the view mode that shapes column 0 has no effect here.
        return folder || file ? ListingExtensionOf(row.GetFileName()) : std::string();
    case 2:
        if (folder)
            return row.SizeText();
        return file && row.GetFindData() ? FormatGroupedSize(row.GetFindData()->size) : std::string();
    default:
        return {};
    }
}

} // namespace vistrel
