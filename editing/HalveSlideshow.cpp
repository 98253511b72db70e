/*
 * Halves the sample rate of a slideshow together with the sound it plays. Once the user has agreed
 * and playback has stopped, each wave project in use is halved, and the objects playing from it
 * get halved positions in all open slideshows, not just this one. Only then are the slideshow's
 * own length and rate halved and its remaining entries adjusted.
 */
#include "editing/HalveSlideshow.h"

#include "editing/DocumentCommandService.h"
#include "editing/RangeEditing.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/AudioService.h"
#include "engine/services/ShellService.h"
#include "engine/wave/HalveRate.h"
#include "engine/wave/SoundImport.h"

#include <vector>

namespace vistrel {

void HalveObjectPositions(PlayListEntry* object)
{
    if (!object)
        return;
    // Position and rate shrink together, so the time stays the same: sample 88200 at 44100 Hz is 2
    // seconds, as is 44100 at 22050 Hz. An odd value loses its half: 7 becomes 3. A new field that
    // holds a sample position belongs in this list.
    for (int32_t* value : { &object->sourceStart, &object->sourceEnd, &object->start, &object->end,
             &object->displayEnd, &object->snapOffset, &object->fadeIn, &object->fadeOut, &object->loopStart,
             &object->loopEnd, &object->unstretchedSourceStart, &object->unstretchedSourceEnd,
             &object->unstretchedLoopStart, &object->unstretchedLoopEnd })
        *value /= 2;
    object->flags |= kEntryChanged;
}

void RescaleSourceUsers(ProjektInfo* waveProject, int32_t kind)
{
    EngineInfo* engine = Engine();
    if (!waveProject || kind != kRescaleHalve || !engine)
        return;
    for (ListNode* t = FirstNode(&waveProject->tracks); t; t = NextNode(t)) {
        const SampleInfo* track = AsTrack(t);
        // A track without users has no objects to find, which saves the walk through all
        // slideshows.
        if (track->si_Users <= 0)
            continue;
        for (ListNode* s = FirstNode(&engine->slideshows); s; s = NextNode(s)) {
            ProjektInfo* show = AsProjekt(s);
            bool changed = false;
            for (ListNode* st = FirstNode(&show->tracks); st; st = NextNode(st))
                for (ListNode* n = FirstNode(&AsTrack(st)->playList); n; n = NextNode(n))
                    if (AsEntry(n)->sourceTrack == track) {
                        HalveObjectPositions(AsEntry(n));
                        ++show->changeCounter;
                        changed = true;
                    }
            // Done once per slideshow, after all its objects that play from this track are halved.
            if (changed)
                ClearUndoList(show);
        }
    }
}

bool HalveSlideshowRate(ProjektInfo* project)
{
    EngineInfo* engine = Engine();
    // The question comes last in the condition, so the user is not asked when the command could
    // not run anyway.
    if (!project || project->kind != kProjektSlideshow || !engine || !CommandSubsystems().ConfirmHalveSampleRate())
        return false;
    Audio().StopPlayback();
    // The sources are collected first, so the walk through the engine's list is over before any
    // project in it is changed.
    std::vector<ProjektInfo*> used;
    for (ListNode* n = FirstNode(&engine->waveProjekts); n; n = NextNode(n))
        if (ProjektUsesSource(project, AsProjekt(n)))
            used.push_back(AsProjekt(n));
    for (ProjektInfo* source : used)
        if (HalveSampleRate(source))
            RescaleSourceUsers(source, kRescaleHalve);
    // Kept because the next line overwrites the length, and AdjustEntriesForEdit needs the old
    // one.
    int32_t const oldLength = project->length;
    project->length /= 2;
    project->rate /= 2;
    AdjustEntriesForEdit(project, oldLength, 0, 0, EditKind::Halve, 0.5);
    ++project->changeCounter;
    // Taken after the change, so this undo copy starts from the halved state.
    CreateUndoProjekt(project);
    Shell().RedrawProjekt(project);
    return true;
}

} // namespace vistrel
