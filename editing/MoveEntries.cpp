/*
 * Moves one object by a single step of the drag engine and then puts selection, object flags and
 * mouse mode back. InsertEntryAt does the work; the other moves clear the drag state first and
 * pass their arguments on to it. Drag state, mouse mode and s_captureSpeeds are shared by the
 * whole program, so each move has to leave them ready for the next.
 */
#include "editing/MoveEntries.h"

#include "editing/ObjectDrag.h"
#include "engine/core/SmallHelpers.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/ShellService.h"

namespace vistrel {

namespace {

    // Set by MoveEntryAlongTrack: the next move captures the drag speeds.
    bool s_captureSpeeds = false;

    // The mouse mode in which a move begins a drag of its own.
    constexpr int32_t kMouseModeSingleObjects = 0x402;
    constexpr int kCommandObjectsMode = 483;

    void SelectGroup(ProjektInfo* slideshow, const PlayListEntry* object)
    {
        // Group 0 means no group; without this check every ungrouped object would be selected and
        // moved along.
        if (object->groupId == 0)
            return;
        for (ListNode* t = FirstNode(&slideshow->tracks); t; t = NextNode(t))
            for (ListNode* n = FirstNode(&reinterpret_cast<SampleInfo*>(t)->playList); n; n = NextNode(n))
                if (AsEntry(n)->groupId == object->groupId)
                    AsEntry(n)->flags |= kEntrySelected;
    }

    // Counts tracks in list order from 0. An object found in no track also gives 0, the same as
    // the first track.
    int32_t TrackNumberOf(const ProjektInfo* slideshow, const PlayListEntry* object)
    {
        int32_t number = 0;
        for (ListNode* t = FirstNode(&slideshow->tracks); t; t = NextNode(t), ++number)
            for (ListNode* n = FirstNode(&reinterpret_cast<SampleInfo*>(t)->playList); n; n = NextNode(n))
                if (AsEntry(n) == object)
                    return number;
        return 0;
    }

} // namespace

void ClearDragState()
{
    ObjectDragState& state = DragState();
    // Saved across the reset so that clearing a drag does not switch the user's mouse mode.
    const int32_t mouseMode = MouseMode();
    state = ObjectDragState {};
    MouseMode() = mouseMode;
    s_captureSpeeds = false;
}

void InsertEntryAt(ProjektInfo* slideshow, int32_t distance, int32_t trackDelta, PlayListEntry* object,
    int32_t passThrough, int32_t flags)
{
    if (!slideshow || !object)
        return;
    if (s_captureSpeeds)
        CaptureDragSpeeds(slideshow, object);
    // Saved before the selection is stashed and changed, so the flags written back at the end are
    // the ones the caller saw.
    const uint32_t objectFlags = object->flags;
    const int32_t mouseMode = MouseMode();
    StashSelection(slideshow);
    object->flags |= kEntrySelected;
    if (flags & kMoveObjectMode)
        MouseMode() = int32_t(MouseModeFromCommand(kCommandObjectsMode));
    // Has to follow StashSelection, so that the group belongs to this move's selection and not to
    // the stored one.
    if (!(flags & kMoveWithoutGroup))
        SelectGroup(slideshow, object);
    // Read after the mode switch above, since that switch may itself decide whether the move
    // begins its own drag.
    const bool ownDrag = MouseMode() == kMouseModeSingleObjects;
    if (ownDrag)
        BeginObjectDrag(slideshow, object, object->start, TrackNumberOf(slideshow, object),
            (flags & kMoveMouseFlag) ? 1 : 0);
    // Keeps the object's values from before the step, because the drag changes the object itself.
    // The last argument is the flag reversed: locks are passed over unless kMoveHonourLocks is
    // set.
    const PlayListEntry reference = *object;
    ApplyObjectDrag(slideshow, slideshow, distance, trackDelta, &reference, object, !(flags & kMoveHonourLocks));
    (void)passThrough;
    if (ownDrag)
        EndObjectDrag(slideshow, (flags & kMoveUpdateLength) != 0);
    // The object's flags are written after the selection is restored, so they have the last word
    // on whether it is selected.
    RestoreSelection(slideshow);
    object->flags = objectFlags;
    MouseMode() = mouseMode;
    if (flags & kMoveUpdateLength) {
        UpdateProjektLength(slideshow, false);
        // FIXME: a move on shows the whole project once the shell registers
        // its zoom; until then it is redrawn like any other move.
        Shell().RedrawProjekt(slideshow);
    }
}

void MoveEntryBy(ProjektInfo* slideshow, int32_t distance, int32_t trackDelta, PlayListEntry* object,
    int32_t passThrough, int32_t flags)
{
    ClearDragState();
    InsertEntryAt(slideshow, distance, trackDelta, object, passThrough, flags);
}

void MoveEntry(ProjektInfo* slideshow, int32_t distance, int32_t trackDelta, PlayListEntry* object, int32_t flags)
{
    MoveEntryBy(slideshow, distance, trackDelta, object, 0, flags);
}

void MoveEntryAlongTrack(
    ProjektInfo* slideshow, int32_t distance, PlayListEntry* object, int32_t passThrough, int32_t flags)
{
    ClearDragState();
    // Has to come after ClearDragState, which clears this flag. It is cleared again below, or the
    // next plain InsertEntryAt would capture speeds too.
    s_captureSpeeds = true;
    InsertEntryAt(slideshow, distance, 0, object, passThrough, flags);
    s_captureSpeeds = false;
}

} // namespace vistrel
