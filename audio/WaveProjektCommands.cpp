/*
 * Dispatches a menu command to one in-place process, once the project has passed the checks.
 * Playback stops before the command is examined.
 */
#include "audio/WaveProjektCommands.h"

#include "audio/DestructiveProcessing.h"
#include "audio/PlaybackControl.h"

#include "engine/projects/ProjektInfo.h"

namespace vistrel {

void RunWaveProjektCommand(ProjektInfo* project, uint32_t command)
{
    if (!project || project->kind != kProjektWave || project->length <= 0)
        return;
    // The processes change the samples in place: nothing may play them.
    StopPlayback();
    switch (command) {
    case kCommandHalveVolume:
        // The argument is a power of two: -1 halves and 1 doubles, with integer samples clipped
        // when doubled.
        ScaleProjektVolume(project, -1);
        break;
    case kCommandDoubleVolume:
        ScaleProjektVolume(project, 1);
        break;
    case kCommandReverse:
        ReverseProjektRange(project);
        break;
    case kCommandNormalize:
        NormalizeProjekt(project);
        break;
    default:
        break;
    }
}

} // namespace vistrel
