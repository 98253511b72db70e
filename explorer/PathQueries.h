#pragma once
// Questions about paths that the file system answers: the drive type of a
// path, whether its folder exists, and the label of the volume it lies on.
// Drives are mount points (platform/desktop/Volumes.h); a Windows-shaped
// path with a drive letter names no drive here.
//
// Thread: any; every call asks the file system and the mount table afresh.

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {

/// The path a pane shows an empty list for.
inline constexpr const char* kEmptyListMarkerPath
    = "X:\\EmptyListviewPathForNotExistingSoundpool\\F4AA8840-25EA-11d6-9008-0080AD8CCC8B";

/// The drive type (desktop/DriveType.h numbering) of the drive that holds
/// `path`: 0 for fewer than three characters; 4 (remote) for a path without
/// a drive, such as \\server\share; for a native path the type of its
/// mount (1 when it does not exist); for a drive letter 1, since no drive
/// letters exist here.
int GetPathDriveType(const std::string& path);

/// Whether the folder of `path` (the text before its last separator)
/// exists; false for an empty path.
bool PathFolderExists(const std::string& path);

/// The label of the volume that holds `path`; "" when the path or its root
/// is empty, the path does not exist or the volume has no label.
std::string GetVolumeLabel(const std::string& path);

/// `GetVolumeLabel` when the folder of `path` exists, else "".
std::string GetVolumeLabelIfPresent(const std::string& path);

/// The sum of the sizes of all files below `path`, every subfolder
/// included; links are not followed.
uint64_t GetFolderSize(const std::string& path);

/// The item at `path` exists.
bool PathExists(const std::string& path);

/// False for an empty path; true for the empty-list marker and ftp://
/// paths. Otherwise by the type of the drive that holds the path (the
/// nearest existing folder decides): fixed drives and RAM disks when the
/// folder itself can be opened and entered, removable, remote and optical
/// drives when their root can; other drive types true. Never changes the
/// process's current folder.
bool IsFolderAccessible(const std::string& path);

/// Appends the root of every drive to `roots`: the mount points of the
/// mounted volumes, in the order of the mount table.
void GetLogicalDriveRoots(std::vector<std::string>& roots);

} // namespace vistrel
