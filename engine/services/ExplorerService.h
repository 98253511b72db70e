#pragma once
// What the engine needs of the built-in file explorer.

namespace vistrel {

/// What the engine needs of the built-in file explorer. The engine's counted memory,
/// lists and pools call nothing of it yet; the calls come with the engine
/// work that needs them.
class ExplorerService {
public:
    virtual ~ExplorerService() = default;
    /// Whether the file list's timer advances the monitor's media preview
    /// (calling VideoService::AdvanceMediaPreview on each tick). The default
    /// has no file list: false, and the preview runs a timer of its own.
    virtual bool AdvancesMediaPreview();
};

/// The registered service, or the default.
ExplorerService& Explorer();
/// Registers `service` (not owned; it must outlive its registration). Null
/// restores the default.
void RegisterExplorerService(ExplorerService* service);

} // namespace vistrel
