/*
 * Sets the web player options to their starting values, or empties just their two texts.
 */
#include "media/writers/wm/pages/PlaylistSettings.h"

namespace vistrel {

// Assigns each option explicitly, so a record already in use can be reset too.
void InitWebPlayerSettings(WebPlayerSettings& settings)
{
    settings.title.clear();
    settings.framePage.clear();
    settings.playStopControls = true;
    settings.positionControls = true;
    settings.audioControls = true;
    settings.tracker = true;
    settings.mediaProperties = true;
    settings.statusBar = true;
    settings.gotoBar = true;
    settings.captionArea = true;
    settings.changeDisplaySize = false;
    settings.contextMenu = false;
    settings.clickToPlay = false;
    settings.autoStart = true;
    settings.autoRewind = true;
    settings.animationAtStart = true;
    settings.transparentAtStart = false;
}

// The switches keep their values; use InitWebPlayerSettings to reset those.
void FreeWebPlayerSettings(WebPlayerSettings& settings)
{
    settings.title.clear();
    settings.framePage.clear();
}

} // namespace vistrel
