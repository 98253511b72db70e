/*
 * Turns a menu command id into one call of a destructive process, either in place on one project
 * or from a source into a destination. Both entry points raise the shared KeepProcessing flag
 * before the work and read it afterwards, so a process that ends with the flag at zero is reported
 * as false.
 */
#include "audio/OfflineProcessCommands.h"

#include "audio/DestructiveProcessing.h"

#include "engine/core/KeepProcessing.h"
#include "engine/projects/ProjektInfo.h"

namespace vistrel {

bool RunOfflineProjektProcess(ProjektInfo* project, int32_t command)
{
    if (!project)
        return false;
    KeepProcessing = 1;
    switch (command) {
    case 3020: ScaleProjektVolume(project, 1); break;
    case 3021: ScaleProjektVolume(project, 2); break;
    case 3022: ScaleProjektVolume(project, -1); break;
    case 3023: ScaleProjektVolume(project, -2); break;
    case 33104: ReverseProjektRange(project); break;
    case 33107: SaturateProjekt(project, 10); break;
    case 33108: SaturateProjekt(project, 30); break;
    case 33109: SaturateProjekt(project, 100); break;
    case 33110:
    case 33111:
    // The ids are consecutive, so the distance from the first is the size: 33112 - 33110 = 2.
    case 33112: ReverbProjekt(project, command - 33110); break;
    case 33113: EchoProjekt(project, 4, 70); break;
    case 33114: EchoProjekt(project, 8, 75); break;
    case 33115: EchoProjekt(project, 16, 80); break;
    case 33116:
    case 33117:
    case 33118: FilterProjekt(project, command - 33116); break;
    case 33125: NormalizeProjekt(project); break;
    case 33137: SurroundProjekt(project); break;
    default: return false;
    }
    return KeepProcessing.load() != 0;
}

bool RunResampleOrStretch(
    ProjektInfo* source, ProjektInfo* destination, int32_t command, float factor, int32_t& method)
{
    if (!source || !destination || (command != kCommandResample && command != kCommandTimeStretch))
        return false;
    KeepProcessing = 1;
    ProcessStep step { command, factor, 0 };
    ResampleOrStretchProjekt(source, destination, step);
    // Copied out before the flag is read, so the caller receives it even when the result is false.
    method = step.method;
    return KeepProcessing.load() != 0;
}

} // namespace vistrel
