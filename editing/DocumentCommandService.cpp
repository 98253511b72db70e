/*
 * Supplies the fallback behaviour of the document commands and holds the one service they all
 * reach through CommandSubsystems. Until another service is registered the calls land on a static
 * default object, whose operations mostly do nothing; taking a tempo from a loop and the warning
 * before halving do real work.
 */
#include "editing/DocumentCommandService.h"

#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "platform/ui/Requesters.h"

namespace vistrel {

namespace {
    DocumentCommandService s_default;
    DocumentCommandService* s_service = nullptr;
}

void DocumentCommandService::StopPlaybackAtCursor(ProjektInfo*) { }

void DocumentCommandService::ShowFileInformation(const ProjektInfo*, const std::string&) { }

void DocumentCommandService::TogglePerformanceWindow() { }

void DocumentCommandService::ToggleStageTimingReport() { }

bool DocumentCommandService::EditPictureDuration(ProjektInfo*, PlayListEntry*) { return false; }

bool DocumentCommandService::EditTransitionLength(ProjektInfo*, PlayListEntry*) { return false; }

bool DocumentCommandService::TransitionLengthEditable() { return false; }

void DocumentCommandService::ExportTracksForJukebox(ProjektInfo*) { }

bool DocumentCommandService::RunObjectEffectPlugIn(PlayListEntry*) { return false; }

void DocumentCommandService::TakeTempoFromLoop(ProjektInfo* slideshow, const ProjektInfo* loop)
{
    // A MIDI wave project is left out, so its stored tempo does not reach the slideshow.
    if (!slideshow || !loop || (loop->kind == kProjektWave && (loop->sampleFlags & kSampleMidi)))
        return;
    int32_t const tempo = loop->loopDescription.tempo;
    // A loop at 96 sets the slideshow to 96; one at 120, at 0 or below leaves its tempo as it was.
    if (tempo > 0 && tempo != 120)
        slideshow->tempo = tempo;
}

ProjektInfo* DocumentCommandService::OpenSubtitleSource(ProjektInfo*, std::string&) { return nullptr; }

void DocumentCommandService::PrepareSubtitle(PlayListEntry&, int32_t& size, int32_t& extent)
{
    // Both results are set so that the caller does not read values left from before.
    size = 0;
    extent = 0;
}

void DocumentCommandService::RunDocumentDialog(uint32_t, ProjektInfo*) { }

bool DocumentCommandService::ConfirmHalveSampleRate()
{
    constexpr const char* kWarningText
        = "Halving the sample rate rewrites the sound files of every audio object of this slideshow at half "
          "the rate. The sound loses its upper frequencies, and this cannot be undone.\n\nHalve the sample rate?";
    return ui::ShowMessageBox(kWarningText, "Halve sample rate", ui::MB_OKCANCEL | ui::MB_ICONWARNING) == ui::IDOK;
}

// Looked up on each call, so a change of service takes effect at once. The pointer is not owned: a
// registered service must live until it is replaced.
DocumentCommandService& CommandSubsystems() { return s_service ? *s_service : s_default; }

void RegisterDocumentCommandService(DocumentCommandService* service) { s_service = service; }

} // namespace vistrel
