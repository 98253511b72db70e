/*
 * Gates the two spectral commands: only a slideshow project with one of them gets as far as the
 * dialog, and only a confirmed dialog lets the selected objects be processed; otherwise nothing
 * runs and false is returned.
 */
#include "editing/SpectralEditorCommands.h"

#include "editing/ObjectProcessing.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/DspService.h"

namespace vistrel {

bool RunSpectralEditorCommand(ProjektInfo* project, int32_t command)
{
    if (!project || project->kind != kProjektSlideshow
        || (command != kProcessSpectralFilter && command != kProcessVocoder))
        return false;
    if (!Dsp().OpenSpectralEditorDialog(project, command == kProcessSpectralFilter ? 1 : 4))
        return false;
    ProcessCommand process;
    process.project = project;
    process.command = command;
    ProcessSelectedObjects(process, true);
    return true;
}

} // namespace vistrel
