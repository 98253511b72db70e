/*
 * Carries the document's dialog, playback and title commands to the functions that do the work.
 * Most methods pass straight on; the subtitle, tempo and dialog methods choose between cases
 * first. InstallDocumentCommands stores the main window in a static object before registering it,
 * and also connects the song wizard and the properties dialog. With null the same call undoes all
 * of these connections.
 */
#include "shell/services/DocumentCommandInstallation.h"

#include "audio/JukeboxExport.h"
#include "audio/PlaybackControl.h"
#include "controls/dialogs/ArrangementProperties.h"
#include "controls/dialogs/InformationDialogs.h"
#include "controls/dialogs/ObjectDialogs.h"
#include "controls/dialogs/OptionsDialog.h"
#include "controls/dialogs/SmallQuestionDialogs.h"
#include "controls/dialogs/WaveInfoDialog.h"
#include "editing/DocumentCommandService.h"
#include "editing/TimeFormats.h"
#include "engine/core/Messages.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "imaging/PackedDIB.h"
#include "imaging/PictureProjects.h"
#include "shell/arranger/LoopTempo.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/MainMenus.h"
#include "tempo/SongWizard.h"
#include "video/PerformanceDialog.h"
#include "video/Titles.h"
#include "video/VideoPerformanceMonitor.h"
#include "video/titles/ShippedTitles.h"
#include "video/titles/TitleProjects.h"
#include "video/titles/TitleRecord.h"
#include "video/transitions/ObjectLengthDialog.h"
#include "video/transitions/TransitionMenus.h"
#include "video/transitions/VideoEffectPlugIn.h"

#include <filesystem>

namespace vistrel {

namespace {

    class InstalledCommands final : public DocumentCommandService {
    public:
        void StopPlaybackAtCursor(ProjektInfo* project) override { vistrel::StopPlaybackAtCursor(project, 0); }
        void ShowFileInformation(const ProjektInfo* source, const std::string& path) override
        {
            vistrel::ShowFileInformation(source, path);
        }
        void TogglePerformanceWindow() override { vistrel::TogglePerformanceWindow(frame); }
        void ToggleStageTimingReport() override { ToggleVideoPerformanceDialog(frame); }
        bool EditPictureDuration(ProjektInfo* project, PlayListEntry* object) override
        {
            return vistrel::EditPictureDuration(project, object);
        }
        bool EditTransitionLength(ProjektInfo* project, PlayListEntry* object) override
        {
            return vistrel::EditTransitionLength(project, object);
        }
        // Any way of closing the question other than accepting it counts as a refusal.
        bool ConfirmHalveSampleRate() override { return ShowWarning() == QDialog::Accepted; }
        bool TransitionLengthEditable() override { return vistrel::TransitionLengthEditable != 0; }
        void ExportTracksForJukebox(ProjektInfo* project) override { vistrel::ExportTracksForJukebox(project); }
        bool RunObjectEffectPlugIn(PlayListEntry* object) override { return vistrel::RunObjectEffectPlugIn(object); }
        ProjektInfo* OpenSubtitleSource(ProjektInfo* project, std::string& path) override
        {
            // The caller gets the path back even when the file is missing and the result is null.
            path = (std::filesystem::path(TitleFolder()) / "slide.tpt").string();
            std::error_code ec;
            // With the error code passed in, a path that cannot be examined counts as missing
            // instead of throwing an exception.
            if (!std::filesystem::is_regular_file(path, ec)) {
                MessageBoxText(("The subtitle preset is missing:\n" + path).c_str());
                return nullptr;
            }
            return CreateTitleProject(path, project);
        }
        void PrepareSubtitle(PlayListEntry& subtitle, int32_t& size, int32_t& extent) override
        {
            // The title is loaded first, since the flag word and the rendered size are read from
            // the entry below.
            LoadTitleFile(&subtitle);
            // The flag picks the axis for both results, so that size and extent can be compared. A
            // title rendered 600 by 40 on a picture of 720 by 576 gives 600 and 720 when
            // kTitleSingleLine is set, and 40 and 576 when it is not.
            bool const sideways = (subtitle.titleWord & kTitleSingleLine) != 0;
            // Without title data the size is 0, and without a picture the extent is 0, so a caller
            // must be ready for zero in either.
            size = subtitle.titleData ? (sideways ? subtitle.titleData->renderedWidth : subtitle.titleData->renderedHeight) : 0;
            const PackedDIB* picture = GetProjectPicture(subtitle.sourceProjekt);
            extent = picture ? (sideways ? DIBWidth(picture) : DIBHeight(picture)) : 0;
        }
        void TakeTempoFromLoop(ProjektInfo* slideshow, const ProjektInfo* loop) override
        {
            // The guess is kept for a slideshow that counts in bars and beats. Other time formats,
            // and a null slideshow as well, go to ApplyLoopTempo.
            if (slideshow && slideshow->timeFormat == kTimeFormatBarsBeats)
                GuessTempo(slideshow, loop);
            else
                ApplyLoopTempo(slideshow, loop);
        }

        void RunDocumentDialog(uint32_t command, ProjektInfo* project) override
        {
            switch (command) {
            case 33520: EditAudioVideoOptions(project); break;
            case 33574: EditSlideshowProperties(project); break;
            case 33019: ShowSlideshowInformation(project); break;
            case 33057: ShowSystemInfo(); break;
            case 32973: ShowObjectProperties(project); break;
            case 33061: EditLockOptions(); break;
            case 33000: EditAttachedText(project); break;
            // Numbers not listed here go to the base class, so a new dialog needs its own case
            // above this line.
            default: DocumentCommandService::RunDocumentDialog(command, project); break;
            }
        }

        // Parent of the two performance windows; null until InstallDocumentCommands sets it.
        CMainFrame* frame = nullptr;
    };
    InstalledCommands s_commands;

}  // namespace

// Call this with null before the main window is destroyed: the command sender installed here keeps
// a copy of the frame pointer, and so does the static object.
void InstallDocumentCommands(CMainFrame* frame)
{
    s_commands.frame = frame;
    RegisterDocumentCommandService(frame ? &s_commands : nullptr);
    // The song wizard's first loop gives the slideshow its tempo as a
    // dropped loop does in the arranger.
    SetSongWizardTempoGuess(frame ? &GuessTempo : nullptr);
    // The properties dialog's "Playback parameters" and "CD ROM
    // configuration" are commands of the slideshow's window.
    CArrangementProperties::SetViewCommandSender(frame ? CArrangementProperties::ViewCommandSender(
                                                             [frame](ProjektInfo*, uint32_t id) { RouteMainCommand(*frame, id, 0); })
                                                       : CArrangementProperties::ViewCommandSender());
}

}  // namespace vistrel
