#pragma once
// The spectral editor and the restoration editors as the engine's Dsp
// service: the document's commands 33507 and 33508 open the spectral
// editor's dialogs and run it over the selected objects' sources through
// this service, and the restoration faces' editors (denoiser, dehisser, FFT
// filter) open their dialogs through it, so that the restoration engine
// itself links no dialog.
//
// Thread: the user-interface thread.

namespace vistrel {

/// Registers the service (true) or puts the engine's default back (false).
void InstallSpectralEditorService(bool install);

} // namespace vistrel
