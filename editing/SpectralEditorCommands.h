#pragma once
// The document commands of the spectral editor: 33507 "Spectral Wizard..."
// (the drawable filter) and 33508 "Vocoder...". The dialog runs first; only
// when the user confirms it are the selected objects' sources processed.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

struct ProjektInfo;

/// Opens the dialog of `command` (33507 or 33508) on the slideshow
/// `project` and, when it was confirmed, processes the sources of the
/// selected objects with it. True when the dialog was confirmed.
bool RunSpectralEditorCommand(ProjektInfo* project, int32_t command);

} // namespace vistrel
