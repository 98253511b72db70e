#include "tempo/StretchMixExtensions.h"

#include "engine/core/ProgramSettings.h"
#include "engine/services/TempoService.h"
#include "tempo/BpmFinderDialog.h"
#include "tempo/ExternalEditor.h"
#include "tempo/GaterDialog.h"
#include "tempo/GaterProcessing.h"
#include "tempo/LoopFinderDialog.h"
#include "tempo/ObjectStretcher.h"
#include "tempo/SongWizardDlg.h"
#include "tempo/ProjektStretching.h"

namespace vistrel {

namespace {

    class StretchTempoService final : public TempoService {
    public:
        void ResetStretchEngine(void* engine) override { ResetStretcherHandle(engine); }
        void ReleaseStretchEngine(void* engine) override { DestroyStretcherHandle(engine); }
        void RunBpmFinder(ProjektInfo* project) override { vistrel::RunBpmFinder(project); }
        void RunLoopFinder(ProjektInfo* project) override { vistrel::RunLoopFinder(project); }
        void RunGater(ProjektInfo* project) override { RunGaterDialog(project); }
        bool ApplyGater(ProjektInfo* project, PlayListEntry* object) override
        {
            return vistrel::ApplyGater(project, object);
        }
        void EditPictureExternally(ProjektInfo* project) override
        {
            vistrel::EditPictureExternally(project, Settings().ExternalProgramName1);
        }
        void ChooseExternalEditor(ProjektInfo* project) override
        {
            std::string path = Settings().ExternalProgramName1;
            if (vistrel::ChooseExternalEditor(project, path, kExternalEditorTemplate))
                Settings().ExternalProgramName1 = path;
        }
        void PollExternallyEditedPictures() override { vistrel::PollExternallyEditedPictures(); }
        void OpenSongWizard(ProjektInfo* project) override { vistrel::OpenSongWizard(project); }
        int StretchProjektWithCore(ProjektInfo* source, ProjektInfo* destination, double factor) override
        {
            return vistrel::StretchProjektWithCore(source, destination, factor);
        }
        int StretchProjektByBeatMarkers(ProjektInfo* source, ProjektInfo* destination, double factor, bool detect) override
        {
            return vistrel::StretchProjektByBeatMarkers(source, destination, factor, detect);
        }
    };

    StretchTempoService s_service;

} // namespace

bool StretchMixExtensions::StretchBlock(EntryPlayState* state, PlayListEntry* object)
{
    return StretchObjectBlock(state, object) > 0;
}

void InstallObjectStretching(bool install) { RegisterTempoService(install ? &s_service : nullptr); }

} // namespace vistrel
