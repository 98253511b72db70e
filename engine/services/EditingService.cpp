/*
 * Lets the engine run without the editing library: changes to markers, ranges and views do
 * nothing, and object copies report an internal error. Two answers let callers carry on instead:
 * CheckDiskSpace gives true and SnapToTimeGrid returns its input. CloseProjekt is the one default
 * that acts on a project, deleting a wave project that is neither shown nor in use. Editing()
 * chooses between the registered object and this default.
 */
#include "engine/services/EditingService.h"

#include "engine/core/Messages.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/Tracks.h"

namespace vistrel {

namespace {

    EditingService s_defaultEditing;
    EditingService* s_editing = nullptr;

} // namespace

void EditingService::ResetRangeAndViews(ProjektInfo*) { }

void EditingService::FlagActiveTrackView(ProjektInfo*) { }

void EditingService::UpdateTrackSoloState(ProjektInfo*) { }

int32_t EditingService::GetArrangementEnd(const ProjektInfo*) { return 0; }

void EditingService::AdjustEntriesForEdit(ProjektInfo*, int32_t, int32_t, int32_t, EditKind, double) { }

PlayListEntry* EditingService::NewCursorEntry(ProjektInfo*, int32_t, const char*, const PlayListEntry*)
{
    return nullptr;
}

PlayListEntry* EditingService::FindCursorEntry(const ProjektInfo*, const char*) { return nullptr; }

void EditingService::InsertCursorSorted(ProjektInfo*, PlayListEntry*) { }

void EditingService::SetRange(ProjektInfo*, const BlockRange&) { }

void EditingService::RedrawMarkers(ProjektInfo*) { }

PlayListEntry* EditingService::NewRangeEntry(ProjektInfo*, int32_t, int32_t, int32_t, int32_t, const char*)
{
    return nullptr;
}

void EditingService::CopyRangeEntries(const ProjektInfo*, ProjektInfo*, int32_t, int32_t) { }

void EditingService::CopyCursorEntries(const ProjektInfo*, ProjektInfo*, int32_t, int32_t) { }

bool EditingService::CopyTrackObjectsInRange(SampleInfo*, SampleInfo*, int32_t, int32_t, int32_t)
{
    // Reported before either track is looked at, so even a track with no objects in the span ends
    // in false.
    InternalError("No object copies without the editing library", __FILE__, __LINE__);
    return false;
}

PlayListEntry* EditingService::CopyObjectClipped(
    SampleInfo*, SampleInfo*, const PlayListEntry*, PlayListEntry*, int32_t, int32_t, int32_t)
{
    InternalError("No object copies without the editing library", __FILE__, __LINE__);
    return nullptr;
}

bool EditingService::SaveProjekt(ProjektInfo*, int32_t) { return false; }

void EditingService::UpdateProjektCaption(ProjektInfo*) { }

// True means go on; false would read as a refusal and stop the caller.
bool EditingService::CheckDiskSpace(const char*, int64_t) { return true; }

void EditingService::CloseUnusedProjekts() { }

// The null test must stay first, since the later tests read through `project`. A wave project with
// no view, no frame and no use is deleted and gives 1; the same project with a view set gives 0
// and is left as it was.
int EditingService::CloseProjekt(ProjektInfo* project)
{
    // Without documents nothing may be closed that a window or a slideshow
    // still shows.
    if (!project || project->kind != kProjektWave || project->view || project->frameWindow
        || ProjektIsInUse(project))
        return 0;
    // Ends the life of `project`: after a result of 1 the caller must drop its pointer.
    DeleteProjekt(project);
    return 1;
}

void EditingService::OpenNewDocument() { }

ProjektInfo* EditingService::ProcessProjektOffline(ProjektInfo*, int32_t, float) { return nullptr; }

int32_t EditingService::SnapToTimeGrid(const ProjektInfo*, int32_t position, double) { return position; }

void EditingService::FitObjectToSource(ProjektInfo*, PlayListEntry*) { }

EditingService& Editing() { return s_editing ? *s_editing : s_defaultEditing; }

void RegisterEditingService(EditingService* service) { s_editing = service; }

} // namespace vistrel
