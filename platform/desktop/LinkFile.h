#pragma once
// Shortcut files in place of the shell's link files: freedesktop desktop
// entries of type Link ("Name.desktop"), which file managers and desktops
// show as a link to their target.
//
// Thread: any.

#include <string>

namespace desktop {

/// What a link file says.
struct LinkFileContent {
    std::string name; ///< the name shown
    std::string target; ///< the path linked to (native, absolute)
    std::string comment; ///< "Comment"; none when empty
    std::string iconFile; ///< "Icon"; none when empty
    std::string workingDirectory; ///< "Path"; none when empty
};

/// The text of the desktop entry: "[Desktop Entry]", Version, Type=Link,
/// Name, Comment, Icon, Path and URL (a file URL of `target`), values
/// escaped as the entry format wants (\n, \t, \r, \\).
std::string FormatLinkFile(const LinkFileContent& content);

/// Writes the entry to `file` through a temporary file beside it. False
/// when the folder does not exist or the file cannot be written; an
/// existing file is then left as it was.
bool WriteLinkFile(const std::string& file, const LinkFileContent& content);

} // namespace desktop
