#pragma once
// The writer slot of a slideshow: the media writer of the export that runs
// on it. The export driver puts its writer there for the whole export and
// empties the slot at its end; a writer already in the slot when an export
// starts is the one that export uses.
//
// Thread: the user-interface thread.

#include "media/interfaces/ExportInterfaces.h"

namespace vistrel {

struct ProjektInfo;

/// The writer in the slot of `project`, or null.
IOVVideoExport* ProjektExportWriter(const ProjektInfo* project);

/// Puts `writer` (not counted) in the slot of `project`; null empties it.
void SetProjektExportWriter(const ProjektInfo* project, IOVVideoExport* writer);

} // namespace vistrel
