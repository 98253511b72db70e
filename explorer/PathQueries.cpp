#include "explorer/PathQueries.h"

#include "explorer/PathHelpers.h"
#include "platform/desktop/DriveType.h"
#include "platform/desktop/Volumes.h"

#include <sys/stat.h>

namespace vistrel {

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

} // namespace vistrel
