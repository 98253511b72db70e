#pragma once
// Questions about paths that the file system answers: the drive type of a
// path, whether its folder exists, and the label of the volume it lies on.
// Drives are mount points (platform/desktop/Volumes.h); a Windows-shaped
// path with a drive letter names no drive here.
//
// Thread: any; every call asks the file system and the mount table afresh.

#include <string>

namespace vistrel {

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

} // namespace vistrel
