#pragma once
// Taking paths apart and putting them together, and making file names safe.
//
// Paths are native, with '/' as the separator. There are no drive letters on
// this system (drives are mount points), so a path splits into folder, name
// and extension only. A path that came from a Windows file is made native by
// the path module before it reaches these helpers.
//
// Thread: any; nothing here touches the file system.

#include <string>
#include <string_view>

namespace vistrel {

/// The parts of a path, split the way the C library splits a path.
struct PathParts {
    std::string folder; ///< everything up to and including the last '/'
    std::string name; ///< the last component without its extension
    std::string extension; ///< from the last '.' of the last component on, with the dot
};

/// Splits `path` into folder, name and extension. "a/b.tar.gz" gives "a/",
/// "b.tar" and ".gz"; a last component ".rc" is all extension.
PathParts SplitPath(std::string_view path);

/// Puts the parts together again: the folder, a '/' when the folder is not
/// empty and does not end with one, the name, then the extension (a '.' is
/// put before an extension that lacks it).
std::string MakePath(const PathParts& parts);

/// Splits a folder: appends a '/' when it has none, so that the whole folder
/// lands in `folder` of the result.
PathParts SplitFolderPath(std::string_view folder);

/// The folder, a '/' unless the folder already ends with one (an empty folder
/// gives just the '/'), then the name.
std::string BuildPath(std::string_view folder, std::string_view name);
/// The same join under the name the file and project code use: JoinPath
/// ("", "a.wav") gives "/a.wav".
std::string JoinPath(std::string_view folder, std::string_view name);

/// The name with its extension ("b.wav" of "/a/b.wav").
std::string GetFileNameOfPath(std::string_view path);

/// The folder with its closing '/' ("/a/" of "/a/b.wav"); empty for a bare name.
std::string GetFolderOfPath(std::string_view path);

/// `path` when it exists; otherwise the file of its folder whose name equals
/// its name without regard to case, when there is one (files named by a
/// system that ignores case, e.g. "x.WAV" for "x.wav"); else `path`.
std::string ExistingCaseOf(const std::string& path);

/// True for the characters a file name may not hold: control characters below
/// 32, the delete character 127, and " * . / : < > ? \ |. Bytes 128 to 255
/// (parts of UTF-8 characters) are allowed.
bool IsBadFileNameChar(char c);

/// Removes the characters a name may not hold, in place, keeping the others
/// in order. A null text does nothing.
void StripBadFileNameChars(char* text);
void StripBadFileNameChars(std::string& text);

/// Splits `path`, removes the characters a name may not hold from its name,
/// and puts it together with `extension` (e.g. ".WAV"; empty: none). Without
/// `force` an extension the path already has is kept.
void SetFileExtension(std::string& path, std::string_view extension, bool force);

/// Copies `path` (when given) into `result`, then removes the extension of
/// `result` as SetFileExtension with an empty extension and force does.
void StripFileExtension(std::string& result, const char* path);

/// SetFileExtension with the extension each name gives and the caller's force.
void SetExtHDP(std::string& path, bool force); ///< ".HDP"
void SetExtRAP(std::string& path, bool force); ///< ".RAP"
void SetExtWAV(std::string& path, bool force); ///< ".WAV"
void SetExtMID(std::string& path, bool force); ///< ".MID"
void SetExtDSQ(std::string& path, bool force); ///< ".DSQ"
void SetExtDIP(std::string& path, bool force); ///< ".DIP"
void SetExtASC(std::string& path, bool force); ///< ".ASC"
void SetExtAVI(std::string& path, bool force); ///< ".AVI"
void SetExtWMV(std::string& path, bool force); ///< ".wmv"
void SetExtAIF(std::string& path, bool force); ///< ".aif"
void SetExtWMA(std::string& path, bool force); ///< ".WMA"
void SetExtTAK(std::string& path, bool force); ///< ".TAK"

} // namespace vistrel
