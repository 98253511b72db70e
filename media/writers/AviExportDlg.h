#pragma once
// The video export settings dialog shared by the writers.
// Thread: the user-interface thread.

#include "media/writers/AviCompressors.h"

namespace vistrel {

/// The settings dialog of the AVI writer; the chosen compressor (the
/// caller's to close) after OK, else null.
AviCompressor* ShowAviExportSettings(void* project);

} // namespace vistrel
