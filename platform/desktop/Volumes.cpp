#include "platform/desktop/Volumes.h"

#include "platform/TextCase.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

namespace desktop {

namespace {

    std::mutex s_tableLock;
    std::string s_tableFile;

    std::string TableFile()
    {
        std::lock_guard<std::mutex> lock(s_tableLock);
        return s_tableFile.empty() ? std::string("/proc/self/mounts") : s_tableFile;
    }

    // A field of the mount table with its octal escapes ("\040" for a
    // blank) decoded.
    std::string Unescaped(const std::string& field)
    {
        std::string out;
        for (size_t i = 0; i < field.size(); ++i) {
            if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3'
                && field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
                out += char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
                i += 3;
            } else {
                out += field[i];
            }
        }
        return out;
    }

    bool Holds(const std::string& mountPoint, const std::string& path)
    {
        if (mountPoint.empty())
            return false;
        if (path == mountPoint)
            return true;
        return path.compare(0, mountPoint.size(), mountPoint) == 0
            && (mountPoint.back() == '/' || path[mountPoint.size()] == '/');
    }

    // The mount of the table that holds the absolute, normal `path`: the
    // longest mount point leading it (the later entry of equal ones, which
    // is mounted over the earlier).
    std::optional<VolumeInfo> FindMount(const std::string& path)
    {
        std::ifstream table(TableFile());
        std::optional<VolumeInfo> best;
        std::string line;
        while (std::getline(table, line)) {
            std::istringstream fields(line);
            std::string device, mountPoint, type;
            if (!(fields >> device >> mountPoint >> type))
                continue;
            mountPoint = Unescaped(mountPoint);
            if (!Holds(mountPoint, path) || (best && mountPoint.size() < best->rootPath.size()))
                continue;
            VolumeInfo info;
            info.rootPath = mountPoint;
            info.fileSystemType = Unescaped(type);
            info.optical = IsOpticalFileSystem(info.fileSystemType);
            best = info;
        }
        return best;
    }

    std::string Resolved(const std::filesystem::path& path)
    {
        std::error_code error;
        std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
        if (error)
            resolved = std::filesystem::absolute(path, error).lexically_normal();
        std::string text = resolved.string();
        while (text.size() > 1 && text.back() == '/')
            text.pop_back();
        return text;
    }

} // namespace

bool IsOpticalFileSystem(std::string_view type)
{
    return vistrel::EqualIgnoringCase(type, "iso9660") || vistrel::EqualIgnoringCase(type, "udf");
}

std::optional<VolumeInfo> FindVolumeWithoutLabel(const std::string& path)
{
    std::error_code error;
    if (path.empty() || !std::filesystem::exists(path, error))
        return std::nullopt;
    return FindMount(Resolved(path));
}

bool IsOpticalPath(const std::string& path)
{
    if (path.empty())
        return false;
    std::error_code error;
    std::filesystem::path existing = std::filesystem::absolute(path, error).lexically_normal();
    while (!std::filesystem::exists(existing, error) && existing.has_relative_path())
        existing = existing.parent_path();
    const std::optional<VolumeInfo> volume = FindVolumeWithoutLabel(existing.string());
    return volume && volume->optical;
}

void SetMountTableFile(const std::string& file)
{
    std::lock_guard<std::mutex> lock(s_tableLock);
    s_tableFile = file;
}

} // namespace desktop
