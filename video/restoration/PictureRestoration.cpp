#include "video/restoration/PictureRestoration.h"

#include "controls/dialogs/DialogRun.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/services/AudioService.h"
#include "engine/services/ShellService.h"
#include "imaging/ObjectPictures.h"
#include "imaging/PictureProjects.h"
#include "imaging/RestorationValues.h"
#include "video/FrameRenderer.h"
#include "video/restoration/VideoCleaningDlg.h"

#include <QDialog>

namespace vistrel {

bool OpenPictureRestoration(ProjektInfo* project, PlayListEntry* object)
{
    if (!project || !object)
        return false;
    Audio().StopPlayback();
    // The values as they were, for Cancel; only the restoration values are
    // copied, into a record of the object's own kind.
    PlayListEntry saved {};
    CopyRestorationValues(saved, *object);
    {
        CVideoCleaningDlg dialog(object, project);
        if (RunDialog(dialog) != QDialog::Accepted) {
            bool const reload = (saved.pictureFlags ^ object->pictureFlags) & kEntryPictureDeinterlace;
            CopyRestorationValues(*object, saved);
            // The decoded picture was made with the interlace choice just
            // taken back.
            if (reload) {
                FreeProjectPicture(object->sourceProjekt);
                ReloadObjectPicture(object);
            }
        }
    }
    Shell().RedrawDirtyTrackViews(project);
    RenderCurrentFrame(project);
    return true;
}

} // namespace vistrel
