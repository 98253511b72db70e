/*
 * Lists places worked out from the running program's own path and returns the first one the
 * caller's test accepts, and also normalises paths and fills one folder from another. File system
 * errors land in error codes and come back as an empty path, a plainer path or false.
 */
#include "video/ShippedFolders.h"

#include <system_error>
#include <vector>

namespace vistrel {

namespace fs = std::filesystem;

namespace {

    fs::path ProgramFileFolder()
    {
        std::error_code ec;
        fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        return ec ? fs::path() : exe.parent_path();
    }

} // namespace

fs::path FindShippedFolder(const char* name, const char* buildFolder, const std::function<bool(const fs::path&)>& holds)
{
    std::vector<fs::path> candidates;
    // A program in /opt/x/bin gives /opt/x/bin/name, then /opt/x/share/vistrel/name; without a
    // program path both are left out.
    if (fs::path folder = ProgramFileFolder(); !folder.empty()) {
        candidates.push_back(folder / name);
        candidates.push_back(folder.parent_path() / "share" / "vistrel" / name);
    }
    if (buildFolder)
        candidates.emplace_back(buildFolder);
    for (const fs::path& candidate : candidates)
        if (holds(candidate))
            return candidate;
    return {};
}

fs::path CanonicalFolder(const fs::path& path)
{
    std::error_code ec;
    fs::path p = fs::weakly_canonical(path, ec);
    return ec ? path.lexically_normal() : p;
}

bool CopyShippedFolder(const fs::path& shipped, const fs::path& folder)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    fs::copy(shipped, folder, fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
    return !ec;
}

} // namespace vistrel
