#include "editing/DocumentCommandService.h"

#include "engine/core/Messages.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "platform/ui/Requesters.h"

namespace vistrel {

namespace {
    DocumentCommandService s_default;
    DocumentCommandService* s_service = nullptr;

    void NotAvailable(const char* what) { MessageBoxText(what); }
}

void DocumentCommandService::StopPlaybackAtCursor(ProjektInfo*) { NotAvailable("Playback is not available yet."); }

void DocumentCommandService::ShowFileInformation(const ProjektInfo*, const std::string&)
{
    NotAvailable("The file information is not available yet.");
}

void DocumentCommandService::TogglePerformanceWindow()
{
    NotAvailable("The video performance window is not available yet.");
}

void DocumentCommandService::ToggleStageTimingReport()
{
    NotAvailable("The video performance monitor is not available yet.");
}

bool DocumentCommandService::EditPictureDuration(ProjektInfo*, PlayListEntry*)
{
    NotAvailable("The length dialog is not available yet.");
    return false;
}

bool DocumentCommandService::EditTransitionLength(ProjektInfo*, PlayListEntry*)
{
    NotAvailable("The length dialog is not available yet.");
    return false;
}

bool DocumentCommandService::TransitionLengthEditable() { return false; }

void DocumentCommandService::ExportTracksForJukebox(ProjektInfo*)
{
    NotAvailable("The jukebox export is not available yet.");
}

bool DocumentCommandService::RunObjectEffectPlugIn(PlayListEntry*)
{
    NotAvailable("Video effect plug-ins are not available yet.");
    return false;
}

void DocumentCommandService::TakeTempoFromLoop(ProjektInfo* slideshow, const ProjektInfo* loop)
{
    if (!slideshow || !loop || (loop->kind == kProjektWave && (loop->sampleFlags & kSampleMidi)))
        return;
    int32_t const tempo = loop->loopDescription.tempo;
    if (tempo > 0 && tempo != 120)
        slideshow->tempo = tempo;
}

ProjektInfo* DocumentCommandService::OpenSubtitleSource(ProjektInfo*, std::string&)
{
    NotAvailable("Titles are not available yet.");
    return nullptr;
}

void DocumentCommandService::PrepareSubtitle(PlayListEntry&, int32_t& size, int32_t& extent)
{
    size = 0;
    extent = 0;
}

void DocumentCommandService::RunDocumentDialog(uint32_t, ProjektInfo*)
{
    NotAvailable("This dialog is not available yet.");
}

bool DocumentCommandService::ConfirmHalveSampleRate()
{
    constexpr const char* kWarningText
        = "Halving the sample rate rewrites the sound files of every audio object of this slideshow at half "
          "the rate. The sound loses its upper frequencies, and this cannot be undone.\n\nHalve the sample rate?";
    return ui::ShowMessageBox(kWarningText, "Halve sample rate", ui::MB_OKCANCEL | ui::MB_ICONWARNING) == ui::IDOK;
}

DocumentCommandService& CommandSubsystems() { return s_service ? *s_service : s_default; }

void RegisterDocumentCommandService(DocumentCommandService* service) { s_service = service; }

} // namespace vistrel
