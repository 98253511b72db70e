/*
 * Lifts slides out of a project's tracks and puts them back as units, carried in records that hold
 * the slide, its group sound, its companion and the stored transitions. Commands find the selected
 * object, build a record through AddStoryboardMoveRecord and, for a cut or delete, take the
 * objects out and rejoin the neighbours. Pasting shifts the clipboard's objects to the target
 * time, inserts duplicates and writes transitions back. Ownership moves with the objects:
 * originals belong to their track until TakeOutStoryboardRecords has run and to the record
 * afterwards, so freeing with deleteObjects fits only taken-out objects and copies.
 */
#include "editing/StoryboardMoves.h"

#include "editing/ArrangementQueries.h"
#include "editing/ObjectCopies.h"
#include "editing/ObjectDrag.h"
#include "editing/ObjectFitting.h"
#include "editing/PlaceSources.h"
#include "editing/RangeEditing.h"
#include "editing/Snapping.h"
#include "engine/core/EngineState.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/ShellService.h"

#include <algorithm>
#include <new>
#include <vector>

namespace vistrel {

namespace {

    // The snapping mode of a record's shift: the frame grid and the object
    // edges of the project.
    constexpr int32_t kShiftSnapFlags = 6;

    // The casts here and in AsRecord rely on `node` being the first member of both structs; a
    // member placed before it would make each list walk read wrong addresses.
    StoryboardMoveEntry* AsMoveEntry(ListNode* node) { return reinterpret_cast<StoryboardMoveEntry*>(node); }
    StoryboardMoveRecord* AsRecord(ListNode* node) { return reinterpret_cast<StoryboardMoveRecord*>(node); }

    // Accepts null, so callers can pass a neighbour without first checking that there is one.
    bool IsMovedTransition(const PlayListEntry* e) { return e && (e->flags2 & kEntryAttached); }

    bool IsSlideKind(const PlayListEntry* e)
    {
        const int32_t kind = EntrySourceKind(e);
        return (kind & kSampleVideo) || (kind & kSamplePicture);
    }

    // Counts every node of the play list, transition objects included, which is the counting
    // InsertStoryboardRecords uses for its index. Gives -1 when the object is not on the track.
    int32_t IndexOfEntry(const SampleInfo* track, const PlayListEntry* object)
    {
        int32_t i = 0;
        for (ListNode* n = FirstNode(&track->playList); n; n = NextNode(n), ++i)
            if (AsEntry(n) == object)
                return i;
        return -1;
    }

    // An entry of `object` on `track`; as a copy a duplicate without place.
    StoryboardMoveEntry* NewEntry(PlayListEntry* object, SampleInfo* track, int32_t trackNumber,
        ProjektInfo* project, bool copy)
    {
        auto* entry = new (std::nothrow) StoryboardMoveEntry;
        if (!entry)
            return nullptr;
        entry->trackNumber = trackNumber;
        // A copy keeps track, project and neighbours null, and TakeOutStoryboardRecords passes
        // over entries without a track, so a copy cannot disturb the project it was made from.
        if (copy) {
            entry->object = DuplicatePlayListEntry(object);
            if (!entry->object) {
                delete entry;
                return nullptr;
            }
        } else {
            entry->object = object;
            entry->track = track;
            entry->project = project;
            // One way of closing the gap is stored, not both: with an object in front, its
            // transition is joined to whatever follows later; without one, the next object has to
            // move to the start of the track.
            entry->previous = PrevEntry(object);
            if (entry->previous)
                entry->previousTransition = StoryboardTransitions().ReadStoredTransition(entry->previous);
            else
                entry->next = NextEntry(object);
        }
        // Read from the original even for a copy, because the original is the one that stands in a
        // track with a neighbour to lead into.
        entry->ownTransition = StoryboardTransitions().ReadStoredTransition(object);
        return entry;
    }

    void FreeRecord(StoryboardMoveRecord* record, bool deleteObjects)
    {
        while (ListNode* n = RemHead(&record->entries, &record->entryCount)) {
            StoryboardMoveEntry* entry = AsMoveEntry(n);
            if (deleteObjects && entry->object) {
                // The unlock reads the source from the object, so it has to come before the object
                // is freed.
                UnLockSample(entry->object->sourceTrack);
                FreePlayListEntry(entry->object);
            }
            delete entry;
        }
        delete record;
    }

    // A new unique object id that no object of an open slideshow carries as
    // its link id either: NewUniqueObjectId looks at object ids only, so
    // two pastes in a row would otherwise link their slides under one id.
    int32_t NewSlideLinkId()
    {
        // Indexed directly by id, hence one element more than the highest id; element 0 stays
        // unused and ids outside 1 to kMaxObjectId are ignored.
        std::vector<bool> used(size_t(kMaxObjectId) + 1, false);
        for (ListNode* p = FirstNode(&Engine()->slideshows); p; p = NextNode(p))
            for (ListNode* t = FirstNode(&reinterpret_cast<ProjektInfo*>(p)->tracks); t; t = NextNode(t))
                for (ListNode* n = FirstNode(&AsTrack(t)->playList); n; n = NextNode(n)) {
                    const PlayListEntry* e = AsEntry(n);
                    for (int32_t id : { e->objectId, e->linkId })
                        if (id >= 1 && id <= kMaxObjectId)
                            used[size_t(id)] = true;
                }
        // The suggested id is kept unless some object already carries it; then the lowest free one
        // is taken. With 1, 2, 3 and 5 in use and 3 suggested, the search stops at 4. When every
        // id is taken the loop runs past kMaxObjectId and the result is 0.
        int32_t id = NewUniqueObjectId();
        if (id >= 1 && used[size_t(id)])
            for (id = 1; id <= kMaxObjectId && used[size_t(id)]; ++id) { }
        return id <= kMaxObjectId ? id : 0;
    }

    // Call this after the last change to the tracks, since the undo copy is made from the project
    // as it stands at that moment.
    void FinishEdit(ProjektInfo* project)
    {
        UpdateViewEnds(project, false);
        Shell().RedrawProjekt(project);
        CreateUndoProjekt(project);
        ++project->changeCounter;
    }

    // The first selected object with its track.
    PlayListEntry* SelectedSlide(ProjektInfo* project, SampleInfo** track)
    {
        // Object and track come back together or not at all: an object whose track is not found
        // counts as no selection, so callers need to test only the returned pointer.
        PlayListEntry* selected = project ? GetSelectedObject(project, nullptr) : nullptr;
        *track = selected ? FindTrackOfEntryIn(project, selected) : nullptr;
        return *track ? selected : nullptr;
    }

    // Sets `bits` on the object and on the objects of its group that lie on
    // other tracks (a video's sound): the group's other slides on the
    // object's own track are left as they are, so that the next command
    // acts on this slide alone.
    void SetObjectFlagsGrouped(
        ProjektInfo* project, PlayListEntry* object, const SampleInfo* track, uint32_t bits)
    {
        object->flags |= bits;
        // Group id 0 means no group. Without this return, every ungrouped object on the other
        // tracks would match and receive the bits.
        if (object->groupId == 0)
            return;
        for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t)) {
            if (AsTrack(t) == track)
                continue;
            for (ListNode* n = FirstNode(&AsTrack(t)->playList); n; n = NextNode(n))
                if (AsEntry(n)->groupId == object->groupId)
                    AsEntry(n)->flags |= bits;
        }
    }

} // namespace

StoryboardRecordList StoryboardClipboard()
{
    return { &Engine()->storyboardClipboard, &Engine()->storyboardClipboardCount };
}

void LinkStoryboardCompanions(ProjektInfo* project)
{
    if (!project)
        return;
    // All link kinds are cleared first, on every track, so that a title or sound moved away from
    // its slide does not stay marked as a companion.
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
        for (ListNode* n = FirstNode(&AsTrack(t)->playList); n; n = NextNode(n))
            AsEntry(n)->linkKind = 0;
    SampleInfo* first = TrackAt(project, 0);
    if (!first)
        return;
    for (ListNode* n = FirstNode(&first->playList); n; n = NextNode(n)) {
        PlayListEntry* slide = AsEntry(n);
        if (!IsSlideKind(slide))
            continue;
        slide->linkKind = kLinkKindSlide;
        if (PlayListEntry* companion = FindEntryStartingUnder(slide, first, kCompanionKindMask)) {
            companion->linkKind = kLinkKindCompanion;
            // FindCompanionObject pairs the two through this shared id, so slides need distinct
            // link ids for the pairing to be unambiguous; NewSlideLinkId provides one for each
            // inserted record.
            companion->linkId = slide->linkId;
        }
    }
}

// Relies on the link kinds and ids left by LinkStoryboardCompanions, so run that first after
// objects have moved. The first match in track order is returned.
PlayListEntry* FindCompanionObject(const ProjektInfo* project, const PlayListEntry* object)
{
    if (!project || !object || !IsSlideKind(object))
        return nullptr;
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
        for (ListNode* n = FirstNode(&AsTrack(t)->playList); n; n = NextNode(n)) {
            PlayListEntry* e = AsEntry(n);
            if (e != object && e->linkKind == kLinkKindCompanion && e->linkId == object->linkId)
                return e;
        }
    return nullptr;
}

StoryboardMoveRecord* NewStoryboardMoveRecord(
    PlayListEntry* object, SampleInfo* track, ProjektInfo* project, bool copy)
{
    if (!object)
        return nullptr;
    auto* record = new (std::nothrow) StoryboardMoveRecord;
    if (!record)
        return nullptr;
    NewList(&record->entries, &record->entryCount);
    // Without a track the record holds the object alone under track number 0, since the sound and
    // the companion are looked up relative to the track.
    const int32_t trackNumber = track ? GetTrackNum(project, track) : 0;
    auto add = [&](PlayListEntry* o, SampleInfo* t, int32_t number) {
        StoryboardMoveEntry* entry = NewEntry(o, t, number, project, copy);
        if (entry)
            AddTail(&record->entries, &entry->node, &record->entryCount);
        return entry != nullptr;
    };
    // The slide must be added first: InsertStoryboardRecords takes the first entry as the slide
    // and measures times and track numbers from it.
    bool ok = add(object, track, trackNumber);
    if (ok && track) {
        if (PlayListEntry* sound = FindGroupAudioEntry(object, track))
            ok = add(sound, TrackAt(project, trackNumber + 1), trackNumber + 1);
        if (PlayListEntry* under = ok ? FindEntryStartingUnder(object, track, kCompanionKindMask) : nullptr) {
            SampleInfo* underTrack = FindTrackOfEntryIn(project, under);
            ok = add(under, underTrack, GetTrackNum(project, underTrack));
        }
    }
    if (!ok) {
        // Copies made so far are ours to free; originals stay where they are.
        FreeRecord(record, copy);
        return nullptr;
    }
    return record;
}

bool AddStoryboardMoveRecord(
    StoryboardRecordList records, PlayListEntry* object, SampleInfo* track, ProjektInfo* project, bool copy)
{
    // Linking comes before the record is built, so duplicates are made from objects whose link
    // kinds and ids are up to date.
    LinkStoryboardCompanions(project);
    StoryboardMoveRecord* record = NewStoryboardMoveRecord(object, track, project, copy);
    if (!record)
        return false;
    AddTail(records.list, &record->node, records.count);
    return true;
}

// Works in three passes per record: remove the objects, close the gaps, then drop the references
// into the project. Closing a gap while other objects of the same slide were still in their tracks
// would join neighbours to objects about to leave.
void TakeOutStoryboardRecords(StoryboardRecordList records)
{
    for (ListNode* r = FirstNode(records.list); r; r = NextNode(r)) {
        StoryboardMoveRecord* record = AsRecord(r);
        for (ListNode* n = FirstNode(&record->entries); n; n = NextNode(n)) {
            StoryboardMoveEntry* entry = AsMoveEntry(n);
            if (!entry->object || !entry->track)
                continue;
            // The transition object behind the slide belongs to the join that is being undone, so
            // it is removed rather than kept; the stored ownTransition recreates the join on
            // insertion.
            auto* after = AsEntry(NextNode(&entry->object->node));
            if (IsMovedTransition(after))
                RemoveObjectFromTrack(entry->track, after);
            RemoveNode(&entry->object->node, &entry->track->entryCount);
            // Clears the old links, so the object no longer points at nodes of the track it has
            // left.
            entry->object->node = {};
        }
        for (ListNode* n = FirstNode(&record->entries); n; n = NextNode(n)) {
            StoryboardMoveEntry* entry = AsMoveEntry(n);
            if (!entry->object || !entry->track || entry->trackNumber == 2)
                continue;
            if (entry->previous && entry->previousTransition) {
                entry->previousTransition->ApplyToObject(entry->previous);
            } else if (entry->next) {
                entry->next->flags &= ~kEntryAutoCrossfade;
                // The removed object was the first on its track, so its follower moves to time 0
                // and takes the rest along: a next object starting at 4000 is shifted by -4000.
                StoryboardTransitions().ShiftObjectWithFollowers(entry->project, entry->next, -entry->next->start);
                RebuildTrackTransitions(entry->project, false);
                RemoveEmptyEntries(entry->project);
            }
        }
        for (ListNode* n = FirstNode(&record->entries); n; n = NextNode(n)) {
            StoryboardMoveEntry* entry = AsMoveEntry(n);
            // The record may outlast the neighbours or even the project, as on the clipboard, so
            // nothing in it may still point there. The object and its ownTransition stay, which is
            // what an insertion needs.
            entry->previous = entry->next = nullptr;
            entry->track = nullptr;
            entry->project = nullptr;
            entry->previousTransition.reset();
        }
    }
}

void MoveRecordObjectsTo(StoryboardMoveRecord* record, ProjektInfo* project, int32_t distance)
{
    if (!record || distance == 0)
        return;
    // Runs over all the objects before any of them moves, so the length-limit flags tested below
    // describe the unshifted state.
    for (ListNode* n = FirstNode(&record->entries); n; n = NextNode(n))
        if (PlayListEntry* o = AsMoveEntry(n)->object)
            UpdateLengthLimitFlags(o, project);
    for (ListNode* n = FirstNode(&record->entries); n; n = NextNode(n)) {
        PlayListEntry* o = AsMoveEntry(n)->object;
        if (!o)
            continue;
        const int32_t length = o->end - o->start;
        // The part of the display that reaches beyond the end is carried over unchanged: an end of
        // 1200 with a display end of 1250 keeps its 50 after the move.
        const int32_t drawnPast = o->displayEnd - o->end;
        const int32_t start = SnapToGrid(project, o->start + distance, kRoundNearest, kShiftSnapFlags);
        int32_t end = start + length;
        // An object that ends at its source's end keeps its exact length, because snapping could
        // ask for more material than the source has. On a grid of 100, a start of 300 and a length
        // of 230 give 530 for such an object and 500 for others.
        if (!(o->flags3 & kEntryEndAtSourceEnd))
            end = SnapToGrid(project, end, kRoundNearest, kShiftSnapFlags);
        o->start = start;
        o->end = end;
        o->displayEnd = end + drawnPast;
        o->flags |= kEntryChanged;
        FitObjectToSource(project, o);
    }
    for (ListNode* t = project ? FirstNode(&project->tracks) : nullptr; t; t = NextNode(t))
        for (ListNode* n = FirstNode(&AsTrack(t)->playList); n; n = NextNode(n))
            AsEntry(n)->flags3 &= ~kEntryEndAtSourceEnd;
    // Objects held by a record need not be on any track, so the loop over the project does not
    // reach them and they are cleared here.
    for (ListNode* n = FirstNode(&record->entries); n; n = NextNode(n))
        if (PlayListEntry* o = AsMoveEntry(n)->object)
            o->flags3 &= ~kEntryEndAtSourceEnd;
}

// With `copy` false the objects themselves enter the track while the records still point at them,
// so the list must afterwards be freed without deleting objects.
void InsertStoryboardRecords(
    StoryboardRecordList records, ProjektInfo* project, int32_t trackNumber, int32_t index, bool copy)
{
    SampleInfo* track = TrackAt(project, trackNumber);
    if (!track)
        return;
    for (ListNode* r = FirstNode(records.list); r; r = NextNode(r)) {
        StoryboardMoveRecord* record = AsRecord(r);
        auto* slideEntry = AsMoveEntry(FirstNode(&record->entries));
        if (!slideEntry || !slideEntry->object)
            continue;
        // One group id and one link id serve the whole record, so a pasted slide stays tied to its
        // own sound and companion and not to those of the slide it was copied from.
        const int32_t groupId = NewGroupId();
        const int32_t uniqueId = NewSlideLinkId();

        // Repeated for each record because the track grows with each inserted slide; it also turns
        // a -1 from IndexOfEntry into 0.
        index = std::clamp(index, 0, track->entryCount);
        PlayListEntry* before = index > 0 ? AsEntry(NodeAtIndex(&track->playList, track->entryCount, index - 1)) : nullptr;
        if (IsMovedTransition(before))
            before = PrevEntry(before);
        // Has to be read before the insertion, while the object in front still leads into its old
        // follower.
        std::unique_ptr<StoredTransition> beforeTransition
            = before ? StoryboardTransitions().ReadStoredTransition(before) : nullptr;
        PlayListEntry* at = AsEntry(NodeAtIndex(&track->playList, track->entryCount, index));
        if (IsMovedTransition(at))
            at = NextEntry(at);
        // The slide starts where the object now at this place starts, at the end of the last
        // object when appending, or at 0 on an empty track.
        const int32_t time = at ? at->start : before ? before->end : 0;
        // The record's own objects are shifted, even when duplicates go in. Measuring from the
        // slide's current start makes repeated pastes work: a slide at 5000 pasted at 2000 moves
        // by -3000, and its title at 5000 lands at 2000 too.
        MoveRecordObjectsTo(record, project, time - slideEntry->object->start);

        PlayListEntry* slide = nullptr;
        for (ListNode* n = FirstNode(&record->entries); n; n = NextNode(n)) {
            StoryboardMoveEntry* entry = AsMoveEntry(n);
            // Keeps the distance between tracks: a slide from track 0 with a sound from track 1,
            // pasted on track 2, puts the sound on track 3. Where the project has no such track,
            // that object is left out.
            SampleInfo* target = TrackAt(project, trackNumber + entry->trackNumber - slideEntry->trackNumber);
            if (!entry->object || !target)
                continue;
            PlayListEntry* object = copy ? DuplicatePlayListEntry(entry->object) : entry->object;
            if (!object)
                continue;
            object->flags &= ~kEntrySelected;
            object->flags |= kEntryChanged;
            if (object->groupId != 0)
                object->groupId = groupId;
            object->linkId = uniqueId;
            if (entry == slideEntry) {
                // The slide's place is set by index, while its companions are sorted in, which is
                // why the times had to be shifted beforehand.
                InsertNodeAt(&target->playList, &target->entryCount, &object->node, index);
                slide = object;
            } else {
                InsertObjectSorted(object, target, true);
            }
        }
        if (slide) {
            // The slide's own transition goes first and pushes the followers behind its end; the
            // one in front then joins the slide. With the plain cut, a slide of 50 inserted at 100
            // moves a follower from 100 to 150.
            if (slideEntry->ownTransition)
                slideEntry->ownTransition->ApplyToObject(slide);
            else if (auto cut = StoryboardTransitions().NewCutTransition())
                cut->ApplyToObject(slide);
        }
        if (beforeTransition)
            beforeTransition->ApplyToObject(before);
        ++index;
    }
}

void FreeStoryboardRecords(StoryboardRecordList records, bool deleteObjects)
{
    while (ListNode* r = RemHead(records.list, records.count))
        FreeRecord(AsRecord(r), deleteObjects);
}

void DeleteSelectedObject(ProjektInfo* project)
{
    SampleInfo* track = nullptr;
    PlayListEntry* first = SelectedSlide(project, &track);
    if (!first)
        return;
    // Every selected slide of that track goes (the one clicked, or those
    // added with Ctrl and Shift), each with its sound, companion and
    // transitions; the slide after the last of them, or else the one before
    // the first, is selected next.
    std::vector<PlayListEntry*> doomed;
    for (PlayListEntry* e = first; e; e = NextEntry(e))
        if (e->flags & kEntrySelected)
            doomed.push_back(e);
    // The next selection is chosen while the doomed slides are still linked in the track;
    // afterwards their neighbours could no longer be reached from them.
    PlayListEntry* other = NextEntry(doomed.back());
    while (other && (other->flags & kEntrySelected))
        other = NextEntry(other);
    if (!other)
        for (other = PrevEntry(first); other && (other->flags & kEntrySelected);)
            other = PrevEntry(other);
    // Each slide gets its own list and is removed completely before the next record is built.
    // Records made together would name each other's slides as neighbours, and joining would then
    // work on objects already taken out.
    for (PlayListEntry* slide : doomed) {
        ListHeader list;
        int32_t count = 0;
        NewList(&list, &count);
        const StoryboardRecordList records { &list, &count };
        if (AddStoryboardMoveRecord(records, slide, track, project, false))
            TakeOutStoryboardRecords(records);
        // By now the record owns the objects, so they are freed with it. If the record could not
        // be built, the list is empty and the slide stays in its track.
        FreeStoryboardRecords(records, true);
    }
    if (other)
        SetObjectFlagsGrouped(project, other, track, kEntrySelected | kEntryChanged);
    FinishEdit(project);
}

void CutStoryboardObject(ProjektInfo* project)
{
    SampleInfo* track = nullptr;
    PlayListEntry* selected = SelectedSlide(project, &track);
    if (!selected)
        return;
    // The clipboard owns its objects after a cut as well as after a copy, so the earlier contents
    // are deleted along with the records.
    FreeStoryboardRecords(StoryboardClipboard(), true);
    if (AddStoryboardMoveRecord(StoryboardClipboard(), selected, track, project, false))
        TakeOutStoryboardRecords(StoryboardClipboard());
    FinishEdit(project);
}

void CopyStoryboardObject(ProjektInfo* project)
{
    SampleInfo* track = nullptr;
    PlayListEntry* selected = SelectedSlide(project, &track);
    if (!selected)
        return;
    FreeStoryboardRecords(StoryboardClipboard(), true);
    // No FinishEdit follows, because no object enters or leaves a track and there is nothing to
    // undo.
    AddStoryboardMoveRecord(StoryboardClipboard(), selected, track, project, true);
}

void PasteStoryboardObjects(ProjektInfo* project)
{
    if (!project || !CanPasteStoryboard())
        return;
    SampleInfo* track = nullptr;
    PlayListEntry* selected = SelectedSlide(project, &track);
    int32_t trackNumber = 0;
    int32_t index = 0;
    if (selected) {
        trackNumber = GetTrackNum(project, track);
        // Taking the selected slide's own index puts the copies in front of it; the track's entry
        // count, used without a selection, appends them.
        index = IndexOfEntry(track, selected);
    } else {
        track = TrackAt(project, 0);
        if (!track)
            return;
        index = track->entryCount;
    }
    LinkStoryboardCompanions(project);
    InsertStoryboardRecords(StoryboardClipboard(), project, trackNumber, index, true);
    FinishEdit(project);
}

bool CanPasteStoryboard() { return Engine() && Engine()->storyboardClipboardCount > 0; }

// Compares source positions exactly: an object reading 0 to 1000 is continued by one that starts
// at 1000, not by one that starts at 1001.
PlayListEntry* FindContinuation(const PlayListEntry* object)
{
    PlayListEntry* next = object ? NextEntry(object) : nullptr;
    if (!next || next->sourceProjekt != object->sourceProjekt || next->sourceTrack != object->sourceTrack
        || next->sourceStart != object->sourceEnd)
        return nullptr;
    return next;
}

void JoinWithNextObject(ProjektInfo* project)
{
    SampleInfo* track = nullptr;
    PlayListEntry* selected = SelectedSlide(project, &track);
    PlayListEntry* next = FindContinuation(selected);
    if (!next)
        return;
    // Everything on the end side is taken from the next object and the start side is kept. Source
    // 0 to 1000 at 5000 to 6000, joined with source 1000 to 1800 at 6000 to 6800, becomes source 0
    // to 1800 at 5000 to 6800. The values are copied before that object is removed.
    selected->sourceEnd = next->sourceEnd;
    selected->end = next->end;
    selected->displayEnd = next->displayEnd;
    selected->fadeOut = next->fadeOut;
    selected->flags |= kEntryChanged;
    RemoveObjectFromTrack(track, next);
    FinishEdit(project);
}

bool CanJoinWithNext(const ProjektInfo* project)
{
    // FindContinuation accepts null, so a project without a selection gives false.
    return project && FindContinuation(GetSelectedObject(project, nullptr)) != nullptr;
}

} // namespace vistrel
