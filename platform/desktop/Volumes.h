#pragma once
// Mounted volumes: which mounted file system holds a path, its label, and
// whether it is an optical disc. Stands in for the drive-type and volume
// information calls of the program's design: drives are mount points here,
// found in the system's mount table.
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
/// exist, or one the mount table does not cover.
std::optional<VolumeInfo> FindVolume(const std::string& path);

/// The volume FindVolume finds for `path`, without its label: the mount
/// table alone, no question to the system's storage information.
std::optional<VolumeInfo> FindVolumeWithoutLabel(const std::string& path);

/// Every mounted volume that is ready for use, in the order of the mount
/// table: the drives of this system.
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

} // namespace desktop
