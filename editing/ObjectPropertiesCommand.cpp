#include "editing/ObjectPropertiesCommand.h"

#include "editing/SelectionCommands.h"
#include "engine/core/Messages.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/MediaService.h"
#include "engine/services/PicturesService.h"

namespace vistrel {

void ObjectPropertiesCommand(CRud4Doc&, ProjektInfo* project, uint32_t)
{
    PlayListEntry* object = GetCurrentObject(project);
    ProjektStreamInfo info;
    if (object && (object->flags & kEntrySelected) && object->sourceTrack && object->sourceProjekt
        && (object->sourceTrack->sampleFlags & kSampleVideo)
        && Pictures().GetVideoStreamInfo(*object->sourceProjekt, info)) {
        Media().OpenVideoObjectProperties(object->sourceProjekt);
        return;
    }
    MessageBoxText("This dialog is not available yet.");
}

} // namespace vistrel
