/*
 * Turns document commands into calls on the audio service, the selection code and the command
 * subsystems. Handlers that pass an object on look it up from the project on each call and do
 * nothing when there is none, so no state is kept here between commands. The document is never
 * used, and only the performance command reads its id.
 */
#include "editing/ObjectDialogCommands.h"

#include "editing/ArrangementQueries.h"
#include "editing/DocumentCommandService.h"
#include "editing/DocumentWindowService.h"
#include "editing/RangeEditing.h"
#include "editing/SelectionCommands.h"
#include "editing/StoryboardMoves.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/AudioService.h"

#include <filesystem>

namespace vistrel {

void DeleteObjectsCommand(CRud4Doc&, ProjektInfo* project, uint32_t)
{
    // A true answer from LeaveHelpMode uses the command up, so nothing is deleted on that call.
    if (!DocumentWindows().LeaveHelpMode())
        DeleteSelectedObject(project);
}

void TogglePlaybackCommand(CRud4Doc&, ProjektInfo* project, uint32_t) { Audio().TogglePlayback(project, 1); }

void PlaybackResyncCommand(CRud4Doc&, ProjektInfo* project, uint32_t) { Audio().RequestPlaybackResync(project); }

void StopAtCursorCommand(CRud4Doc&, ProjektInfo* project, uint32_t)
{
    if (Audio().IsPlaying())
        CommandSubsystems().StopPlaybackAtCursor(project);
}

void FileInformationCommand(CRud4Doc&, ProjektInfo* project, uint32_t)
{
    PlayListEntry* object = GetSelectedObject(project, nullptr);
    // No selection and an object without a source project both give a null source, so one test
    // covers the two.
    const ProjektInfo* source = object ? object->sourceProjekt : nullptr;
    if (!source)
        return;
    std::filesystem::path path(source->folder);
    path /= source->name;
    CommandSubsystems().ShowFileInformation(source, path.string());
}

void PerformanceCommand(CRud4Doc&, ProjektInfo*, uint32_t id)
{
    // Only 33504 is tested; whatever other id the command table binds to this handler lands on the
    // timing report.
    if (id == 33504)
        CommandSubsystems().TogglePerformanceWindow();
    else
        CommandSubsystems().ToggleStageTimingReport();
}

void ObjectLengthCommand(CRud4Doc&, ProjektInfo* project, uint32_t)
{
    if (PlayListEntry* object = GetCurrentObject(project))
        CommandSubsystems().EditPictureDuration(project, object);
}

void TransitionLengthCommand(CRud4Doc&, ProjektInfo* project, uint32_t)
{
    if (PlayListEntry* object = GetCurrentObject(project))
        CommandSubsystems().EditTransitionLength(project, object);
}

void TransitionLengthRule(CRud4Doc&, ProjektInfo*, uint32_t, CommandState& state)
{
    state.enabled = CommandSubsystems().TransitionLengthEditable();
}

void JukeboxExportCommand(CRud4Doc&, ProjektInfo* project, uint32_t)
{
    if (project)
        CommandSubsystems().ExportTracksForJukebox(project);
}

PlayListEntry* PlugInPropertiesObject(const ProjektInfo* project)
{
    // The last object on the storyboard has no successor, so the result can be null although a
    // current object exists; PlugInPropertiesCommand tests it before use.
    PlayListEntry* object = GetCurrentObject(project);
    // On the storyboard a slide's transition object follows it.
    if (object && IsStoryboardLayout(project))
        object = AsEntry(NextNode(&object->node));
    return object;
}

void PlugInPropertiesCommand(CRud4Doc&, ProjektInfo* project, uint32_t)
{
    if (PlayListEntry* object = PlugInPropertiesObject(project))
        CommandSubsystems().RunObjectEffectPlugIn(object);
}

} // namespace vistrel
