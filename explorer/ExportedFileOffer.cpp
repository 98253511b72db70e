/*
 * Puts the exported file on the clipboard, then shows the folder taken from its path.
 */
#include "explorer/ExportedFileOffer.h"

#include "engine/core/ProgramSettings.h"
#include "explorer/ExplorerClipboard.h"
#include "explorer/frame/InputFrameWnd.h"

namespace vistrel {

void OfferExportedFile(const std::string& path)
{
    if (path.empty() || (Settings().Flags2 & kFlags2NoExportOffer))
        return;
    PutFileOnClipboard(path);
    size_t const slash = path.find_last_of('/');
    // Without a slash no folder is shown. For "/a.txt" the slash is at 0 and the cut would be
    // empty, so "/" is used.
    if (slash != std::string::npos)
        ShowFolderInFileManager(0, slash == 0 ? std::string("/") : path.substr(0, slash));
}

} // namespace vistrel
