#include "shell/settings/ProgramSettingsIoFolders.h"

#include <sys/statvfs.h>

#include <filesystem>
#include <system_error>

namespace shell {

namespace {

bool IsDirectory(const std::string& folder)
{
    std::error_code error;
    return !folder.empty() && std::filesystem::is_directory(folder, error);
}

std::string WithSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// One level only, as the settings' folder check always did: a default whose
// parent is missing is not created, and the value read is kept.
bool CreateFolderOf(std::string_view path)
{
    std::string const folder = FolderOfPath(path);
    if (folder.empty())
        return false;
    std::error_code error;
    std::filesystem::create_directory(folder, error);
    return IsDirectory(folder);
}

}  // namespace

std::string FolderOfPath(std::string_view path)
{
    size_t const slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    if (slash == 0)
        return "/";
    return std::string(path.substr(0, slash));
}

bool FolderOfPathExists(std::string_view path)
{
    return IsDirectory(FolderOfPath(path));
}

void EnsureTempFolder(std::string_view defaultPath, std::string& value)
{
    if (FolderOfPathExists(value))
        return;
    if (CreateFolderOf(defaultPath))
        value = WithSlash(FolderOfPath(defaultPath));
}

void CreateFolderWithBackslash(std::string& path)
{
    if (FolderOfPathExists(path) || CreateFolderOf(path))
        path = WithSlash(FolderOfPath(path));
}

std::optional<uint64_t> GetFreeDiskBytes(std::string_view path)
{
    std::error_code error;
    std::filesystem::path folder = std::filesystem::absolute(std::filesystem::path(path), error);
    if (error)
        return std::nullopt;
    // A folder about to be created is not there yet; its file system is that
    // of the nearest folder above it that is.
    while (!std::filesystem::is_directory(folder, error)) {
        std::filesystem::path parent = folder.parent_path();
        if (parent == folder || parent.empty())
            return std::nullopt;
        folder = std::move(parent);
    }
    struct statvfs info {};
    if (statvfs(folder.c_str(), &info) != 0)
        return std::nullopt;
    return uint64_t(info.f_bavail) * uint64_t(info.f_frsize);
}

}  // namespace shell
