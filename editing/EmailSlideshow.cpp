/*
 * Leads the user from a slideshow to an open mail message in fixed steps: choose the bandwidth,
 * choose the file, export, start the mail client. Each step can end the command, and nothing is
 * exported before both questions are answered. The bandwidth code also decides between sound and
 * video, which sets the dialog's filter and the final extension.
 */
#include "editing/EmailSlideshow.h"

#include "editing/Rud4Doc.h"
#include "engine/core/Messages.h"
#include "engine/core/Paths.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/MediaService.h"
#include "platform/desktop/ProgramLauncher.h"

#include <filesystem>
#include <string>

namespace vistrel {

namespace {

    constexpr long kTitleExportSlideshow = 323;
    constexpr long kFilterWindowsMediaVideo = 184;
    constexpr long kFilterWindowsMediaAudio = 2149;

} // namespace

bool IsEmailAudioCode(int code) { return code == 1 || code == 4 || code == 16; }

void MailSlideshow(CRud4Doc& document, ProjektInfo* project)
{
    if (!project)
        return;
    int32_t const code = Media().ChooseEmailBandwidth(project);
    if (code == 0)
        return;
    // The proposal is the slideshow's name as a ".wmv" for both kinds.
    std::string name = project->name;
    SetExtWMV(name, true);
    bool const audio = IsEmailAudioCode(code);
    // A copy, so a folder changed through the dialog's pointer does not alter the setting.
    std::string folder = Settings().ExportDirectory;
    std::string path;
    if (!FileDialogById(path, kTitleExportSlideshow, &folder, &name,
            audio ? kFilterWindowsMediaAudio : kFilterWindowsMediaVideo, 0))
        return;
    // Set again after the dialog, since the proposal ends in ".wmv" for both kinds: a sound clip
    // left at "Show.wmv" is written as "Show.wma".
    if (audio)
        SetExtWMA(path, true);
    else
        SetExtWMV(path, true);
    // Any result other than 0 ends the command here, before a mail could refer to a clip that was
    // not finished.
    if (Media().ExportForEmail(project, code, path) != 0)
        return;
    // Only the mail program gets the clip: the document keeps its own path,
    // title and unsaved changes.
    (void)document;
    if (MailFileWithDesktop(path))
        return;
    std::string const text = "The mail program could not be started. The clip was written to\n" + path
        + "\nAttach it to a message yourself.";
    MessageBoxText(text.c_str());
    OpenWithDesktop(std::filesystem::path(path).parent_path().string());
}

} // namespace vistrel
