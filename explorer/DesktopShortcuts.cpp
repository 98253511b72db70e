/*
 * Creates a desktop link in three steps: find the desktop folder, derive the link file's path from
 * the item, then fill a description for CShortcut to write. An empty folder string is how the
 * first step reports failure, so it is tested before any path is built from it.
 */
#include "explorer/DesktopShortcuts.h"

#include "explorer/FileOperations.h"
#include "explorer/Shortcut.h"
#include "platform/ui/Requesters.h"
#include "resources/StringTable.h"

#include <QStandardPaths>

#include <cstdlib>
#include <filesystem>

namespace vistrel {

std::string GetDesktopFolder()
{
    std::string folder;
    // A variable that is set but empty counts as unset, so Qt's location is used.
    if (const char* named = std::getenv("XDG_DESKTOP_DIR"); named && *named)
        folder = named;
    else
        folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString();
    std::error_code error;
    // The overload with an error code does not throw; a lookup that fails counts as no folder.
    if (folder.empty() || !std::filesystem::is_directory(folder, error))
        return {};
    return folder;
}

std::string DesktopShortcutFile(const std::string& desktopFolder, const xAppPath& item)
{
    return AppendPathSeparator(desktopFolder) + item.GetName() + ".desktop";
}

bool CreateDesktopShortcutTo(const xAppPath& item)
{
    std::string const desktop = GetDesktopFolder();
    if (desktop.empty()) {
        ui::ShowMessageBox(kNoDesktopFolder, res::StringOrError(2569), ui::MB_OK | ui::MB_ICONSTOP);
        return false;
    }
    ShortcutDescription description;
    description.linkFile = DesktopShortcutFile(desktop, item);
    description.target = item.Path();
    description.workingDirectory = item.GetParent().Path();
    description.description = "Shortcut";
    description.iconFile = item.Path();
    description.showCommand = 1;
    CShortcut shortcut;
    return shortcut.Create(description);
}

} // namespace vistrel
