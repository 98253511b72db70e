/*
 * Lists the files of the configured transition folder and decides whether a path lies in that
 * folder tree. The listings and the path test start from TransitionFolder(), so an unusable
 * setting ends in an empty list or false instead of an error. Plug-in, user and matte files share
 * ListFolderFiles and differ only in extension. CAlphaFilesList keeps the entries of its last
 * Scan, so a position or pointer taken from it holds only until the next Scan or Clear.
 */
#include "video/transitions/TransitionFolder.h"

#include "engine/core/ProgramSettings.h"
#include "video/transitions/ShippedTransitions.h"

#include <algorithm>
#include <filesystem>
#include <strings.h>
#include <system_error>

namespace vistrel {

namespace fs = std::filesystem;

namespace {

    // The name must be longer than the extension: "a.AVI" matches ".avi", while a file called just
    // ".avi" does not.
    bool HasExtension(const std::string& name, const char* extension)
    {
        size_t const n = std::char_traits<char>::length(extension);
        return name.size() > n && strcasecmp(name.c_str() + name.size() - n, extension) == 0;
    }

    std::vector<std::string> ListTransitionFolder(const char* extension)
    {
        std::string const folder = TransitionFolder();
        if (folder.empty())
            return {};
        return ListFolderFiles(folder, extension);
    }

    // The canonical form of `path`; empty when it does not exist.
    fs::path Canonical(const fs::path& path)
    {
        std::error_code ec;
        fs::path p = fs::canonical(path, ec);
        return ec ? fs::path() : p;
    }

} // namespace

std::string TransitionFolder()
{
    std::string folder = Settings().SlideDirectory;
    if (folder.size() < 2 || folder.size() > 259)
        return {};
    // A new program folder's transition folder gets the shipped transitions.
    FillTransitionFolder();
    // Callers append "/" and a name, so final separators of both styles go. One character is kept:
    // "//" becomes "/", not an empty string, which would read as no folder.
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    return folder;
}

bool LiesInTransitionFolderTree(const std::string& path)
{
    std::string const folder = TransitionFolder();
    if (folder.empty() || path.empty())
        return false;
    // Canonical paths compare real locations: a link in the folder that points elsewhere is judged
    // by its target. A path that does not exist comes back empty and is refused.
    fs::path const root = Canonical(folder);
    fs::path const file = Canonical(path);
    if (root.empty() || file.empty())
        return false;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return false;
    fs::path const parent = file.parent_path();
    // With root /t, /t/a.vfx matches by its parent and /t/s/a.avi by its grandparent; /t/s/u/a.avi
    // is refused.
    return parent == root || parent.parent_path() == root;
}

std::vector<std::string> ListFolderFiles(const std::string& folder, const char* extension)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // A separate error code, so that one entry whose type cannot be read does not end the loop
        // through ec; such an entry counts as a file.
        std::error_code typeError;
        if (it->is_directory(typeError))
            continue;
        std::string name = it->path().filename().string();
        if (HasExtension(name, extension))
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> FindFirstPlugInTransition() { return ListTransitionFolder(".vfx"); }
std::vector<std::string> FindFirstUserTransition() { return ListTransitionFolder(".trp"); }
int32_t CountPlugInTransitions() { return int32_t(FindFirstPlugInTransition().size()); }
int32_t CountUserTransitions() { return int32_t(FindFirstUserTransition().size()); }

bool CAlphaFilesList::Scan()
{
    Clear();
    std::string const folder = TransitionFolder();
    if (folder.empty())
        return false;
    bool const own = ScanFolder(folder, "", 0);
    // Numbers go only to folders that yielded files, without gaps. If the transition folder has no
    // videos itself, its first sub-folder with videos gets 0.
    int32_t number = own ? 1 : 0;
    std::vector<std::string> subFolders;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError))
            subFolders.push_back(it->path().filename().string());
    }
    std::sort(subFolders.begin(), subFolders.end());
    for (const std::string& name : subFolders)
        if (ScanFolder(folder + "/" + name, name, number))
            ++number;
    return !m_entries.empty();
}

bool CAlphaFilesList::ScanFolder(const std::string& folder, const std::string& subFolder, int32_t folderNumber)
{
    int32_t index = 0;
    for (std::string& name : ListFolderFiles(folder, ".avi")) {
        Entry entry;
        entry.path = folder + "/" + name;
        entry.folderNumber = folderNumber;
        entry.subFolder = subFolder;
        entry.index = index++;
        // Moved from last, because path above is built from the same name.
        entry.fileName = std::move(name);
        m_entries.push_back(std::move(entry));
    }
    return index > 0;
}

const CAlphaFilesList::Entry* CAlphaFilesList::At(int32_t position) const
{
    return position >= 0 && position < Count() ? &m_entries[size_t(position)] : nullptr;
}

int32_t CAlphaFilesList::Find(const std::string& path) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (strcasecmp(m_entries[size_t(i)].path.c_str(), path.c_str()) == 0)
            return i;
    return -1;
}

} // namespace vistrel
