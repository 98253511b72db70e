/*
 * Copies differing entries from one folder tree to another and marks differing files in two lists
 * of rows. SyncCopy walks the source one level at a time, judges each pair by what Inspect reads,
 * and recurses where both sides have a folder. Each level sends its own copy request, after those
 * of its subfolders. CompareFileRows touches no disk and works only on the rows given.
 */
#include "explorer/Framework/FolderCompare.h"

#include "explorer/FileOperations.h"

#include <strings.h>
#include <sys/stat.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace vistrel {

namespace {

struct EntryInfo {
    bool exists = false;
    bool link = false;
    bool folder = false;
    int64_t size = 0;
    int64_t time = 0; ///< ns
};

// lstat describes a link itself and not its goal, which the link test in SyncCopy relies on; a
// path that cannot be read counts as not existing.
EntryInfo Inspect(const fs::path& path)
{
    EntryInfo info;
    struct stat st{};
    if (lstat(path.c_str(), &st) != 0)
        return info;
    info.exists = true;
    info.link = S_ISLNK(st.st_mode);
    info.folder = S_ISDIR(st.st_mode);
    info.size = int64_t(st.st_size);
    info.time = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return info;
}

} // namespace

int SyncCopy(const xAppPath& source, const xAppPath& target, int mode)
{
    const fs::path from(source.Path());
    const fs::path to(target.Path());
    std::vector<xAppPath> copies;
    int count = 0;
    std::error_code error;
    for (fs::directory_iterator it(from, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const EntryInfo mine = Inspect(it->path());
        const EntryInfo theirs = Inspect(to / name);
        if (!mine.exists)
            continue;
        // Tested before links and types, so a missing link, or a missing folder with all its
        // content, goes over as one item and counts as one.
        if (!theirs.exists) {
            copies.emplace_back(it->path().string(), source.Kind());
            continue;
        }
        if (mine.link || theirs.link)
            continue; // never across a link
        if (mine.folder) {
            if (theirs.folder)
                count += SyncCopy(xAppPath(it->path().string(), source.Kind()),
                    xAppPath((to / name).string(), target.Kind()), mode);
            continue;
        }
        if (theirs.folder)
            continue;
        // With source time 200 and target time 100, mode 0 copies and mode 1 does not; equal times
        // leave the decision to the size in either mode.
        bool copy = false;
        if (mine.time != theirs.time)
            copy = mode == 0 ? mine.time > theirs.time : mine.time < theirs.time;
        else
            copy = mine.size != theirs.size;
        if (copy)
            copies.emplace_back(it->path().string(), source.Kind());
    }
    if (!copies.empty()) {
        TransferRequest request;
        request.items = copies;
        request.source = source;
        request.target = target;
        request.operation = TransferOperation::Copy;
        request.confirm = false;
        RunTransferRequest(request);
    }
    return count + int(copies.size());
}

int CompareFileRows(std::vector<CompareRow>& left, std::vector<CompareRow>& right)
{
    for (auto& row : left)
        row.marked = false;
    for (auto& row : right)
        row.marked = false;
    for (auto& l : left) {
        if (!l.isFile)
            continue;
        for (const auto& r : right) {
            if (!r.isFile || strcasecmp(l.name.c_str(), r.name.c_str()) != 0)
                continue;
            l.marked = l.size != r.size || l.lastWriteTime != r.lastWriteTime;
            // The first right row of that name decides; later ones differing only in case are not
            // compared.
            break;
        }
    }
    // Runs after the left marks are complete, because a right row takes its mark from a marked
    // left row of the same name.
    for (auto& r : right) {
        if (!r.isFile)
            continue;
        for (const auto& l : left)
            if (l.marked && strcasecmp(l.name.c_str(), r.name.c_str()) == 0) {
                r.marked = true;
                break;
            }
    }
    int marked = 0;
    for (const auto& row : left)
        marked += row.marked ? 1 : 0;
    return marked;
}

std::string ItemsCopiedText(int count) { return "Number of items copied = " + std::to_string(count); }

} // namespace vistrel
