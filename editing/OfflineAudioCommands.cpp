/*
 * Turns what the user enters for an offline audio command into the single factor that the
 * processing takes. Each case opens its own requester with a starting value and limits, and writes
 * the factor only after the requester was accepted. Callers can therefore keep their old factor
 * when the result is false.
 */
#include "editing/OfflineAudioCommands.h"

#include "editing/DocumentWindowService.h"
#include "editing/ObjectProcessing.h"
#include "editing/ArrangementQueries.h"
#include "engine/core/Messages.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"

#include <cmath>
#include <string>

namespace vistrel {

namespace {

    constexpr long kResampleTitle = 103;
    constexpr long kPitchTitle = 104;
    constexpr long kStretchTitle = 105;
    constexpr long kResampleText = 285;
    constexpr long kPitchText = 286;
    constexpr long kStretchText = 287;
    constexpr long kTransposeText = 288;
    constexpr long kTransposeTitle = 289;
    // Unlike the other commands asked for here, this one is not among those ObjectProcessing.h
    // lists for its dispatch.
    constexpr int32_t kMidiTranspose = 33136;
    /// The semitone step of the pitch shift (as the program has always
    /// used it, not quite the twelfth root of two).
    constexpr double kSemitone = 1.0594;

} // namespace

bool AskProcessFactor(ProjektInfo* project, int32_t command, float& factor)
{
    if (!project)
        return false;
    switch (command) {
    case kProcessResample: {
        float percent = 100.0f;
        if (!DocumentWindows().AskNumber(percent, kResampleTitle, TableText(kResampleText).c_str(), 50, 200))
            return false;
        // The factor is the inverse of the percentage: 50 percent gives 2.0 and 200 percent gives
        // 0.5.
        factor = 100.0f / percent;
        return true;
    }
    case kProcessPitchShift: {
        float semitones = 0.0f;
        if (!DocumentWindows().AskNumber(semitones, kPitchTitle, TableText(kPitchText).c_str(), -12, 12))
            return false;
        // 0 semitones gives exactly 1.0; 12 gives about 1.9986, slightly short of a full octave.
        factor = float(std::pow(kSemitone, double(semitones)));
        return true;
    }
    case kMidiTranspose: {
        float semitones = 0.0f;
        if (!DocumentWindows().AskNumber(semitones, kTransposeTitle, TableText(kTransposeText).c_str(), -12, 12))
            return false;
        // Transposing passes the semitones on as they are, so -3 stays -3 and 0 means no change;
        // this is not a ratio as in the other cases.
        factor = semitones;
        return true;
    }
    case kProcessTimeStretch: {
        const PlayListEntry* first = GetSelectedObject(project, nullptr);
        float to = float(project->tempo);
        // Without a selected object that has a source, both fields start at the slideshow's tempo,
        // and accepting them unchanged gives a factor of 1.
        float from = first && first->sourceProjekt
            ? float(DocumentWindows().EstimateSourceTempo(project, first->sourceProjekt))
            : to;
        // The test on the target tempo protects the division below, and written this way it also
        // refuses a NaN.
        if (!DocumentWindows().AskTwoNumbers(from, to, kStretchTitle, TableText(kStretchText).c_str(), 30, 200)
            || !(to > 0.0f))
            return false;
        // Going from 120 to 100 BPM gives 1.2, and from 100 to 125 gives 0.8.
        factor = from / to;
        return true;
    }
    default:
        return false;
    }
}

} // namespace vistrel
