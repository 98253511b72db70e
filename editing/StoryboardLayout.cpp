/*
 * Answers layout questions for the arranger's tools and turns mouse positions into storyboard
 * slots and slots into insertion marks. StoryboardLayout() hands out the registered service or the
 * built-in default, whose methods report no view. SlotIndexAtX and InsertionMarkRect walk the
 * track's object list and ask that service for each rectangle they need, so they hold no geometry
 * of their own. A slot index runs from 0 to the object count, the count meaning after the last
 * object.
 */
#include "editing/StoryboardLayout.h"

#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"

#include <algorithm>

namespace vistrel {

namespace {

    StoryboardLayoutService s_default;
    StoryboardLayoutService* s_service = nullptr;

    bool IsTransitionObject(const PlayListEntry* e) { return e && (e->flags2 & kEntryAttached); }

    // The cast relies on the list node standing at the very start of SampleInfo. Without a track
    // and a project the result is null, which the callers test.
    const SampleInfo* TrackOrFirst(const ProjektInfo* project, const SampleInfo* track)
    {
        if (track || !project)
            return track;
        return reinterpret_cast<const SampleInfo*>(FirstNode(&project->tracks));
    }

    // Walks the list, so the cost grows with the index; an index outside the list gives null.
    PlayListEntry* EntryAtIndex(const SampleInfo* track, int32_t index)
    {
        int32_t i = 0;
        for (ListNode* n = FirstNode(&track->playList); n; n = NextNode(n), ++i)
            if (i == index)
                return AsEntry(n);
        return nullptr;
    }

} // namespace

bool StoryboardLayoutService::IsStoryboardDisplay(const ProjektInfo*) { return false; }
bool StoryboardLayoutService::IsStoryboardTrack(const SampleInfo*, const ProjektInfo*) { return false; }
bool StoryboardLayoutService::ObjectRect(const ProjektInfo*, const SampleInfo*, const PlayListEntry*, win::RECT&)
{
    return false;
}
bool StoryboardLayoutService::TrackViewRect(const ProjektInfo*, const SampleInfo*, win::RECT&) { return false; }
bool StoryboardLayoutService::HitTestObject(
    const ProjektInfo*, const SampleInfo*, const PlayListEntry*, int32_t, int32_t, ObjectHotSpotRects&)
{
    return false;
}
int32_t StoryboardLayoutService::ObjectPixelWidth(const ProjektInfo*, const SampleInfo*, const PlayListEntry*)
{
    return 0;
}
int32_t StoryboardLayoutService::SampleAtX(const ProjektInfo*, const SampleInfo*, int32_t) { return 0; }
// Returns the level the object already has, so a caller that stores the result changes nothing; 0
// without an object.
int32_t StoryboardLayoutService::SetObjectLevelFromHeight(
    const ProjektInfo*, const SampleInfo*, PlayListEntry* object, int32_t)
{
    return object ? object->volume : 0;
}
int32_t StoryboardLayoutService::ValueAtHeight(const ProjektInfo*, const SampleInfo*, int32_t) { return 0; }
bool StoryboardLayoutService::ViewXToSample(const ProjektInfo*, const SampleInfo*, int, int32_t, int32_t&)
{
    return false;
}
StoryboardDragMetrics StoryboardLayoutService::DragMetrics() { return {}; }
void StoryboardLayoutService::ShowDragFeedback(
    ProjektInfo*, const PlayListEntry*, const win::RECT&, const InsertionMark&, bool)
{
}
void StoryboardLayoutService::HideDragFeedback(ProjektInfo*) { }
void StoryboardLayoutService::ShowDropMark(ProjektInfo*, int32_t, const win::RECT&) { }
void StoryboardLayoutService::BuildDragImage(ProjektInfo*, const PlayListEntry*) { }
void StoryboardLayoutService::DimObjectThumbnail(ProjektInfo*, PlayListEntry*) { }

StoryboardLayoutService& StoryboardLayout() { return s_service ? *s_service : s_default; }
void RegisterStoryboardLayoutService(StoryboardLayoutService* service) { s_service = service; }

// A null object matches no entry and so also gives the count, the slot after the last; a null
// track gives 0.
int32_t StoryboardEntryIndex(const SampleInfo* track, const PlayListEntry* object)
{
    if (!track)
        return 0;
    int32_t i = 0;
    for (ListNode* n = FirstNode(&track->playList); n; n = NextNode(n), ++i)
        if (AsEntry(n) == object)
            return i;
    return track->entryCount;
}

// With two visible objects of width 100 at 0 and 100, x = 30 is left of the first centre and gives
// 0, x = 70 gives 1, and x = 160 passes the first (centre 50 + 100) and lands right of the second
// centre, giving 2. The object parameter isn't used.
int32_t SlotIndexAtX(const ProjektInfo* project, const SampleInfo* track, const PlayListEntry*, int32_t x)
{
    track = TrackOrFirst(project, track);
    if (!track)
        return 0;
    int32_t result = track->entryCount;
    bool firstVisible = true;
    int32_t index = 0;
    for (ListNode* n = FirstNode(&track->playList); n; n = NextNode(n), ++index) {
        win::RECT r;
        // An object out of view is passed over, but the loop still counts it, so the result is a
        // position in the full list.
        if (!StoryboardLayout().ObjectRect(project, track, AsEntry(n), r))
            continue;
        const int32_t left = r.left;
        const int32_t width = r.right - r.left;
        const int32_t centre = left + width / 2;
        if (x >= centre + width) {
            firstVisible = false;
            continue;
        }
        if (x >= centre)
            return index + 1;
        if (firstVisible && x > left)
            return 0;
        break;
    }
    return result;
}

int32_t SlotIndexAtRect(
    const ProjektInfo* project, const SampleInfo* track, const PlayListEntry* object, const win::RECT& rect)
{
    return SlotIndexAtX(project, track, object, rect.left + (rect.right - rect.left) / 2);
}

bool InsertionMarkRect(
    win::RECT& out, const ProjektInfo* project, const SampleInfo* track, const PlayListEntry*, int32_t index)
{
    track = TrackOrFirst(project, track);
    if (!track)
        return false;
    const int32_t count = track->entryCount;
    if (count <= 0) {
        win::RECT row;
        if (!StoryboardLayout().TrackViewRect(project, track, row))
            return false;
        out = { row.left, row.top, row.left, row.bottom };
        return true;
    }
    // After clamping, the slot past the end borrows the last object: with 3 objects, index 7
    // becomes 3, object 2 is looked up, and its right edge carries the mark.
    index = std::clamp(index, 0, count);
    PlayListEntry* object = EntryAtIndex(track, std::min(index, count - 1));
    // A transition object gives way to its neighbour, the one before it at the end of the list and
    // otherwise the one after it, so the mark follows that object's rectangle. Without a neighbour
    // the transition object itself is used.
    if (IsTransitionObject(object)) {
        ListNode* other = index == count ? PrevNode(&object->node) : NextNode(&object->node);
        if (other)
            object = AsEntry(other);
    }
    win::RECT r;
    if (!object || !StoryboardLayout().ObjectRect(project, track, object, r))
        return false;
    const int32_t x = index == count ? r.right : r.left;
    out = { x, r.top, x, r.bottom };
    return true;
}

} // namespace vistrel
