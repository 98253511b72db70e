/*
 * Cuts objects in two at a position and builds the gap, delete and extract edits of a track on top
 * of that cut. Each range edit first splits at its borders, so that afterwards an object lies
 * wholly on one side of a border and its start alone decides whether it is moved, removed or kept.
 * Loops that split or remove walk a copy of the object list, since both change the list itself.
 * The track edits only raise the track's redraw counter; undo and the project's change counter are
 * handled in the split at the range start.
 */
#include "editing/ObjectSplitting.h"

#include "editing/RangeCommands.h"
#include "editing/TrackObjects.h"
#include "engine/core/Lists.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/ShellService.h"

#include <vector>

namespace vistrel {

namespace {

    // The objects of the track in list order, taken before the list changes.
    std::vector<PlayListEntry*> ObjectsOf(const SampleInfo* track)
    {
        std::vector<PlayListEntry*> objects;
        for (ListNode* e = FirstNode(&track->playList); e; e = NextNode(e))
            objects.push_back(AsEntry(e));
        return objects;
    }

    // The distance is 64 bits wide so that the callers' to - from cannot overflow; the moved
    // positions must still fit in 32 bits. Both ends move alike, so the length stays the same.
    void MoveObject(PlayListEntry* object, int64_t distance)
    {
        object->start = int32_t(object->start + distance);
        object->end = int32_t(object->end + distance);
    }

} // namespace

// An object that merely starts or ends at the position is left whole, so cutting twice at the same
// place adds nothing. A null track gives false, which also guards the range edits below before
// they use the track.
bool SplitTrackObjectsAt(SampleInfo* track, int32_t position)
{
    if (!track)
        return false;
    for (PlayListEntry* object : ObjectsOf(track))
        if (object->start < position && position < object->end && !SplitObjectAt(track, object, position))
            return false;
    return true;
}

bool SplitObjectsAtRangeStart(ProjektInfo* project, int32_t mode)
{
    if (!project)
        return false;
    const int32_t p = project->markedRange.start;
    // This stands before the deselection, so the selection is still untouched when it runs.
    KeepUndoBeforeEdit(project);
    if (mode == kSplitKeepEnding || mode == kSplitKeepBeginning)
        DeselectObjectsInRange(project, 0, project->length);
    // Touching is wider than containing: it includes both borders and measures to displayEnd. With
    // p = 200, a selected object from 200 to 300 cannot be cut there, but it still keeps the
    // unselected objects around p from being cut.
    int32_t touching = 0;
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
        for (ListNode* e = FirstNode(&AsTrack(t)->playList); e; e = NextNode(e)) {
            const PlayListEntry* object = AsEntry(e);
            if ((object->flags & kEntrySelected) && object->start <= p && p <= object->displayEnd)
                ++touching;
        }
    bool split = false;
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
        for (PlayListEntry* object : ObjectsOf(AsTrack(t))) {
            if (!(object->start < p && p < object->end))
                continue;
            if (touching > 0 && !(object->flags & kEntrySelected))
                continue;
            PlayListEntry* right = SplitObjectAt(AsTrack(t), object, p);
            if (!right)
                continue;
            split = true;
            object->flags |= kEntryChanged;
            right->flags |= kEntryChanged;
            // In the cut mode neither branch runs, and the selection stays as SplitObjectAt left
            // it.
            if (mode == kSplitKeepBeginning) {
                object->flags |= kEntrySelected;
                right->flags &= ~kEntrySelected;
            } else if (mode == kSplitKeepEnding) {
                object->flags &= ~kEntrySelected;
                right->flags |= kEntrySelected;
            }
        }
    RegroupCopies(project);
    Shell().RedrawProjekt(project);
    ++project->changeCounter;
    CreateUndoProjekt(project);
    return split;
}

// With from 200 and to 250, an object from 100 to 300 becomes 100 to 200 and 250 to 350. Moving
// does not relink entries, so the live list can be walked here.
bool InsertTrackSpace(SampleInfo* track, int32_t from, int32_t to)
{
    if (!SplitTrackObjectsAt(track, from))
        return false;
    for (ListNode* e = FirstNode(&track->playList); e; e = NextNode(e))
        if (AsEntry(e)->start >= from)
            MoveObject(AsEntry(e), int64_t(to) - from);
    ++track->redrawCounter;
    return true;
}

// With from 100, to 200 and close, an object from 50 to 250 is cut into three; the middle part
// goes and the last one moves to 100 to 150, directly behind the first. If the second split fails,
// cuts already made at from are not taken back here.
bool DeleteTrackRange(SampleInfo* track, int32_t from, int32_t to, bool close)
{
    if (!SplitTrackObjectsAt(track, from) || !SplitTrackObjectsAt(track, to))
        return false;
    for (PlayListEntry* object : ObjectsOf(track)) {
        if (object->start >= from && object->start < to)
            RemoveObjectFromTrack(track, object);
        else if (close && object->start >= to)
            MoveObject(object, -(int64_t(to) - from));
    }
    ++track->redrawCounter;
    return true;
}

// The kept span ends up at position 0: from 100 to 200, an object from 50 to 250 leaves one part,
// moved to 0 to 100.
bool ExtractTrackRange(SampleInfo* track, int32_t from, int32_t to)
{
    if (!SplitTrackObjectsAt(track, from) || !SplitTrackObjectsAt(track, to))
        return false;
    for (PlayListEntry* object : ObjectsOf(track)) {
        if (object->start < from || object->start >= to)
            RemoveObjectFromTrack(track, object);
        else
            MoveObject(object, -int64_t(from));
    }
    ++track->redrawCounter;
    return true;
}

} // namespace vistrel
