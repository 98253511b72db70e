#pragma once
// The folder rules of the program settings: the folders a setting names are
// checked at start-up and created (one level, never their parents) when
// missing, so that the working folders exist below the program folder.
//
// The folder of a path is its directory part without the closing '/':
// "/a/b" of "/a/b/" and "/a/" of "/a/b" both give "/a/b" and "/a"; "/" stays
// "/"; a bare name has none.
//
// Thread: any; these touch only the file system.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

/// The folder of `path` as described above; empty for a bare name.
std::string FolderOfPath(std::string_view path);

/// True when the folder of `path` exists and is a directory.
bool FolderOfPathExists(std::string_view path);

/// When the folder of `value` is not an existing directory, creates the
/// folder of `defaultPath` (one level); when that is a directory afterwards,
/// `value` becomes it with a closing '/'. Otherwise `value` is left as it is.
void EnsureTempFolder(std::string_view defaultPath, std::string& value);

/// When the folder of `path` exists, or can be created (one level), `path`
/// becomes that folder with a closing '/'; otherwise it is left as it is.
void CreateFolderWithBackslash(std::string& path);

/// Bytes free for the user on the file system that holds `path`, asked of
/// the nearest folder of it that exists; none when not even that can be asked.
std::optional<uint64_t> GetFreeDiskBytes(std::string_view path);

}  // namespace shell
