#include "editing/OfflinePlugInCommand.h"

#include "editing/ObjectProcessing.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/AudioService.h"
#include "engine/services/EffectsService.h"

namespace vistrel {

void RunOfflinePlugInCommand(ProjektInfo* project)
{
    if (!project || project->kind != kProjektSlideshow)
        return;
    // The editor's plug-ins must not run in a playing slideshow's graphs meanwhile.
    Audio().StopPlayback();
    if (!Effects().EditPlugInsOffline(project))
        return;
    ProcessCommand command;
    command.project = project;
    command.command = kCommandOfflinePlugIns;
    ProcessSelectedObjects(command, true);
}

} // namespace vistrel
