#pragma once
// Mounted volumes: which mounted file system holds a path, its label, and
// whether it is an optical disc. Stands in for the drive-type and volume
// information calls of the program's design: drives are mount points here,
// found in the system's mount table. The list of drives and the labels are
// the system's storage information as Qt's QStorageInfo gives it on Linux,
// read here from /proc/self/mountinfo and the label links of
// /dev/disk/by-label, so that the engine does not load Qt for them.
//
// Thread: any; every call reads the mount table afresh.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace desktop {

/// What is known of the mounted file system that holds a path.
struct VolumeInfo {
    std::string rootPath; ///< the mount point, native with '/'
    std::string label; ///< the volume name; empty when the file system has none
    std::string fileSystemType; ///< as the mount table names it ("ext4", "iso9660", ...)
    bool optical = false; ///< an ISO 9660 or UDF file system (a CD or DVD)
};

/// True for the file systems of optical discs: "iso9660" and "udf" (case
/// ignored).
bool IsOpticalFileSystem(std::string_view type);

/// The mounted volume that holds `path` (which must exist): the mount point
/// of the mount table that is the longest leading part of the path, after
/// links are resolved. Nothing for an empty path, a path that does not
/// exist, or one the mount table does not cover. The label is the system's
/// where the system's own table has the same mount point.
std::optional<VolumeInfo> FindVolume(const std::string& path);

/// The volume FindVolume finds for `path`, without its label: the mount
/// table alone, without looking for the label.
std::optional<VolumeInfo> FindVolumeWithoutLabel(const std::string& path);

/// Every mounted volume that is ready for use, in the order of the system's
/// mount table: the drives of this system. The mounts in /dev, /proc, /sys,
/// /var/run and /var/lock, the initial "rootfs" and file systems of no size
/// (but the root) are left out; a mount point mounted over is the volume
/// now found there. Always the system's own table (SetMountTableFile does
/// not change it).
std::vector<VolumeInfo> MountedVolumes();

/// True when `path` lies on a mounted optical disc. A path that does not
/// exist yet (a file about to be written) lies on the volume of the nearest
/// folder above it that exists.
bool IsOpticalPath(const std::string& path);

/// The mount table read by the calls above, in the form of
/// /proc/self/mounts (device, mount point, type, ...; blanks in fields
/// written as octal escapes). An empty name, the default, reads the
/// system's own table; tests name a file of their own.
void SetMountTableFile(const std::string& file);

/// The table of mounts with their devices that the labels and the list of
/// volumes are read from, in the form of /proc/self/mountinfo (the
/// default, for an empty name); tests name a file of their own.
void SetMountInfoFile(const std::string& file);

/// The folder of the labels' links (the name of each a label, leading to
/// its device), /dev/disk/by-label by default; tests name one of their own.
void SetVolumeLabelFolder(const std::string& folder);

} // namespace desktop
