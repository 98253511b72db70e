#pragma once
// The drive type of a path, in the numbering of the Windows drive-type call
// (the explorer's images and rules are keyed on it). Drives are mount
// points: the type follows from the file system of the mount that holds the
// path, as the mount table names it.
//
// Thread: any; reads the mount table afresh (Volumes.h).

#include <string>
#include <string_view>

namespace desktop {

enum : int {
    DRIVE_UNKNOWN = 0,
    DRIVE_NO_ROOT_DIR = 1,
    DRIVE_REMOVABLE = 2,
    DRIVE_FIXED = 3,
    DRIVE_REMOTE = 4,
    DRIVE_CDROM = 5,
    DRIVE_RAMDISK = 6,
};

/// The type of a mounted file system: iso9660 and udf DRIVE_CDROM; network
/// file systems (nfs, cifs, smb, sshfs, ...) DRIVE_REMOTE; tmpfs and ramfs
/// DRIVE_RAMDISK; vfat, exfat and ntfs mounted below /media or /run/media
/// DRIVE_REMOVABLE; anything else DRIVE_FIXED.
int DriveTypeOfMount(std::string_view fileSystemType, std::string_view mountPoint);

/// The type of the drive that holds `path` (which must exist);
/// DRIVE_NO_ROOT_DIR when no mount holds it.
int GetDriveType(const std::string& path);

} // namespace desktop
