/*
 * Stops playback, then has the media service show its CD drive configuration for the project.
 */
#include "editing/CdCommands.h"

#include "engine/services/AudioService.h"
#include "engine/services/MediaService.h"

namespace vistrel {

void CdDriveConfigurationCommand(CRud4Doc&, ProjektInfo* project, uint32_t)
{
    Audio().StopPlayback();
    Media().ShowCdDriveConfiguration(project);
}

} // namespace vistrel
