/*
 * Tests and creates folders, asks for free disk space and writes grouped numbers. Creating and
 * testing share the helpers that drop one closing '/' and check for a real directory, and both
 * accept a drive root without touching it.
 */
#include "controls/dialogs/FolderHelpers.h"

#include "engine/wave/MediaOpen.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

namespace vistrel {

namespace {

    std::string WithoutClosingSeparator(const std::string& path)
    {
        return path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
    }

    bool IsFolder(const std::string& path)
    {
        struct stat info { };
        return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }

    // One level; an existing folder counts as made. A file of that name does
    // not: the caller would go on writing into a folder that is not there.
    bool MakeOneFolder(const std::string& path)
    {
        if (::mkdir(path.c_str(), 0777) == 0)
            return true;
        return errno == EEXIST && IsFolder(path);
    }

} // namespace

bool FolderExists(const std::string& path)
{
    if (path.empty())
        return false;
    if (IsDriveRoot(path))
        return true;
    if (path.size() <= 3)
        return false;
    return IsFolder(WithoutClosingSeparator(path));
}

bool CreateFolderPath(const std::string& path)
{
    if (path.empty())
        return false;
    if (IsDriveRoot(path))
        return true;
    std::string const folder = WithoutClosingSeparator(path);
    if (MakeOneFolder(folder))
        return true;
    // The folder could not be made directly, so its parent is made first and the folder tried
    // again. With only "/a" present, "/a/b/c" recurses to "/a/b", then makes c. A cut of 0 means
    // the parent is the root, where a retry would gain nothing.
    size_t const cut = folder.rfind('/');
    if (cut == std::string::npos || cut == 0)
        return false;
    if (!CreateFolderPath(folder.substr(0, cut)))
        return false;
    return MakeOneFolder(folder);
}

std::string FormatGroupedNumber(std::string_view format, uint64_t number)
{
    size_t const at = format.find("%d");
    if (at == std::string_view::npos)
        return std::string(format);
    std::string tail(format.substr(at + 2));
    char group[8];
    // Groups are put before the tail from the right: 1234567 leaves ".567", then ".234.567", and
    // the remaining 1 goes in front. The padding to three digits keeps zeros, so 1005 gives
    // "1.005".
    while (number > 999) {
        std::snprintf(group, sizeof group, ".%.3u", unsigned(number % 1000));
        tail.insert(0, group);
        number /= 1000;
    }
    return std::string(format.substr(0, at)) + std::to_string(number) + tail;
}

uint64_t FreeBytesOfFolder(const std::string& path)
{
    std::error_code error;
    std::filesystem::space_info const space = std::filesystem::space(path, error);
    return error ? 0 : uint64_t(space.available);
}

} // namespace vistrel
