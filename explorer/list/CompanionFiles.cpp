/*
 * Finds the side files that share a media file's base name and renames them along with it.
 * CollectCompanionFiles picks the extensions to look for from the file's type code and keeps the
 * candidates that can be opened. RenameCompanionFiles starts from that list, asks the user one
 * question for all of them, and builds each new path from the companion's folder, the new stem and
 * the companion's extension.
 */
#include "explorer/list/CompanionFiles.h"

#include "explorer/FileOperations.h"
#include "explorer/FileTypes.h"
#include "platform/ui/Requesters.h"
#include "resources/StringTable.h"

#include <cstdio>

namespace vistrel {

namespace {

    // The path without its extension (the last '.' after the last separator).
    std::string WithoutExtension(const std::string& path)
    {
        // A dot before the last separator belongs to a folder name: "/a.b/clip" stays whole, while
        // "/a/clip.x.wav" becomes "/a/clip.x".
        size_t const slash = path.find_last_of("/\\");
        size_t const dot = path.find_last_of('.');
        if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
            return path;
        return path.substr(0, dot);
    }

    // Keeps the dot, so base and extension join without adding one; empty when there is no
    // extension.
    std::string ExtensionOf(const std::string& path)
    {
        std::string const base = WithoutExtension(path);
        return path.substr(base.size());
    }

    bool OpensForReading(const std::string& path)
    {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (!file)
            return false;
        std::fclose(file);
        return true;
    }

} // namespace

// Type codes 35 to 93 look for one companion and code 0 for two; other codes find none. The
// extension replaces the file's own, so "/a/take.wav" with code 0 tries "/a/take.hdp" and
// "/a/take.h0".
std::vector<std::string> CollectCompanionFiles(const std::string& path)
{
    std::vector<std::string> companions;
    std::vector<const char*> extensions;
    int const type = GetFileTypeCode(path);
    if (type >= 35 && type <= 93)
        extensions = { ".avd" };
    else if (type == 0)
        extensions = { ".hdp", ".h0" };
    std::string const base = WithoutExtension(path);
    for (const char* extension : extensions) {
        std::string const candidate = base + extension;
        if (OpensForReading(candidate))
            companions.push_back(candidate);
    }
    return companions;
}

// The search uses the old name, which the companions still carry. Without companions the user is
// not asked.
int RenameCompanionFiles(const std::string& oldPath, const std::string& newPath, int kind)
{
    std::vector<std::string> const companions = CollectCompanionFiles(oldPath);
    if (companions.empty())
        return 0;
    // "Yes" / "Only selected files."
    int const answer = ui::ShowChoice(res::StringOrError(5206), res::StringOrError(2569),
        { res::StringOrError(2079), res::StringOrError(5203) }, 0);
    // The answer is the position of the button, and 0 is "Yes". Any other answer renames nothing.
    if (answer != 0)
        return 0;
    std::string const newBase = WithoutExtension(newPath);
    size_t const slash = newBase.find_last_of("/\\");
    std::string const newStem = slash == std::string::npos ? newBase : newBase.substr(slash + 1);
    int renamed = 0;
    for (const std::string& companion : companions) {
        // Only the stem comes from `newPath`. With "/a/old.wav" renamed to "/b/new.wav",
        // "/a/old.hdp" becomes "/a/new.hdp" and stays in its folder.
        std::string const base = WithoutExtension(companion);
        size_t const cut = base.find_last_of("/\\");
        std::string const folder = cut == std::string::npos ? std::string() : base.substr(0, cut + 1);
        // A failed rename is not counted and does not stop the rest, so the result can be smaller
        // than the number of companions.
        if (RenameExplorerItem(companion, folder + newStem + ExtensionOf(companion), kind))
            ++renamed;
    }
    return renamed;
}

} // namespace vistrel
