/*
 * Takes a tempo from a loop and writes it into a project or hands it back as a proposal. Loops
 * kept out of guessing are turned away first, then a stored tempo wins, and ApplyLoopTempo stops
 * there. GuessTempo and EstimateLoopTempo go on to treat the loop's length as a number of beats
 * and let SnapTempo accept or refuse the result. A separate lookup finds the object lying at a
 * position of a track.
 */
#include "shell/arranger/LoopTempo.h"

#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"

#include <cmath>

namespace vistrel {

namespace {

    bool KeptOut(const ProjektInfo* loop)
    {
        return loop->kind == kProjektWave && (loop->projektFlags & kProjektNoTempoGuess) != 0;
    }

    // The tempo stored with the loop; 120 is what files carry without one.
    int32_t StoredTempo(const ProjektInfo* loop)
    {
        // 0 and 120 both come back as 0, so callers can use the result directly as a condition.
        const int32_t tempo = loop->loopDescription.tempo;
        return tempo == 120 ? 0 : tempo;
    }

    // The tempo of the loop taken as one beat; 0 for a loop without length.
    double OneBeatTempo(const ProjektInfo* loop)
    {
        return loop->length > 0 ? double(loop->rate) * 60.0 / double(loop->length) : 0.0;
    }

    void SetSamplesPerBeat(ProjektInfo* project, int32_t rate, double tempo, int32_t beatsPerBar)
    {
        // 240 is four times 60 seconds: rate 44100, tempo 120 and 4 beats give 22050, and 8 beats
        // give 11025. Tempo and beats must not be 0.
        project->gridLength = std::trunc(double(rate) * 240.0 / (tempo * beatsPerBar));
    }

} // namespace

int32_t SnapTempo(double tempo)
{
    // The windows of neighbouring tempos do not overlap, so at most one matches: 129 gives 130,
    // while 128 reaches only 129.28 and gives -1.
    for (int32_t t = 80; t <= 180; t += 10)
        if (0.99 * tempo < t && t < 1.01 * tempo)
            return t;
    return -1;
}

void ApplyLoopTempo(ProjektInfo* project, const ProjektInfo* loop)
{
    if (!project || !loop || KeptOut(loop))
        return;
    if (const int32_t stored = StoredTempo(loop))
        project->tempo = stored;
}

void GuessTempo(ProjektInfo* project, const ProjektInfo* loop)
{
    if (!project || !loop || KeptOut(loop))
        return;
    if (const int32_t stored = StoredTempo(loop)) {
        project->tempo = stored;
        // A project without beats per bar counts bars of four.
        SetSamplesPerBeat(project, loop->rate, stored, project->beatsPerBar > 0 ? project->beatsPerBar : 4);
        return;
    }
    const double e = OneBeatTempo(loop);
    int32_t snapped = -1;
    int32_t beats = 4;
    // A loop of 88200 frames at rate 44100 has e = 30, is taken as 4 beats and snaps to 120.
    if (e > 160 && e <= 320) {
        snapped = SnapTempo(e / 2);
        beats = 8;
    } else if (e > 80 && e <= 160)
        snapped = SnapTempo(e);
    else if (e > 41 && e <= 80)
        snapped = SnapTempo(2 * e);
    else if (e > 20 && e <= 41)
        snapped = SnapTempo(4 * e);
    else if (e > 10 && e <= 20)
        snapped = SnapTempo(8 * e);
    else if (e > 5 && e <= 10)
        snapped = SnapTempo(16 * e);
    if (snapped != -1) {
        project->tempo = snapped;
        project->beatsPerBar = beats;
        SetSamplesPerBeat(project, loop->rate, snapped, beats);
        return;
    }
    // Without a guess both values are cut to whole numbers and the beats per bar stay.
    project->tempo = std::trunc(project->tempo);
    project->gridLength = std::trunc(project->gridLength);
}

double EstimateLoopTempo(const ProjektInfo* project, const ProjektInfo* loop)
{
    if (!loop)
        return project ? std::trunc(project->tempo) : 120.0;
    // A kept-out loop gives 120 even when the project has another tempo.
    if (KeptOut(loop))
        return 120.0;
    if (const int32_t stored = StoredTempo(loop))
        return stored;
    const double x = OneBeatTempo(loop);
    double candidate = 0;
    // These ranges differ from GuessTempo's, and so can the results: 80.5 is doubled here and
    // snaps to 160, but snaps to 80 there.
    if (x > 90 && x <= 164)
        candidate = x;
    else if (x > 180 && x <= 328)
        candidate = x / 2;
    else if (x > 45 && x <= 82)
        candidate = 2 * x;
    else if (x > 22.5 && x <= 41)
        candidate = 4 * x;
    else if (x > 11 && x <= 21)
        candidate = 8 * x;
    else if (x > 5.5 && x <= 11)
        candidate = 16 * x;
    if (candidate > 0)
        if (const int32_t snapped = SnapTempo(candidate); snapped != -1)
            return snapped;
    return project ? std::trunc(project->tempo) : 120.0;
}

PlayListEntry* FindObjectAtTrackPos(const ProjektInfo* project, int32_t track, int32_t position)
{
    if (!project || track < 0 || track >= project->trackCount)
        return nullptr;
    const SampleInfo* t = TrackAt(project, track);
    if (!t)
        return nullptr;
    // Where objects overlap, the earlier one in the list wins.
    for (ListNode* n = FirstNode(&t->playList); n; n = NextNode(n))
        if (AsEntry(n)->start <= position && position < AsEntry(n)->end)
            return AsEntry(n);
    return nullptr;
}

} // namespace vistrel
