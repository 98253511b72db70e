#pragma once
// The largest file an export may grow to on the volume it is written to, so
// that the render loop continues in a new file before the file system's
// limit is reached.
//
// The limits are those of the file-system names the program has always
// known; a Linux file system is given the name of the one whose limits it
// shares (MountedFileSystemName).
// Thread: any.

#include <cstdint>
#include <string>

namespace vistrel {

/// Limit of a file-system name (case ignored): containing "FAT32"
/// 4278190080 (0xFF000000); otherwise containing "FAT" 2139095040
/// (0x7F800000); otherwise containing "NTFS" 2^40; anything else, an empty
/// name included, 2139095040.
uint64_t MaxFileSizeForFileSystem(const std::string& fileSystemName);

/// The name under which a mounted file system of statfs type `magic` counts:
/// vfat and msdos "FAT32"; exfat, ntfs (both drivers), ext2/3/4, xfs and
/// btrfs "NTFS"; every other type its own lower-case name when known
/// ("tmpfs", "nfs", ...) or empty, which fall under the default limit.
std::string FileSystemNameForType(int64_t magic);

/// The file-system name of the folder that holds `fileName` (empty when it
/// cannot be read).
std::string MountedFileSystemName(const std::string& fileName);

/// The limit for a file written to `fileName`; 0 for a null name.
uint64_t GetMaxExportFileSize(const char* fileName);

} // namespace vistrel
