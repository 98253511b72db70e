/*
 * Keeps folders ordered by last use: the folder part of a path is cut out, an equal entry is
 * removed, and the folder goes in at the front.
 */
#include "explorer/RecentFolders.h"

#include <QString>

#include <algorithm>

namespace vistrel {

namespace {

    std::string FolderOf(const std::string& path)
    {
        // In a path that starts with "/" a backslash is an ordinary character of a name; other
        // paths split at both, so "C:\a\b.wav" gives "C:\a".
        const size_t slash = path.find_last_of(path.size() && path[0] == '/' ? "/" : "\\/");
        if (slash == std::string::npos)
            return {};
        // The native root keeps its one separator.
        return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
    }

} // namespace

void AddRecentFolder(RecentFolders& list, const std::string& path)
{
    const std::string folder = FolderOf(path);
    if (folder.empty())
        return;
    const QString wanted = QString::fromStdString(folder);
    auto same = std::find_if(list.folders.begin(), list.folders.end(), [&](const std::string& entry) {
        return QString::fromStdString(entry).compare(wanted, Qt::CaseInsensitive) == 0;
    });
    // Erasing before inserting keeps the entries unique, and the newest spelling wins.
    if (same != list.folders.end())
        list.folders.erase(same);
    list.folders.insert(list.folders.begin(), folder);
    if (list.folders.size() > kMaxRecentFolders)
        list.folders.resize(kMaxRecentFolders);
}

RecentFolders& TheRecentFolders()
{
    static RecentFolders folders;
    return folders;
}

} // namespace vistrel
