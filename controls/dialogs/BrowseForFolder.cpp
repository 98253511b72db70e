/*
 * Wraps CDirDialog, with no filter and no options, into one call; the result comes from
 * GetFolderPath, so a folder selected in the list wins over the one currently open.
 */
#include "controls/dialogs/BrowseForFolder.h"

#include "controls/dialogs/DirDialog.h"
#include "platform/ui/Requesters.h"
#include "resources/StringTable.h"

#include <QApplication>

namespace vistrel {

int BrowseForFolder(uint32_t titleId, std::string& folder)
{
    CDirDialog picker(folder, nullptr, 0, QApplication::activeWindow());
    picker.title = res::StringOrError(titleId);
    picker.lookInText = res::StringOrError(116);
    picker.okText = res::StringOrError(1952);
    if (picker.DoModal() != ui::IDOK)
        return 0;
    folder = picker.GetFolderPath();
    return 1;
}

} // namespace vistrel
