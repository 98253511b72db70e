/*
 * Applies the clipping menu commands to the object that has the focus and supplies their check
 * marks. A command finds the focus object, lets the video service change its clipping and then
 * commits the change. The lookup, the picture test and the commit are shared with the picture
 * effect commands, which rely on the same focus object.
 */
#include "editing/PictureClippingCommands.h"

#include "editing/Markers.h"
#include "editing/RangeEditing.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/ShellService.h"
#include "engine/services/VideoService.h"

namespace vistrel {

// Tracks and their objects are searched in list order, and the first object with the flag wins. A
// null project gives null.
PlayListEntry* FindFocusObject(const ProjektInfo* project)
{
    if (!project)
        return nullptr;
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
        for (ListNode* o = FirstNode(&AsTrack(t)->playList); o; o = NextNode(o))
            if (AsEntry(o)->flags3 & kEntryFocus)
                return AsEntry(o);
    return nullptr;
}

// Either flag is enough, whatever other bits the source track carries. Null objects give false, so
// callers can pass the result of FindFocusObject unchecked.
bool IsPictureObject(const PlayListEntry* object)
{
    return object && object->sourceTrack && (object->sourceTrack->sampleFlags & (kSampleVideo | kSamplePicture));
}

void CommitObjectChange(PlayListEntry* object, ProjektInfo* project)
{
    if (!object || !project)
        return;
    object->flags |= kEntryChanged;
    // Track numbers are inclusive and count from 0, hence the minus one for the last track.
    Shell().RedrawTrackRange(project, 0, project->trackCount - 1);
    Video().RenderVideoFrame(project, project->markedRange.start);
    CreateUndoProjekt(project);
    ++project->changeCounter;
}

void PictureClippingCommand(ProjektInfo* project, uint32_t id)
{
    if (id < kFirstPictureClippingCommand || id > kLastPictureClippingCommand)
        return;
    PlayListEntry* object = FindFocusObject(project);
    if (!IsPictureObject(object))
        return;
    // The service takes an index from 0 to 4 instead of the menu id: 33865 becomes 0 and 33869
    // becomes 4. The range check above keeps the index within these bounds.
    Video().ApplyPictureClipping(object, project, int32_t(id - kFirstPictureClippingCommand));
    CommitObjectChange(object, project);
    if (IsStoryboardLayout(project))
        MoveCursorEntry(project, "S", object->start, -1, false, false);
}

bool IsPictureClippingChecked(const ProjektInfo* project, uint32_t id)
{
    if (id < kFirstPictureClippingCommand || id > kLastPictureClippingCommand)
        return false;
    const PlayListEntry* object = FindFocusObject(project);
    // The service must be asked with the same index that the command uses, or the check mark would
    // belong to another menu entry.
    return object && Video().IsPictureClippingActive(object, int32_t(id - kFirstPictureClippingCommand));
}

} // namespace vistrel
