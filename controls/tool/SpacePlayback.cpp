/*
 * Claims every Space key-down for the calling control, but toggles playback only on a first press
 * with a current project.
 */
#include "controls/tool/SpacePlayback.h"

#include "editing/Rud4Doc.h"
#include "engine/services/AudioService.h"
#include "platform/ui/VirtualKeys.h"

namespace vistrel {

bool HandleSpacePlayback(ui::WPARAM key, ui::LPARAM flags)
{
    if (key != ui::WPARAM(ui::VK_SPACE))
        return false;
    if (!(flags & ui::kKeyWasDown) && CurrentProjekt)
        Audio().TogglePlayback(CurrentProjekt, 0);
    return true;
}

}  // namespace vistrel
