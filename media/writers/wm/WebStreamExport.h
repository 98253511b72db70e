#pragma once
// Streaming files: the slideshow exported silently through the Windows
// Media writer with one of its fixed stream sets (the rates word is the
// stream type of web publishing and the e-mail clip's bandwidth code), and
// the e-mail clip made with it.
//
// Thread: the user-interface thread.

#include "media/interfaces/ExportInterfaces.h"

#include <cstdint>
#include <string>

namespace vistrel {

struct ProjektInfo;

/// Exports `project` into `path` through `exporter` configured silently
/// with `type`; the exporter is kept in the project's writer slot while the
/// export runs. S_OK (also for an empty arrangement, which writes nothing),
/// E_FAIL for a project that is not a slideshow (its message shown), the
/// writer's failure code, or E_FAIL when the export failed or was
/// cancelled.
win::HRESULT ExportWebStream(ProjektInfo* project, IOVVideoExport* exporter, uint32_t type, const std::string& path,
    IOVUserInterfaceCallback* callback);

/// ExportWebStream of the active slideshow with a new Windows Media writer.
win::HRESULT ExportWebStreamFile(uint32_t type, const std::string& path, IOVUserInterfaceCallback* callback);

/// The e-mail clip of `project` for bandwidth `code` into `path`, with the
/// export's progress window. 0 when the file was written.
int32_t ExportForEmail(ProjektInfo* project, int32_t code, const std::string& path);

} // namespace vistrel
