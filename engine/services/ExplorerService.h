#pragma once
// What the engine needs of the built-in file explorer.

#include <cstdint>
#include <string>

namespace vistrel {

/// What the engine needs of the built-in file explorer. The default has no
/// file manager: no file list to advance the preview, to lie under a point
/// or to refresh, and no folder.
class ExplorerService {
public:
    virtual ~ExplorerService() = default;
    /// Whether the file list's timer advances the monitor's media preview
    /// (calling VideoService::AdvanceMediaPreview on each tick). The default
    /// has no file list: false, and the preview runs a timer of its own.
    virtual bool AdvancesMediaPreview();
    /// Whether the screen point lies over the file manager's file list: its
    /// pane is shown and the point inside the list window's rectangle.
    virtual bool IsScreenPointOverFileList(int32_t x, int32_t y);
    /// The folder the file list shows; false without a file manager.
    virtual bool GetFileListFolder(std::string& folder);
    /// Reads the folder the file list shows again.
    virtual void RefreshFileList();
    /// Offers a file an export has just written: on the clipboard, its
    /// folder shown in the file manager. The default has neither: nothing.
    virtual void OfferExportedFile(const std::string& path);
};

/// The registered service, or the default.
ExplorerService& Explorer();
/// Registers `service` (not owned; it must outlive its registration). Null
/// restores the default.
void RegisterExplorerService(ExplorerService* service);

} // namespace vistrel
