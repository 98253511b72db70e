/*
 * Keeps one small entry file for each listed work folder, so that a later run can find folders a
 * killed run left anywhere on the disk. MakeListedWorkFolder hands the listing step to
 * MakeWorkFolder, the forget and remove calls clear the entry, and RemoveLeftListedWorkFolders
 * reads the entries back and leaves the checks on each folder to RemoveLeftWorkFolder.
 */
#include "platform/OpenWorkFolders.h"

#include "platform/ProgramFolder.h"
#include "platform/StaleTemporaries.h"
#include "platform/WorkFolders.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vistrel {

std::filesystem::path OpenWorkFoldersList() { return ProgramFolder() / "Open work folders"; }

std::filesystem::path MakeListedWorkFolder(const std::filesystem::path& parent, const std::string& prefix)
{
    std::filesystem::path const list = OpenWorkFoldersList();
    return MakeWorkFolder(parent, prefix, [&](const std::filesystem::path& folder) { return ListWorkFolder(list, folder); });
}

void ForgetListedWorkFolder(const std::filesystem::path& folder)
{
    UnlistWorkFolder(OpenWorkFoldersList(), folder);
}

void RemoveListedWorkFolder(const std::filesystem::path& folder)
{
    // The folder goes first: a kill partway leaves the entry, through which a later sweep can
    // still find what remains.
    RemoveWorkFolder(folder);
    ForgetListedWorkFolder(folder);
}

int RemoveLeftListedWorkFolders(std::chrono::seconds age)
{
    std::error_code error;
    std::filesystem::directory_iterator entries(OpenWorkFoldersList(), error);
    if (error)
        return 0;
    std::time_t const before = std::time(nullptr) - std::time_t(age.count());
    int removed = 0;
    for (const std::filesystem::directory_entry& entry : entries) {
        // lstat does not follow links, so a link or folder among the entries is passed over and
        // left in place.
        struct stat facts { };
        if (::lstat(entry.path().c_str(), &facts) != 0 || !S_ISREG(facts.st_mode))
            continue;
        std::ifstream file(entry.path());
        std::stringstream text;
        text << file.rdbuf();
        std::string const path = text.str();
        // Whole (a kill may cut an entry short), absolute, and naming a
        // folder of its own letters.
        bool const whole = !path.empty() && path.back() == '\n' && path.front() == '/';
        // The final newline marks a complete entry and is cut off here; without it the path stays
        // empty and no folder is touched.
        std::filesystem::path const folder = whole ? path.substr(0, path.size() - 1) : std::string();
        // Stays NotOurs for a cut or mismatched entry, which is then unlinked only once it is
        // older than the age.
        LeftWorkFolder left = LeftWorkFolder::NotOurs;
        if (whole && WorkFolderLetters(folder) == entry.path().filename().string())
            left = RemoveLeftWorkFolder(folder, age, true);
        removed += left == LeftWorkFolder::Removed ? 1 : 0;
        // An entry is written before its folder is made: a young one may
        // belong to a folder about to be made.
        if (left == LeftWorkFolder::Removed || (left != LeftWorkFolder::Young && facts.st_mtime < before))
            ::unlink(entry.path().c_str());
    }
    return removed;
}

} // namespace vistrel
