/*
 * Builds and deletes snapshots of a project, each a ProjektInfo record linked into the live
 * project's undoList with the newest at the head. Taking one first discards undone states, then
 * makes room at the depth limit, links the new record and fills it track by track. Each deletion
 * ends in FreeCopy, which expects a record that is already off the list. The list, undoCount and
 * redoCount belong to the live project and have to change together.
 */
#include "engine/Undo.h"

#include "engine/Memory.h"
#include "engine/Messages.h"
#include "engine/PlayListEntry.h"
#include "engine/Pools.h"
#include "engine/ProgramSettings.h"
#include "engine/ProjektInfo.h"
#include "engine/SampleInfo.h"
#include "engine/Tracks.h"
#include "engine/services/EditingService.h"

#include <cstring>
#include <string>

namespace vistrel {

namespace {

    // Bit of UndoOptions that turns undo on; while it is clear no copy is taken.
    constexpr int32_t kUndoSwitch = 0x1;
    constexpr int64_t kUndoTrackLength = 10;

    // Both casts hold only while node is the first member of its record, so that the two addresses
    // are equal.
    ProjektInfo* AsProjekt(ListNode* node) { return reinterpret_cast<ProjektInfo*>(node); }
    SampleInfo* AsTrack(ListNode* node) { return reinterpret_cast<SampleInfo*>(node); }

    // Empties a list of play-list entries, giving back the lock each one has on its source track.
    void FreeEntries(ListHeader* list, int32_t* count)
    {
        while (ListNode* node = RemHead(list, count)) {
            auto* entry = reinterpret_cast<PlayListEntry*>(node);
            // The lock is released first because sourceTrack can't be read once the entry is
            // freed.
            if (entry->sourceTrack)
                UnLockSample(entry->sourceTrack);
            FreePlayListEntry(entry);
        }
        *count = 0;
    }

    // Frees what a copy owns and the record; the copy is already unlinked.
    void FreeCopy(ProjektInfo* copy)
    {
        // Tracks go while the record still exists, since DeleteOneSample is handed the copy as
        // their project.
        while (ListNode* node = RemHead(&copy->tracks, &copy->trackCount))
            DeleteOneSample(copy, AsTrack(node));
        FreeEntries(&copy->ranges, &copy->rangeCount);
        FreeEntries(&copy->markers, &copy->markerCount);
        MyGlobalFreeMem(copy, int32_t(sizeof(ProjektInfo)), kMemProjektInfo);
    }

    void DropOldestCopy(ProjektInfo* project)
    {
        // In an empty list tailPred points back at the header itself, which must not be treated as
        // a copy.
        auto* oldest = project->undoList.tailPred;
        if (oldest == reinterpret_cast<ListNode*>(&project->undoList))
            return;
        ProjektInfo* victim = AsProjekt(oldest);
        // A held copy is passed over for its next newer neighbour, if it has one.
        if ((victim->undoFlags & kUndoCopyHeld) && PrevNode(oldest))
            victim = AsProjekt(PrevNode(oldest));
        DeleteUndoProjekt(victim, project);
    }

} // namespace

ProjektInfo* CreateUndoProjekt(ProjektInfo* project)
{
    if (!project || !(Settings().UndoOptions & kUndoSwitch))
        return nullptr;
    DropRedoSteps(project);
    // Undone states are already gone here and don't count. With a depth of 10 and 10 copies, one
    // is dropped and the new one brings the count back to 10. The second test skips an empty list
    // when the depth is 0.
    if (project->undoCount >= Settings().UndoDepth && project->undoCount > 0)
        DropOldestCopy(project);

    auto* copy
        = static_cast<ProjektInfo*>(MyGlobalAllocMemPtr(int32_t(sizeof(ProjektInfo)), kMemProjektInfo));
    if (!copy)
        return nullptr;
    // The lists must be valid before anything can fail, because FreeCopy walks them.
    NewList(&copy->tracks, &copy->trackCount);
    NewList(&copy->ranges, &copy->rangeCount);
    NewList(&copy->markers, &copy->markerCount);
    NewList(&copy->undoList, &copy->undoCount);
    copy->rate = project->rate;
    copy->kind = project->kind;
    copy->tempo = project->tempo;
    copy->viewCount = project->viewCount;
    copy->showGrid = project->showGrid;
    copy->markedRange = project->markedRange;
    for (int v = 0; v < kProjektViewCount; ++v) {
        copy->firstVisibleTrack[v] = project->firstVisibleTrack[v];
        copy->trackSpan[v] = project->trackSpan[v];
    }
    copy->undoFlags = project->undoFlags;
    copy->timeFormat = 1;
    copy->beatsPerBar = 4;
    copy->gridDivision = 4;
    copy->tickBase = 96;
    // Linked before the tracks are made, so that the failure path below can use DeleteUndoProjekt,
    // which unlinks the copy and lowers undoCount.
    AddHead(&project->undoList, &copy->node, &project->undoCount);

    for (ListNode* node = FirstNode(&project->tracks); node; node = NextNode(node)) {
        SampleInfo* track = CreateSample(copy, kUndoTrackLength, 16, kSampleInMemory, std::string(), false);
        if (!track) {
            DeleteUndoProjekt(copy, project);
            return nullptr;
        }
        AddTail(&copy->tracks, &track->node, &copy->trackCount);
    }

    copy->length = project->length;
    // Limits the number of view records copied to 1 to 3: a viewCount of 0 gives 1, and 5 gives 3.
    const int views = project->viewCount < 1 ? 1 : (project->viewCount > 3 ? 3 : project->viewCount);
    ListNode* liveNode = FirstNode(&project->tracks);
    // Pairs tracks by position, which works because AddTail kept the live order.
    for (ListNode* node = FirstNode(&copy->tracks); node && liveNode;
         node = NextNode(node), liveNode = NextNode(liveNode)) {
        SampleInfo* track = AsTrack(node);
        const SampleInfo* live = AsTrack(liveNode);
        // FIXME: the objects of the live track are copied here (copy mode 8)
        // once the range clipboard's object copies exist.
        std::memcpy(track->views, live->views, sizeof(track->views[0]) * size_t(views));
        std::memcpy(track->mixSettings, live->mixSettings, sizeof(track->mixSettings));
    }
    // FIXME: the stored ranges and markers inside [0, length] are copied here
    // once the marker and range copies are reachable from the engine.

    project->redoCount = 0;
    Editing().CloseUnusedProjekts();
    return copy;
}

void DeleteUndoProjekt(ProjektInfo* copy, ProjektInfo* owner)
{
    if (!copy) {
        InternalError("No ProjektInfo in DeleteUndoProjekt", __FILE__, __LINE__);
        return;
    }
    // Without an owner the copy is still unlinked, but no count is adjusted.
    RemoveNode(&copy->node, owner ? &owner->undoCount : nullptr);
    FreeCopy(copy);
}

void DropRedoSteps(ProjektInfo* project)
{
    // Undone states are the newest copies: with redoCount 2 and five copies, the two at the head
    // go and three stay. The head is fetched anew each pass because the previous one was freed.
    while (project->redoCount > 0) {
        ListNode* head = FirstNode(&project->undoList);
        // Ends the loop if redoCount exceeds the copies present.
        if (!head)
            break;
        DeleteUndoProjekt(AsProjekt(head), project);
        --project->redoCount;
    }
    project->redoCount = 0;
}

void DeleteAllUndoCopies(ProjektInfo* project)
{
    // RemHead has already unlinked the node, so FreeCopy is called directly; DeleteUndoProjekt
    // would unlink it again.
    while (ListNode* node = RemHead(&project->undoList, &project->undoCount))
        FreeCopy(AsProjekt(node));
    project->undoCount = 0;
    project->redoCount = 0;
}

} // namespace vistrel
