#pragma once
// What the engine needs of the built-in file explorer.

namespace vistrel {

/// What the engine needs of the built-in file explorer. The engine's counted memory,
/// lists and pools call nothing of it yet; the calls come with the engine
/// work that needs them.
class ExplorerService {
public:
    virtual ~ExplorerService() = default;
};

/// The registered service, or the default.
ExplorerService& Explorer();
/// Registers `service` (not owned; it must outlive its registration). Null
/// restores the default.
void RegisterExplorerService(ExplorerService* service);

} // namespace vistrel
