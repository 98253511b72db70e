#include "media/writers/AviExportDlg.h"

namespace vistrel {

// FIXME: the settings dialog is not built yet; until it is, an interactive
// configuration is cancelled.
AviCompressor* ShowAviExportSettings(void*)
{
    return nullptr;
}

} // namespace vistrel
