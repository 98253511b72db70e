#include "platform/desktop/Volumes.h"

#include "platform/Text.h"
#include "platform/TextCase.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

namespace desktop {

namespace {

    std::mutex s_tableLock;
    std::string s_tableFile;
    std::string s_labelFolder;
    std::string s_infoFile;

    std::string TableFile()
    {
        std::lock_guard<std::mutex> lock(s_tableLock);
        return s_tableFile.empty() ? std::string("/proc/self/mounts") : s_tableFile;
    }

    std::string InfoFile()
    {
        std::lock_guard<std::mutex> lock(s_tableLock);
        return s_infoFile.empty() ? std::string("/proc/self/mountinfo") : s_infoFile;
    }

    std::string LabelFolder()
    {
        std::lock_guard<std::mutex> lock(s_tableLock);
        return s_labelFolder.empty() ? std::string("/dev/disk/by-label") : s_labelFolder;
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


    // One mount of the system's /proc/self/mountinfo.
    struct SystemMount {
        std::string mountPoint;
        std::string type;
        std::string source; ///< "/dev/sda1", "tmpfs", ...
        unsigned major = 0;
        unsigned minor = 0;
    };

    // The system's mounts in the order of its table: ID, parent ID,
    // major:minor, root, mount point, options, optional fields up to "-",
    // type, source, superblock options.
    std::vector<SystemMount> SystemMounts()
    {
        std::vector<SystemMount> mounts;
        std::ifstream table(InfoFile());
        std::string line;
        while (std::getline(table, line)) {
            std::istringstream fields(line);
            std::string id, parent, number, root, mountPoint, options, word;
            if (!(fields >> id >> parent >> number >> root >> mountPoint >> options))
                continue;
            while (fields >> word && word != "-") { }
            SystemMount mount;
            if (word != "-" || !(fields >> mount.type >> mount.source)
                || std::sscanf(number.c_str(), "%u:%u", &mount.major, &mount.minor) != 2)
                continue;
            mount.mountPoint = Unescaped(mountPoint);
            mount.source = Unescaped(mount.source);
            mounts.push_back(std::move(mount));
        }
        return mounts;
    }

    // True when `folder` is `mountPoint` or lies below it.
    bool IsMountOf(const std::string& mountPoint, const std::string& folder)
    {
        return folder.compare(0, mountPoint.size(), mountPoint) == 0
            && (folder.size() == mountPoint.size() || folder[mountPoint.size()] == '/' || mountPoint.size() == 1);
    }

    // The mount holding the canonical `folder`: the longest mount point
    // leading it, the first of equal ones (as the system's storage
    // information picks it). Null when none does.
    const SystemMount* HoldingMount(const std::vector<SystemMount>& mounts, const std::string& folder)
    {
        const SystemMount* best = nullptr;
        for (const SystemMount& mount : mounts)
            if (IsMountOf(mount.mountPoint, folder) && (!best || mount.mountPoint.size() > best->mountPoint.size()))
                best = &mount;
        return best;
    }

    std::optional<std::string> RealPathOf(const std::string& path)
    {
        char resolved[PATH_MAX];
        if (!realpath(path.c_str(), resolved))
            return std::nullopt;
        return std::string(resolved);
    }

    // The mount's device file: its source, or when that names no file (the
    // root's "/dev/root") the block device of its device number.
    std::string DeviceOf(const SystemMount& mount)
    {
        if (!mount.source.empty() && mount.source[0] == '/' && access(mount.source.c_str(), F_OK) != 0) {
            const std::string byNumber
                = "/dev/block/" + std::to_string(mount.major) + ":" + std::to_string(mount.minor);
            if (std::optional<std::string> device = RealPathOf(byNumber))
                return *device;
        }
        return mount.source;
    }

    // A name of the label folder as udev writes it: bytes that are not safe
    // in a file name as "\xAB". The printable ASCII ones, but the
    // backslash, are decoded.
    std::string DecodedLabel(const std::string& name)
    {
        std::string out;
        for (size_t i = 0; i < name.size(); ++i) {
            if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && vistrel::HexDigitValue(name[i + 2]) >= 0
                && vistrel::HexDigitValue(name[i + 3]) >= 0) {
                const int code = vistrel::HexDigitValue(name[i + 2]) * 16 + vistrel::HexDigitValue(name[i + 3]);
                if (code >= 0x20 && code < 0x80 && code != '\\') {
                    out += char(code);
                    i += 3;
                    continue;
                }
            }
            out += name[i];
        }
        return out;
    }

    // The label of the file system on `device`: the name of the link of the
    // label folder that leads to it; empty when none does.
    std::string LabelOf(const std::string& device)
    {
        const std::optional<std::string> devicePath = RealPathOf(device);
        if (!devicePath)
            return {};
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(LabelFolder(), error)) {
            if (!entry.is_symlink(error))
                continue;
            std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
            if (error)
                continue;
            if (target.is_relative())
                target = entry.path().parent_path() / target;
            if (target.lexically_normal().string() == *devicePath)
                return DecodedLabel(entry.path().filename().string());
        }
        return {};
    }

    // The size of the file system mounted at `mountPoint`; nothing when it
    // cannot be asked.
    std::optional<unsigned long long> BytesTotal(const std::string& mountPoint)
    {
        struct statvfs info;
        if (statvfs(mountPoint.c_str(), &info) != 0)
            return std::nullopt;
        return static_cast<unsigned long long>(info.f_blocks) * info.f_frsize;
    }

    // The system's mounts a user has no use for: those in the system's own
    // folders, and the initial root file system an initrd leaves behind.
    bool IsSystemMount(const SystemMount& mount)
    {
        for (const char* folder : { "/dev", "/proc", "/sys", "/var/run", "/var/lock" })
            if (IsMountOf(folder, mount.mountPoint))
                return true;
        return mount.type == "rootfs";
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

std::optional<VolumeInfo> FindVolume(const std::string& path)
{
    std::optional<VolumeInfo> volume = FindVolumeWithoutLabel(path);
    if (!volume)
        return std::nullopt;
    // The label is the system's: only where the system's table has the same
    // mount point.
    const std::vector<SystemMount> mounts = SystemMounts();
    const std::optional<std::string> folder = RealPathOf(volume->rootPath);
    const SystemMount* mount = folder ? HoldingMount(mounts, *folder) : nullptr;
    if (mount && mount->mountPoint == volume->rootPath && BytesTotal(mount->mountPoint))
        volume->label = LabelOf(DeviceOf(*mount));
    return volume;
}

std::vector<VolumeInfo> MountedVolumes()
{
    const std::vector<SystemMount> mounts = SystemMounts();
    const SystemMount* root = HoldingMount(mounts, "/");
    std::vector<VolumeInfo> volumes;
    for (const SystemMount& mount : mounts) {
        if (IsSystemMount(mount))
            continue;
        // A mount point hidden by a later mount, or mounted over by one,
        // is the volume found there now.
        const std::optional<std::string> folder = RealPathOf(mount.mountPoint);
        const SystemMount* holder = folder ? HoldingMount(mounts, *folder) : nullptr;
        if (!holder)
            continue;
        const std::optional<unsigned long long> bytes = BytesTotal(holder->mountPoint);
        if (!bytes)
            continue;
        // A file system of no size is one of the system's (the root's
        // excepted).
        if (*bytes == 0
            && !(holder->mountPoint == "/" && root && DeviceOf(mount) == DeviceOf(*root)))
            continue;
        VolumeInfo info;
        info.rootPath = holder->mountPoint;
        info.label = LabelOf(DeviceOf(*holder));
        info.fileSystemType = mount.type;
        info.optical = IsOpticalFileSystem(info.fileSystemType);
        volumes.push_back(std::move(info));
    }
    return volumes;
}

void SetMountTableFile(const std::string& file)
{
    std::lock_guard<std::mutex> lock(s_tableLock);
    s_tableFile = file;
}

void SetMountInfoFile(const std::string& file)
{
    std::lock_guard<std::mutex> lock(s_tableLock);
    s_infoFile = file;
}

void SetVolumeLabelFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(s_tableLock);
    s_labelFolder = folder;
}

} // namespace desktop
