/*
 * Answers small requests of other windows by passing them to the file manager and the playback
 * service, and joins a disc project's folder and name to its path.
 */
#include "shell/mainframe/MainFrameServices.h"

#include "editing/ArrangementQueries.h"
#include "editing/PictureClippingCommands.h"
#include "engine/core/Paths.h"
#include "engine/projects/ProjektInfo.h"
#include "shell/services/SubsystemServices.h"

namespace vistrel {

std::string GetDiscProjectPath(const ProjektInfo* project)
{
    if (!project || project->kind != kProjektDisc)
        return "-- NO DISC PROJECT --";
    return JoinPath(project->folder, project->name);
}

QWidget* GetActiveInputFrame() { return FileManager().ActiveInputFrame(); }

void StopMidiFile() { Playback().StopMidiFile(); }

} // namespace vistrel
