/*
 * Connects the tempo service to the dialogs and tools of this library. Each command forwards to a
 * free function, and the stretch engine itself comes from the StretchEngineService base, so one
 * registered object serves both.
 */
#include "tempo/TempoCommands.h"

#include "engine/core/ProgramSettings.h"
#include "tempo/BpmFinderDialog.h"
#include "tempo/ExternalEditor.h"
#include "tempo/GaterDialog.h"
#include "tempo/GaterProcessing.h"
#include "tempo/LoopFinderDialog.h"
#include "tempo/SongWizardDlg.h"
#include "tempo/StretchMixExtensions.h"

#include <string>

namespace vistrel {

namespace {

    class TempoCommandsService final : public StretchEngineService {
    public:
        // The qualifier is needed: the member hides the free function of the same name, and an
        // unqualified call would recurse without end.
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
            // Works on a copy, so the setting changes only when the chooser returns true.
            std::string path = Settings().ExternalProgramName1;
            if (vistrel::ChooseExternalEditor(project, path, kExternalEditorTemplate))
                Settings().ExternalProgramName1 = path;
        }
        void PollExternallyEditedPictures() override { vistrel::PollExternallyEditedPictures(); }
        void OpenSongWizard(ProjektInfo* project) override { vistrel::OpenSongWizard(project); }
    };

    // Static storage keeps the registered address valid until the program ends.
    TempoCommandsService s_commands;

} // namespace

// Taking back registers null, which leaves no engine registered either.
void InstallTempoCommands(bool install) { RegisterTempoService(install ? &s_commands : nullptr); }

} // namespace vistrel
