#pragma once
// The properties of an explorer item (the Properties command of the file
// list and the bookmark bar): a wave file opens the "File information"
// dialog with its length and format; any other file or folder shows its
// name, folder, type, size and the time it was last changed in a message
// box, where the desktop has no property sheet of its own to open.
//
// Thread: the user-interface thread.

#include <string>

namespace vistrel {

/// The text the properties box shows for `path`; empty when it does not
/// exist.
std::string DescribeItem(const std::string& path);
/// Shows the properties of `path`; false when it does not exist.
bool ShowItemProperties(const std::string& path);

} // namespace vistrel
