#include "editing/RangeClipboard.h"

#include "editing/ObjectCopies.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/core/Pools.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"

#include <algorithm>

namespace vistrel {

PlayListEntry* CopyObjectClipped(SampleInfo* /*track*/, SampleInfo* targetTrack, const PlayListEntry* object,
    PlayListEntry* after, int32_t first, int32_t last, int32_t mode)
{
    if (!targetTrack || !object)
        return nullptr;
    PlayListEntry* copy = CreatePlayListEntry(__FILE__, __LINE__, false);
    if (!copy)
        return nullptr;
    CopyPlayListEntry(copy, object, mode);
    if (after)
        InsertNode(&targetTrack->playList, &copy->node, &after->node, &targetTrack->entryCount);
    else
        AddTail(&targetTrack->playList, &copy->node, &targetTrack->entryCount);

    // Worked in 64 bits: a span and an object far apart must not wrap. The
    // results lie in [0, last - first] and fit again.
    const int64_t span = int64_t(last) - first;
    int64_t start = int64_t(object->start) - first;
    int64_t end = int64_t(object->end) - first;
    int64_t sourceStart = object->sourceStart;
    int64_t sourceEnd = object->sourceEnd;
    if (start < 0) {
        sourceStart -= start;
        start = 0;
    }
    if (end > span) {
        sourceEnd -= end - span;
        end = span;
    }
    copy->start = int32_t(start);
    copy->end = int32_t(end);
    copy->sourceStart = int32_t(sourceStart);
    copy->sourceEnd = int32_t(sourceEnd);
    const int32_t length = copy->end - copy->start;
    copy->fadeIn = std::min(copy->fadeIn, length);
    copy->fadeOut = std::min(copy->fadeOut, length - copy->fadeIn);
    LockSample(copy->sourceTrack);
    return copy;
}

bool CopyTrackObjectsInRange(
    SampleInfo* track, SampleInfo* targetTrack, int32_t first, int32_t last, int32_t mode)
{
    if (!track || !targetTrack)
        return false;
    // The raw list walk: attached transitions are objects of the track too,
    // and an undo copy must keep them.
    PlayListEntry* after = nullptr;
    for (ListNode* node = FirstNode(&track->playList); node; node = NextNode(node)) {
        const auto* object = reinterpret_cast<const PlayListEntry*>(node);
        if (object->start > last || object->end < first)
            continue;
        PlayListEntry* copy = CopyObjectClipped(track, targetTrack, object, after, first, last, mode);
        if (!copy)
            return false;
        after = copy;
    }
    return true;
}

} // namespace vistrel
