/*
 * Edits the objects on a slideshow's tracks. Apart from DeselectObjectsInRange, a project command
 * checks the project kind, runs one operation code over the unprotected tracks through
 * TrackObjectOperation, then redraws, counts the change where due and takes an undo copy.
 * Duplicating and splitting mark new objects with kEntryNewCopy, and RegroupCopies reads that mark
 * to give them group ids of their own before clearing it, so it has to run after the last copy is
 * made. The search for free group ids covers every open slideshow, not just the edited one.
 */
#include "editing/TrackObjects.h"

#include "editing/MidiObjectProcessing.h"
#include "editing/ObjectCopies.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/core/Pools.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/projects/Undo.h"
#include "engine/services/EffectsService.h"
#include "engine/services/ShellService.h"
#include "platform/Text.h"
#include "platform/ui/Requesters.h"

#include <algorithm>
#include <cstring>

namespace vistrel {

namespace {

    constexpr uint32_t kEntryRedrawBoth = kEntryChanged | kEntryRedraw;


    // False for a null project as well, so the commands need no null check of their own.
    bool IsSlideshow(const ProjektInfo* project) { return project && project->kind == kProjektSlideshow; }

    // The next node is read after `visit` returns, so a visitor may change the fields of an object
    // but must not unlink it.
    template <typename Visit> void ForEachObject(const ProjektInfo* project, Visit visit)
    {
        for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t)) {
            for (ListNode* e = FirstNode(&AsTrack(t)->playList); e; e = NextNode(e))
                visit(*AsEntry(e));
        }
    }

    // Runs `code` on every unprotected track of the project.
    void OnUnprotectedTracks(ProjektInfo* project, int32_t from, int32_t to, TrackOperation code)
    {
        for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t)) {
            if (!(AsTrack(t)->state & kTrackProtected))
                TrackObjectOperation(AsTrack(t), from, to, code);
        }
    }

    // The counter rises before the undo copy is made, so the copy is taken from a project that
    // already counts the change.
    void CountChangeAndKeepUndo(ProjektInfo* project, bool countChange)
    {
        if (countChange)
            ++project->changeCounter;
        CreateUndoProjekt(project);
    }

    void SetName(PlayListEntry& entry, const char* text)
    {
        // Clearing the whole field keeps the name terminated, because at most size - 1 bytes are
        // copied, and leaves an empty name for a null text.
        std::memset(entry.name, 0, sizeof entry.name);
        if (text)
            std::memcpy(entry.name, text, Utf8CutLength(text, sizeof entry.name - 1));
    }

    void MarkTrackObjects(SampleInfo* track, uint32_t bits)
    {
        for (ListNode* e = FirstNode(&track->playList); e; e = NextNode(e))
            AsEntry(e)->flags |= bits;
    }

    // In front of the first object whose start is greater, so after every
    // object with the same start.
    void InsertInStartOrder(SampleInfo* track, PlayListEntry* entry)
    {
        for (ListNode* e = FirstNode(&track->playList); e; e = NextNode(e)) {
            if (AsEntry(e)->start > entry->start) {
                // InsertNode links behind the node it is given, hence the predecessor of the first
                // later object. With starts 0, 100, 100, 200 a new object at 100 goes in front of
                // 200. This relies on the list already being in start order.
                InsertNode(&track->playList, &entry->node, PrevNode(e), &track->entryCount);
                return;
            }
        }
        AddTail(&track->playList, &entry->node, &track->entryCount);
    }

    // Rewrites both id fields of every marked object in one walk, so an id that is the group of
    // one copy and the previous group of another stays equal in both. Unmarked objects keep the
    // old id, which is what parts the copies from their originals.
    void ReplaceGroupIdOfCopies(ProjektInfo* project, int32_t oldId, int32_t newId)
    {
        ForEachObject(project, [&](PlayListEntry& entry) {
            if (!(entry.flags & kEntryNewCopy))
                return;
            if (entry.groupId == oldId)
                entry.groupId = newId;
            if (entry.previousGroupId == oldId)
                entry.previousGroupId = uint16_t(newId);
        });
    }

} // namespace

// Previous group ids count as used too, since Ungroup can turn them back into group ids.
bool SlideshowsUseGroupId(int32_t id)
{
    if (!Engine())
        return false;
    for (ListNode* p = FirstNode(&Engine()->slideshows); p; p = NextNode(p)) {
        bool used = false;
        ForEachObject(reinterpret_cast<ProjektInfo*>(p), [&](const PlayListEntry& entry) {
            used = used || entry.groupId == id || entry.previousGroupId == id;
        });
        if (used)
            return true;
    }
    return false;
}

// The counter is a reference so that a run of calls never hands out the same id twice, even before
// the first one is written to an object. With ids 1 and 2 in use and the counter at 1 it gives 3
// and leaves the counter at 4. Once past kMaxObjectId, further calls give 0 at once.
int32_t NextFreeGroupId(int32_t& counter)
{
    for (; counter <= kMaxObjectId; ++counter) {
        if (!SlideshowsUseGroupId(counter))
            return counter++;
    }
    return 0;
}

bool TrackObjectOperation(SampleInfo* track, int32_t from, int32_t to, TrackOperation code, const char* text)
{
    if (!track)
        return false;
    bool result = false;
    ListNode* next = nullptr;
    for (ListNode* e = FirstNode(&track->playList); e; e = next) {
        // A duplicate is linked directly behind its original, so this pass skips it. The right
        // part of a split can land further on and be visited, but it starts at `from`, and the
        // strict comparison in SplitAt leaves it alone.
        next = NextNode(e);
        PlayListEntry& entry = *AsEntry(e);
        // Read before the switch changes any flag, so DeselectOverlapping can still report a
        // selection it has just cleared.
        bool const selected = entry.flags & kEntrySelected;
        // Touching is not overlapping: for 100 to 200 an object ending at 100 or starting at 200
        // is left out. An empty range at 100 still hits an object from 50 to 150.
        bool const overlapping = entry.start < to && entry.end > from;
        switch (code) {
        case TrackOperation::RemoveSelected:
        case TrackOperation::RemoveUnselected:
            // One comparison serves both codes: for RemoveUnselected the right side is false, so
            // the unselected objects match.
            if (selected == (code == TrackOperation::RemoveSelected)) {
                RemoveObjectFromTrack(track, &entry);
                track->contentsChangedCounter = 1;
            }
            break;
        case TrackOperation::SelectOverlapping:
            if (overlapping)
                entry.flags |= kEntrySelected;
            break;
        case TrackOperation::DeselectOverlapping:
            if (overlapping) {
                result = result || selected;
                // The changed flag is set on every overlapping object, even one that was not
                // selected.
                entry.flags = (entry.flags & ~kEntrySelected) | kEntryChanged;
            }
            break;
        case TrackOperation::ToggleSelection:
            entry.flags ^= kEntrySelected;
            break;
        case TrackOperation::Lock:
            if (selected)
                entry.flags |= kEntryLocked;
            break;
        case TrackOperation::Unlock:
            if (selected)
                entry.flags &= ~kEntryLocked;
            break;
        case TrackOperation::SplitAt:
            if (selected && entry.start < from && from < entry.end)
                SplitObjectAt(track, &entry, from);
            break;
        case TrackOperation::SetSnapOffset:
            // Subtracted in 64 bits so that the difference itself cannot overflow. The offset is
            // negative when `from` lies before the object: 500 with a start of 800 gives -300.
            if (selected)
                entry.snapOffset = int32_t(int64_t(from) - entry.start);
            break;
        case TrackOperation::DuplicateSelected:
            if (selected)
                DuplicateObjectInPlace(track, &entry);
            break;
        case TrackOperation::Group:
            if (selected) {
                // Only one earlier id is remembered. An object of group 3 put into group 7 returns
                // to 3 on the first Ungroup and to 0, no group, on the second.
                entry.previousGroupId = uint16_t(entry.groupId & 0xFFFF);
                entry.groupId = from;
            }
            break;
        case TrackOperation::Ungroup:
            if (selected) {
                entry.groupId = entry.previousGroupId;
                entry.previousGroupId = 0;
                entry.flags &= ~kEntrySelected;
            }
            break;
        case TrackOperation::SelectGroup:
            if (entry.groupId == from)
                entry.flags = (entry.flags | kEntrySelected) & ~kEntryPlaceholder;
            break;
        case TrackOperation::SetColour:
        case TrackOperation::SetSecondColour:
            if (selected) {
                (code == TrackOperation::SetColour ? entry.firstColour : entry.secondColour) = uint32_t(from);
                // One selected object is enough to flag all objects of its track, the unselected
                // ones included.
                MarkTrackObjects(track, kEntryRedrawBoth);
            }
            break;
        case TrackOperation::SetName:
            if (selected)
                SetName(entry, text);
            break;
        case TrackOperation::DuplicateDragMarked:
            if (entry.flags & kEntryDragMark)
                DuplicateObjectInPlace(track, &entry);
            break;
        case TrackOperation::Nothing16:
        case TrackOperation::Nothing17:
        case TrackOperation::Nothing19:
            break;
        }
    }
    return result;
}

int DuplicateObjectInPlace(SampleInfo* track, PlayListEntry* object)
{
    if (!track || !object)
        return 0;
    PlayListEntry* copy = CreatePlayListEntry(__FILE__, __LINE__, false);
    // Nothing has been changed up to here, so a failed allocation leaves the track and the object
    // as they were.
    if (!copy)
        return 0;
    // The copy is taken before the object's flags change, so the copy is the
    // one that stays selected and drag-marked.
    CopyPlayListEntry(copy, object, kCopyModeDuplicate);
    Effects().ReloadPlugInGraph(copy->plugInGraph);
    object->flags = (object->flags & ~(kEntrySelected | kEntryDragMark)) | kEntryDuplicated;
    copy->flags = (copy->flags & ~kEntryLocked) | kEntryNewCopy | kEntryDuplicated;
    // A copy of a MIDI object plays a MIDI project of its own.
    GiveMidiCopyItsOwnSource(copy);
    InsertNode(&track->playList, &copy->node, &object->node, &track->entryCount);
    // Comes after GiveMidiCopyItsOwnSource, so the user count rises on the source track that the
    // copy holds by then.
    LockSample(copy->sourceTrack);
    return 1;
}

// Makes a full copy and trims both halves: the original is shortened first, and the source range
// of the right part is then derived from it. The old end and fade-out are saved beforehand because
// the right part needs them after the original has lost them.
PlayListEntry* SplitObjectAt(SampleInfo* track, PlayListEntry* object, int32_t position)
{
    if (!track || !object)
        return nullptr;
    PlayListEntry* right = CreatePlayListEntry(__FILE__, __LINE__, false);
    if (!right)
        return nullptr;
    CopyPlayListEntry(right, object, kCopyModeDuplicate);
    // Read while the object still has its old limits and used for both parts, so they are
    // converted with the same factor.
    double const speed = GetEntrySpeed(object);
    int32_t const oldStart = object->start;
    int32_t const oldEnd = object->end;
    int32_t const oldFadeOut = object->fadeOut;

    object->end = position;
    // An object from 1000 to 5000 with source start 200, split at 3000, gets source end 2200, and
    // the right part runs from 2200 to 4200 in the source. At speed 2 the unstretched border is
    // 4400 and the unstretched end 8400.
    object->sourceEnd = object->sourceStart + (position - oldStart);
    object->fadeOut = 0;
    // A fade cannot be longer than its part: a fade-in of 2500 on a left part of 2000 becomes
    // 2000. The fade-out of the right part is limited in the same way.
    object->fadeIn = std::min(object->fadeIn, position - oldStart);
    object->unstretchedSourceEnd = int32_t(speed * object->sourceEnd);
    object->flags |= kEntryChanged;

    right->sourceStart = object->sourceEnd;
    right->sourceEnd = right->sourceStart + (oldEnd - position);
    right->start = position;
    right->end = oldEnd;
    right->unstretchedSourceStart = int32_t(speed * right->sourceStart);
    right->unstretchedSourceEnd = int32_t(speed * right->sourceEnd);
    // Copied after kEntryChanged is set and before the selection is cleared below, so the right
    // part is flagged changed and inherits the selection.
    right->flags = object->flags | kEntryNewCopy;
    right->fadeIn = 0;
    right->fadeOut = std::min(oldFadeOut, oldEnd - position);
    right->objectId = NewUniqueObjectId();
    Effects().ReloadPlugInGraph(right->plugInGraph);
    // The right part of a MIDI object plays a MIDI project of its own.
    GiveMidiCopyItsOwnSource(right);
    LockSample(right->sourceTrack);

    object->flags &= ~(kEntrySelected | kEntryNewCopy);
    InsertInStartOrder(track, right);
    // Group id 0 means no group; without this test every later ungrouped object would be marked.
    // If B of a group A, B, C on this track is split, A and the left part keep the old id, while
    // the right part and C are marked to move to a new one.
    if (object->groupId != 0) {
        for (ListNode* e = NextNode(&right->node); e; e = NextNode(e)) {
            if (AsEntry(e)->groupId == object->groupId)
                AsEntry(e)->flags |= kEntryNewCopy;
        }
    }
    return right;
}

// The marks stay on during the whole walk, so each marked object renumbers its group as a whole.
// If copies A and B share group 4, visiting A may turn both into 1 and visiting B then turns both
// into 2; they still end in one group.
void RegroupCopies(ProjektInfo* project)
{
    if (!project)
        return;
    // Starts at 1 because 0 stands for no group, and is shared by the whole walk so that ids only
    // move upwards.
    int32_t counter = 1;
    ForEachObject(project, [&](PlayListEntry& entry) {
        if (!(entry.flags & kEntryNewCopy))
            return;
        // An id of 0 (the ids are used up) would dissolve the group, so the
        // old id is kept then.
        if (entry.groupId != 0) {
            if (int32_t const id = NextFreeGroupId(counter))
                ReplaceGroupIdOfCopies(project, entry.groupId, id);
        }
        if (entry.previousGroupId != 0) {
            if (int32_t const id = NextFreeGroupId(counter))
                ReplaceGroupIdOfCopies(project, entry.previousGroupId, id);
        }
    });
    // Needs a walk of its own: a mark cleared during the first one would hide that object from
    // later renumbering and tear its group apart.
    ForEachObject(project, [](PlayListEntry& entry) { entry.flags &= ~kEntryNewCopy; });
}

void ClearTrackChangeCounters(ProjektInfo* project)
{
    if (!project)
        return;
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t)) {
        AsTrack(t)->redrawCounter = 0;
        AsTrack(t)->contentsChangedCounter = 0;
    }
}

void DeleteSelectedObjects(ProjektInfo* project, bool selected)
{
    if (!IsSlideshow(project))
        return;
    // Has to come before the removal, which sets the contents counter to 1 on each track that
    // loses an object. Afterwards a nonzero counter means a track changed by this command.
    ClearTrackChangeCounters(project);
    OnUnprotectedTracks(
        project, 0, 0, selected ? TrackOperation::RemoveSelected : TrackOperation::RemoveUnselected);
    // Level 2: the marked range is not touched by a removal.
    if (project->displayType != 0)
        Shell().RedrawTrackViews(project, 0, 2);
    else
        Shell().RedrawProjekt(project);
    CountChangeAndKeepUndo(project, true);
}

void LockSelectedObjects(ProjektInfo* project)
{
    if (!IsSlideshow(project))
        return;
    OnUnprotectedTracks(project, 0, 0, TrackOperation::Lock);
    Shell().RedrawSelectionChanges(project);
    CountChangeAndKeepUndo(project, true);
}

void UnlockSelectedObjects(ProjektInfo* project)
{
    if (!IsSlideshow(project))
        return;
    OnUnprotectedTracks(project, 0, 0, TrackOperation::Unlock);
    Shell().RedrawSelectionChanges(project);
    CountChangeAndKeepUndo(project, false);
}

void DuplicateObjectsInPlace(ProjektInfo* project, TrackOperation code)
{
    if (!IsSlideshow(project)
        || (code != TrackOperation::DuplicateSelected && code != TrackOperation::DuplicateDragMarked))
        return;
    OnUnprotectedTracks(project, 0, 0, code);
    // Runs once after all tracks are done, because a group can reach over several tracks and its
    // copies have to get one common id.
    RegroupCopies(project);
    Shell().RedrawSelectionChanges(project);
    CountChangeAndKeepUndo(project, true);
}

void ToggleSelection(ProjektInfo* project)
{
    if (!IsSlideshow(project))
        return;
    OnUnprotectedTracks(project, 0, 0, TrackOperation::ToggleSelection);
    Shell().RedrawSelectionChanges(project);
    CountChangeAndKeepUndo(project, false);
}

void SetSelectedObjectsColor(ProjektInfo* project, uint32_t colour)
{
    if (!IsSlideshow(project))
        return;
    // The colour travels in the `from` argument and is cast back to unsigned by the operation, so
    // its bits survive unchanged.
    OnUnprotectedTracks(project, int32_t(colour), 0, TrackOperation::SetColour);
    Shell().RedrawProjekt(project);
    CountChangeAndKeepUndo(project, true);
}

int32_t ChooseObjectColor(ProjektInfo* project)
{
    if (!IsSlideshow(project))
        return 0;
    win::COLORREF colour = 0;
    if (!ui::ShowColorDialog(colour))
        return 0;
    SetSelectedObjectsColor(project, colour);
    return 1;
}

void SetSnapOffsetAtRangeStart(ProjektInfo* project)
{
    // An empty range serves as a single position here; a range with a length is refused.
    if (!IsSlideshow(project) || project->markedRange.start != project->markedRange.end)
        return;
    OnUnprotectedTracks(project, project->markedRange.start, 0, TrackOperation::SetSnapOffset);
    Shell().RedrawProjekt(project);
    CountChangeAndKeepUndo(project, true);
}

bool DeselectObjectsInRange(ProjektInfo* project, int32_t from, int32_t to)
{
    if (!IsSlideshow(project))
        return false;
    bool result = false;
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
        result = TrackObjectOperation(AsTrack(t), from, to, TrackOperation::DeselectOverlapping);
    return result;
}

} // namespace vistrel
