#pragma once
// Folder helpers of the folder picker and of others: whether a folder
// exists, creating a folder with its missing parents, and a number with a
// dot before every group of three digits put into a format.
//
// Paths are native with '/'. The drives of the design are mount points here
// (IsDriveRoot of the engine).
//
// Thread: any.

#include <cstdint>
#include <string>
#include <string_view>

namespace vistrel {

/// True for the root of a mounted file system (with or without a closing
/// '/'); otherwise, for paths longer than three characters only, true when
/// the path (a closing '/' removed) names an existing folder. So a relative
/// name of three letters is never taken for a folder.
bool FolderExists(const std::string& path);

/// Creates the folder `path` and its missing parents. True when it exists as
/// a folder afterwards (also when it existed already; a drive root counts as
/// existing); false for an empty path, and for a path that names a file.
bool CreateFolderPath(const std::string& path);

/// `format` with its first "%d" replaced by `number` written with a dot
/// before every group of three digits (1234567 gives "1.234.567"); a format
/// without "%d" is given back unchanged.
std::string FormatGroupedNumber(std::string_view format, uint64_t number);

/// Bytes free for the user on the file system that holds `path`; 0 when it
/// cannot be asked.
uint64_t FreeBytesOfFolder(const std::string& path);

} // namespace vistrel
