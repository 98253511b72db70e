/*
 * Answers questions about paths from stat calls, directory walks and the table of mounted volumes,
 * keeping no state between calls. Failures come back as false, an empty text, an unknown type or a
 * partial sum, not as exceptions from the directory walk. IsFolderAccessible combines the most: it
 * finds an existing ancestor, takes the drive type from that, and then chooses which folder to
 * try.
 */
#include "explorer/PathQueries.h"

#include "explorer/PathHelpers.h"
#include "platform/desktop/DriveType.h"
#include "platform/desktop/Volumes.h"

#include <dirent.h>
#include <filesystem>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vistrel {

namespace {

    bool IsFtpAddressPath(const std::string& path) { return strncasecmp(path.c_str(), "ftp://", 6) == 0; }

    bool CanEnter(const std::string& folder)
    {
        DIR* dir = ::opendir(folder.c_str());
        if (!dir)
            return false;
        ::closedir(dir);
        // Opening proves the folder can be listed; entering it needs the separate search
        // permission.
        return ::access(folder.c_str(), X_OK) == 0;
    }

    // The nearest folder at or above `path` that exists.
    std::string NearestExisting(std::filesystem::path path)
    {
        std::error_code error;
        while (!path.empty() && !std::filesystem::exists(path, error)) {
            // The root is its own parent, so without this test the loop would not end there.
            if (path == path.parent_path())
                break;
            path = path.parent_path();
        }
        return path.string();
    }

} // namespace

int GetPathDriveType(const std::string& path)
{
    if (path.size() < 3)
        return desktop::DRIVE_UNKNOWN;
    if (path[0] == '/')
        return desktop::GetDriveType(path);
    if (path[1] != ':')
        return desktop::DRIVE_REMOTE;
    return desktop::DRIVE_NO_ROOT_DIR;
}

bool PathFolderExists(const std::string& path)
{
    if (path.empty())
        return false;
    const size_t slash = path.find_last_of(path[0] == '/' ? "/" : "\\/");
    // For "/a/b/c.wav" this tests "/a/b/.", and a path ending in a separator tests that folder
    // itself. The added dot also makes the root work, as "/.".
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1) + ".";
    // Nothing here can raise a system dialog: a missing medium is only a
    // failed stat.
    struct stat st {};
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string GetVolumeLabel(const std::string& path)
{
    if (path.empty() || GetPathRoot(path).empty())
        return "";
    const auto volume = desktop::FindVolume(path);
    return volume ? volume->label : std::string();
}

std::string GetVolumeLabelIfPresent(const std::string& path)
{
    return !path.empty() && PathFolderExists(path) ? GetVolumeLabel(path) : std::string();
}

uint64_t GetFolderSize(const std::string& path)
{
    uint64_t total = 0;
    std::error_code error;
    // The error_code forms keep the walk from throwing; an error ends it, and the sum reached so
    // far is returned.
    for (std::filesystem::recursive_directory_iterator it(path, error), end; !error && it != end;
         it.increment(error)) {
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) == 0 && S_ISREG(info.st_mode))
            total += uint64_t(info.st_size);
    }
    return total;
}

bool PathExists(const std::string& path)
{
    struct stat info {};
    // lstat looks at the link itself, so a link whose target is gone still counts as existing.
    return !path.empty() && ::lstat(path.c_str(), &info) == 0;
}

bool IsFolderAccessible(const std::string& path)
{
    if (path.empty())
        return false;
    // These two are not places in the local file system, so they must be answered before the drive
    // lookup.
    if (path == kEmptyListMarkerPath || IsFtpAddressPath(path))
        return true;
    const std::string existing = NearestExisting(path);
    switch (desktop::GetDriveType(existing)) {
    case desktop::DRIVE_FIXED:
    case desktop::DRIVE_RAMDISK:
        // Tests the requested folder, not the ancestor, so a folder that does not exist yet on a
        // fixed drive gives false.
        return CanEnter(path);
    case desktop::DRIVE_REMOVABLE:
    case desktop::DRIVE_REMOTE:
    case desktop::DRIVE_CDROM: {
        // Here only the volume root is tried: a folder that does not exist on a mounted, readable
        // stick still gives true, and no volume found gives false.
        const auto volume = desktop::FindVolume(existing);
        return volume && CanEnter(volume->rootPath);
    }
    default:
        return true;
    }
}

void GetLogicalDriveRoots(std::vector<std::string>& roots)
{
    for (const desktop::VolumeInfo& volume : desktop::MountedVolumes())
        roots.push_back(volume.rootPath);
}

} // namespace vistrel
