/*
 * Builds a plain-text description of a file or folder and picks the window that shows it.
 * ShowItemProperties sends wave files to their own dialog and passes everything else through
 * DescribeItem into a message box.
 */
#include "explorer/ItemProperties.h"

#include "controls/dialogs/WaveInfoDialog.h"
#include "explorer/FileOperations.h"
#include "explorer/FileTypes.h"
#include "explorer/FolderListing.h"
#include "platform/ui/Requesters.h"

#include <QDateTime>
#include <QFileInfo>

namespace vistrel {

std::string DescribeItem(const std::string& path)
{
    QFileInfo const info(QString::fromStdString(path));
    if (!info.exists())
        return {};
    std::string text = "Name: " + info.fileName().toStdString() + "\nFolder: " + info.absolutePath().toStdString();
    if (info.isDir()) {
        // Walks the whole tree below the folder before returning, so a large folder delays the
        // box.
        text += "\nType: Folder\nSize: " + FormatGroupedSize(GetFolderSize(path)) + " bytes";
    } else {
        std::string const extension = info.suffix().toStdString();
        text += "\nType: " + (extension.empty() ? std::string("File") : extension + " file");
        text += "\nSize: " + FormatGroupedSize(uint64_t(info.size())) + " bytes";
    }
    text += "\nChanged: " + info.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString();
    return text;
}

bool ShowItemProperties(const std::string& path)
{
    QFileInfo const info(QString::fromStdString(path));
    if (!info.exists())
        return false;
    // The isFile test keeps a folder whose name ends like a wave file out of the wave dialog.
    if (info.isFile() && GetFileTypeCode(path) == 0) {
        ShowFileInformation(nullptr, path);
        return true;
    }
    ui::ShowMessageBox(DescribeItem(path), "Properties", ui::MB_OK | ui::MB_ICONINFORMATION);
    return true;
}

} // namespace vistrel
