#pragma once
// Shortcuts on the desktop to files and folders of the explorer: a desktop
// link file ("<name>.desktop") in the user's desktop folder that points to
// the item, with its parent folder as working folder, the description
// "Shortcut" and the item itself as icon.
//
// Thread: the user-interface thread.

#include "explorer/AppPath.h"

#include <string>

namespace vistrel {

/// The message when the desktop folder is not known.
inline constexpr const char* kNoDesktopFolder = "Unable to find desktop folder information";

/// The user's desktop folder ("XDG_DESKTOP_DIR", else the desktop's standard
/// place); empty when that folder does not exist.
std::string GetDesktopFolder();

/// The link file a shortcut to `item` gets in `desktopFolder`.
std::string DesktopShortcutFile(const std::string& desktopFolder, const xAppPath& item);

/// Puts a shortcut to `item` on the desktop. Without a desktop folder the
/// user is told so (stop icon) and nothing is written; false then and when
/// the file cannot be written.
bool CreateDesktopShortcutTo(const xAppPath& item);

} // namespace vistrel
