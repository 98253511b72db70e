/*
 * Gives shared menu commands to the mixer's handler while the flag is set.
 */
#include "editing/PlugInSlotMenuFlag.h"

namespace vistrel {

int32_t PlugInSlotMenuFlag = 0;

namespace {
    PlugInSlotMenuHandler installedHandler = nullptr;
} // namespace

void SetPlugInSlotMenuHandler(PlugInSlotMenuHandler handler) { installedHandler = handler; }

bool RoutePlugInSlotMenuCommand(uint32_t command)
{
    if (!PlugInSlotMenuFlag || command < kFirstSlotMenuCommand || command > kLastSlotMenuCommand)
        return false;
    // Without a handler the command still counts as taken, so no transition changes.
    if (installedHandler)
        installedHandler(command);
    return true;
}

} // namespace vistrel
