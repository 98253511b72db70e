/*
 * Routes the properties command either to the media subsystem's video dialog or to the general
 * document dialog. The video dialog opens only when the current object passes each test in turn.
 */
#include "editing/ObjectPropertiesCommand.h"

#include "editing/DocumentCommandService.h"
#include "editing/DocumentWindowService.h"
#include "editing/SelectionCommands.h"
#include "engine/core/Messages.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/MediaService.h"
#include "engine/services/PicturesService.h"

namespace vistrel {

void ObjectPropertiesCommand(CRud4Doc&, ProjektInfo* project, uint32_t id)
{
    // When this call reports that help mode was left, the command is used up and no dialog opens.
    if (DocumentWindows().LeaveHelpMode())
        return;
    PlayListEntry* object = GetCurrentObject(project);
    ProjektStreamInfo info;
    // The pointer tests come first because the later conditions dereference sourceTrack and
    // sourceProjekt. A video source without readable stream information falls through to the
    // general dialog.
    if (object && (object->flags & kEntrySelected) && object->sourceTrack && object->sourceProjekt
        && (object->sourceTrack->sampleFlags & kSampleVideo)
        && Pictures().GetVideoStreamInfo(*object->sourceProjekt, info)) {
        Media().OpenVideoObjectProperties(object->sourceProjekt);
        return;
    }
    // Every other object opens the general object dialog.
    CommandSubsystems().RunDocumentDialog(id, project);
}

} // namespace vistrel
