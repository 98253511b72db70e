/*
 * Classifies a path by the file system that holds it. GetDriveType finds the volume and hands its
 * file system type and root path to DriveTypeOfMount, where the first matching test decides. No
 * state is kept between calls.
 */
#include "platform/desktop/DriveType.h"

#include "platform/desktop/Volumes.h"

#include <algorithm>
#include <array>

namespace desktop {

namespace {

    std::string Lower(std::string_view text)
    {
        std::string out(text);
        std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return out;
    }

    bool StartsWith(std::string_view text, std::string_view head)
    {
        return text.substr(0, head.size()) == head;
    }

} // namespace

int DriveTypeOfMount(std::string_view fileSystemType, std::string_view mountPoint)
{
    const std::string type = Lower(fileSystemType);
    if (IsOpticalFileSystem(type))
        return DRIVE_CDROM;
    static constexpr std::array<std::string_view, 9> kRemote = { "nfs", "nfs4", "cifs", "smb3", "smbfs",
        "fuse.sshfs", "sshfs", "9p", "afs" };
    if (std::find(kRemote.begin(), kRemote.end(), type) != kRemote.end())
        return DRIVE_REMOTE;
    if (type == "tmpfs" || type == "ramfs")
        return DRIVE_RAMDISK;
    // Both halves must hold: vfat at /media/stick is removable, while vfat at /boot falls through
    // to DRIVE_FIXED. The closing slash in the prefixes keeps a mount such as /mediafiles from
    // matching.
    if ((type == "vfat" || type == "exfat" || type == "ntfs" || type == "ntfs3" || type == "fuseblk")
        && (StartsWith(mountPoint, "/media/") || StartsWith(mountPoint, "/run/media/")))
        return DRIVE_REMOVABLE;
    return DRIVE_FIXED;
}

int GetDriveType(const std::string& path)
{
    const std::optional<VolumeInfo> volume = FindVolume(path);
    if (!volume)
        return DRIVE_NO_ROOT_DIR;
    return DriveTypeOfMount(volume->fileSystemType, volume->rootPath);
}

} // namespace desktop
