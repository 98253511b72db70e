#pragma once
// Small text helpers on names and lists shared by the explorer and the
// sound-pool code: wildcard matching, splitting of ";" lists, path roots,
// item names and separators.
//
// Thread: any.

#include <string>
#include <vector>

namespace vistrel {

/// Cuts `text` to 259 characters and replaces each run of `ch` by one;
/// with `ch` 0 the text is only cut.
void CollapseRepeatedChar(std::string& text, char ch);
/// Turns A to Z into lower case.
void LowerCaseInPlace(std::string& text);

/// '*' matching: "*" matches all; a pattern without '*' matches every name
/// that begins with it; otherwise the text before the first '*' must begin
/// the name, the text after the last '*' end it, and the pieces between
/// occur in order between the two. Unless `caseSensitive`, A-Z compare
/// equal to a-z.
bool MatchWildcard(const std::string& pattern, const std::string& name, bool caseSensitive);

/// Appends the items of `text` separated by `separator` to `items`: a
/// leading separator is skipped, two in a row give an empty item, a rest of
/// one character after the last separator is dropped. True when at least
/// one item was appended.
bool SplitToStringArray(const std::string& text, char separator, std::vector<std::string>& items);

/// The root of a path: "" for fewer than three characters and for ftp://
/// URLs; \\server\share\ for a UNC path (when that backslash lies within
/// the first 259 characters); the drive ("C:") otherwise, "" without one.
/// A native path's root is "/".
std::string GetPathRoot(const std::string& path);

/// False when `name` holds any of \ / : = ? < > |; true otherwise (also
/// for an empty name).
bool IsValidItemName(const std::string& name);

/// "/" appended to an ftp:// or native path, "\" to any other, each only
/// when the path does not already end with it.
std::string AppendPathSeparator(const std::string& path);

} // namespace vistrel
