#pragma once
// The engine's media service over the import module registry: the engine's
// questions about a file's type are answered by the registry's search.

namespace vistrel {

/// Registers the service with the engine (done by CreateImportController).
void RegisterRegistryMediaService();
/// Puts the engine's default service back.
void UnregisterRegistryMediaService();

} // namespace vistrel
