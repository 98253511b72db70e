// The project-file reader: the input read as a slideshow or wave project
// file, with documents made the way the editing library makes them, then
// every project closed.

#include "fuzz/FuzzSupport.h"
#include "engine/core/FileIO.h"
#include "engine/core/Pools.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/services/EditingService.h"

#include <cstdio>

namespace {

// Documents, markers and ranges made directly on the engine's lists.
class Documents final : public vistrel::EditingService {
public:
    // Takes its parameters from one global and leaves the result in another, since it returns
    // nothing; a failed creation would show up there as null.
    void OpenNewDocument() override
    {
        vistrel::GlobalCreatedProjekt = vistrel::CreateProjekt(vistrel::GlobalNewProjekt, 0);
    }
    // Returns the entry already linked into the project's marker list, or null with the list
    // unchanged. The last argument is ignored.
    vistrel::PlayListEntry* NewCursorEntry(vistrel::ProjektInfo* project, int32_t position, const char* name,
        const vistrel::PlayListEntry*) override
    {
        vistrel::PlayListEntry* marker = vistrel::CreatePlayListEntry(__FILE__, __LINE__, true);
        if (!marker)
            return nullptr;
        // A marker is an entry of no length, so both ends get the same position.
        marker->start = marker->end = position;
        // Cuts a long name to the field and still terminates it.
        std::snprintf(marker->name, sizeof marker->name, "%s", name);
        vistrel::AddTail(&project->markers, &marker->node, &project->markerCount);
        return marker;
    }
    // Works as NewCursorEntry does, but keeps separate ends and the two bounds, and links into the
    // range list. The values are stored as given, without ordering or clamping.
    vistrel::PlayListEntry* NewRangeEntry(vistrel::ProjektInfo* project, int32_t start, int32_t end,
        int32_t lower, int32_t upper, const char* name) override
    {
        vistrel::PlayListEntry* range = vistrel::CreatePlayListEntry(__FILE__, __LINE__, true);
        if (!range)
            return nullptr;
        range->start = start;
        range->end = end;
        range->lowerBound = lower;
        range->upperBound = upper;
        std::snprintf(range->name, sizeof range->name, "%s", name);
        vistrel::AddTail(&project->ranges, &range->node, &project->rangeCount);
        return range;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Static because its address is handed to the engine, which outlives a single run.
    static Documents documents;
    vistrel::fuzz::EnsureEngine();
    vistrel::RegisterEditingService(&documents);
    // Settings persist between inputs; only this bit is cleared, the other flags stay as they are.
    vistrel::Settings().Flags &= ~vistrel::kOptionHalfRate;
    std::string const path = vistrel::fuzz::WriteInput("input.dsq", data, size);
    ui::ScriptedRequesters requesters(ui::Unanswered::Closed);
    // If the file does not open, reading is skipped but the cleanup below still runs.
    if (win::HMMIO file = vistrel::MioOpenCopy(path, win::MMIO_READ, false)) {
        vistrel::ReadProjektFile(path, file, 1);
        vistrel::MioClose(file);
    }
    vistrel::fuzz::CloseAllProjekts();
    vistrel::fuzz::ClearHDFolder();
    return 0;
}
