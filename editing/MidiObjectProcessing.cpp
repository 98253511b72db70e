/*
 * Applies a MIDI command to the selected MIDI objects of a slideshow project, and gives a copied
 * object a MIDI source of its own. Processing stops playback, runs the command on each matching
 * object, counts the changes per track and finishes with one redraw, one change count and one undo
 * copy for the whole batch.
 */
#include "editing/MidiObjectProcessing.h"

#include "editing/TrackObjects.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/AudioService.h"
#include "engine/services/MediaService.h"
#include "engine/services/ShellService.h"

namespace vistrel {

bool IsMidiObjectCommand(int32_t command) { return command == 33136 || command == 33138; }

ProcessOutcome ProcessSelectedMidiObjects(ProcessCommand& command, bool redraw)
{
    ProcessOutcome outcome;
    ProjektInfo* p = command.project;
    if (!p || p->kind != kProjektSlideshow || !IsMidiObjectCommand(command.command))
        return outcome;
    Audio().StopPlayback();
    // The tracks counted up below are the ones the redraw repaints.
    ClearTrackChangeCounters(p);
    for (ListNode* t = FirstNode(&p->tracks); t; t = NextNode(t)) {
        for (ListNode* n = FirstNode(&AsTrack(t)->playList); n; n = NextNode(n)) {
            PlayListEntry* object = AsEntry(n);
            ProjektInfo* source = object->sourceProjekt;
            if (!(object->flags & kEntrySelected) || !source || !(source->sampleFlags & kSampleMidi))
                continue;
            Media().HandleMidiObjectCommand(object, p, uint32_t(command.command), command.factor);
            ++AsTrack(t)->redrawCounter;
            ++outcome.processed;
            // Holds one entry per object, so a source shared by two selected objects is listed
            // twice.
            outcome.results.push_back(source);
        }
    }
    // Without a processed object there is no redraw, change count or undo copy, though playback
    // has been stopped and the track counters cleared.
    if (outcome.processed == 0)
        return outcome;
    if (redraw)
        Shell().RedrawTrackViews(p, 0, 2);
    ++p->changeCounter;
    CreateUndoProjekt(p);
    return outcome;
}

void GiveMidiCopyItsOwnSource(PlayListEntry* copy)
{
    if (!copy || !copy->sourceProjekt || !(copy->sourceProjekt->sampleFlags & kSampleMidi))
        return;
    ProjektInfo* own = Media().CopyMidiProject(copy->sourceProjekt);
    SampleInfo* track = own ? TrackAt(own, 0) : nullptr;
    if (!track)
        return;
    // Project and track are replaced together, and only once both exist; otherwise the object
    // would pair the new project with a track of the old one.
    copy->sourceProjekt = own;
    copy->sourceTrack = track;
}

} // namespace vistrel
