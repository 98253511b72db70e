#pragma once
// The spectral editor as the engine's Dsp service: the document's commands
// 33507 and 33508 open its dialogs and run it over the selected objects'
// sources through this service.
//
// Thread: the user-interface thread.

namespace vistrel {

/// Registers the service (true) or puts the engine's default back (false).
void InstallSpectralEditorService(bool install);

} // namespace vistrel
