/*
 * Keeps one process-wide map from a slideshow's address to its writer. A slideshow without an
 * entry has an empty slot, so null is never stored, and neither pointer is owned or dereferenced
 * here.
 */
#include "media/export/ExportWriterSlot.h"

#include <map>

namespace vistrel {

namespace {

    std::map<const ProjektInfo*, IOVVideoExport*>& Slots()
    {
        static std::map<const ProjektInfo*, IOVVideoExport*> slots;
        return slots;
    }

} // namespace

IOVVideoExport* ProjektExportWriter(const ProjektInfo* project)
{
    auto const found = Slots().find(project);
    return found == Slots().end() ? nullptr : found->second;
}

void SetProjektExportWriter(const ProjektInfo* project, IOVVideoExport* writer)
{
    if (writer)
        Slots()[project] = writer;
    else
        Slots().erase(project);
}

} // namespace vistrel
