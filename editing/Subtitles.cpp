/*
 * Pairs the selected picture with a new title and leaves both as one selected group. The command
 * entry only forwards to the working function, which checks the current object, opens a title
 * source, inserts it at the picture's start and fits the lengths. Selection and grouping are
 * touched only after that, so the early returns leave them alone. The undo step comes after the
 * edits and the length update.
 */
#include "editing/Subtitles.h"

#include "editing/DocumentCommandService.h"
#include "editing/PlaceSources.h"
#include "editing/SelectionCommands.h"
#include "editing/TrackObjects.h"
#include "engine/core/Lists.h"
#include "engine/core/Messages.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/ShellService.h"

#include <string>

namespace vistrel {

namespace {
    constexpr long kSubtitleOnlyForPictures = 40;
}

void CreateSubtitle(ProjektInfo* project)
{
    PlayListEntry* picture = GetCurrentObject(project);
    if (!picture || !(picture->flags & kEntrySelected) || !picture->sourceTrack
        || picture->sourceTrack->sampleFlags != kSamplePicture) {
        MessageBoxId(kSubtitleOnlyForPictures, 0);
        return;
    }
    int32_t const track = GetEntryTrackNum(project, picture);
    std::string path;
    ProjektInfo* source = CommandSubsystems().OpenSubtitleSource(project, path);
    if (!source)
        return;
    PlayListEntry* subtitle = InsertProjektAt(source, path.c_str(), track, picture->start, project, 0, 0, 0);
    if (!subtitle)
        return;
    int32_t size = 0;
    int32_t extent = 0;
    CommandSubsystems().PrepareSubtitle(*subtitle, size, extent);
    int32_t const flags = subtitle->titleWord;
    // The length depends on the size and extent handed to PrepareSubtitle, so the fitting has to
    // follow it.
    FitSubtitleLength(*picture, *subtitle, flags, SubtitleSeconds(flags, size, extent), source->rate);
    // Clears the selection first, so that the loop below can mark just these two objects.
    DeselectObjectsInRange(project, 0, project->length);
    int32_t const group = NewGroupId();
    for (PlayListEntry* object : { picture, subtitle }) {
        object->flags |= kEntrySelected | kEntryChanged;
        // The old id is saved before it is overwritten, cut to 16 bits: 65537 is kept as 1.
        object->previousGroupId = uint16_t(object->groupId);
        object->groupId = group;
    }
    UpdateProjektLength(project, false);
    ++project->changeCounter;
    CreateUndoProjekt(project);
    Shell().RedrawProjekt(project);
}

void CreateSubtitleCommand(CRud4Doc&, ProjektInfo* project, uint32_t) { CreateSubtitle(project); }

} // namespace vistrel
