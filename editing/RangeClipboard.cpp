/*
 * Builds, moves and pastes the playlist objects of one track at a time; the caller pairs up the
 * tracks of two projects. Copies go through CopyObjectClipped, which cuts an object to a span, or
 * CopyObjectShifted, which keeps its full length; both link the new record into the target track
 * and lock its source track. Moves relink the existing record instead. Clipboard tracks hold times
 * counted from 0, so filling one subtracts the start of the span and pasting adds the target
 * position.
 */
#include "editing/RangeClipboard.h"

#include "editing/ObjectCopies.h"
#include "editing/ObjectSplitting.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/core/Pools.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/core/EngineState.h"
#include "engine/services/EffectsService.h"

#include <algorithm>
#include <mutex>
#include <vector>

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
    // InsertNode with a null neighbour links at the head, which CopyObjectShifted relies on, so
    // the tail case needs its own call here.
    if (after)
        InsertNode(&targetTrack->playList, &copy->node, &after->node, &targetTrack->entryCount);
    else
        AddTail(&targetTrack->playList, &copy->node, &targetTrack->entryCount);

    // Worked in 64 bits: a span and an object far apart must not wrap. The
    // results lie in [0, last - first] and fit again.
    const int64_t span = int64_t(last) - first;
    // For the span 100 to 300, an object from 50 to 400 with source 0 to 350 gives start -50 and
    // end 300. The source start becomes 50, the source end 350 - 100 = 250, and the copy runs from
    // 0 to 200.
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
    // The fade-in is limited first and so takes precedence: in a copy of length 200, fades of 150
    // and 100 become 150 and 50.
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
        // The first copy finds `after` null and goes to the tail; later ones follow their
        // predecessor, which keeps the list order.
        PlayListEntry* copy = CopyObjectClipped(track, targetTrack, object, after, first, last, mode);
        if (!copy)
            return false;
        after = copy;
    }
    return true;
}

namespace {

    constexpr int32_t kCopyModeSelected = 4;

    // A snapshot of the list, so that callers may unlink or insert objects while they loop.
    // Stepping on from an object just moved would lead into the clipboard track's list.
    std::vector<PlayListEntry*> ObjectsOf(const SampleInfo* track)
    {
        std::vector<PlayListEntry*> objects;
        for (ListNode* node = FirstNode(&track->playList); node; node = NextNode(node))
            objects.push_back(reinterpret_cast<PlayListEntry*>(node));
        return objects;
    }

    // Unlinks `object` from `track` and appends it to `clipboardTrack`,
    // moved left by `first`. The refill must not read the object meanwhile.
    void MoveToClipboardTrack(SampleInfo* track, SampleInfo* clipboardTrack, PlayListEntry* object, int32_t first)
    {
        std::lock_guard lock(EngineLock());
        RemoveNode(&object->node, &track->entryCount);
        AddTail(&clipboardTrack->playList, &object->node, &clipboardTrack->entryCount);
        // The record itself changes tracks, so no further source lock is taken; its source
        // positions and fades stay as they are.
        object->start -= first;
        object->end -= first;
        ++track->redrawCounter;
    }

    // The last object of `track` that starts before `position`, or null.
    PlayListEntry* LastStartingBefore(const SampleInfo* track, int64_t position)
    {
        // Walks the whole list rather than stopping at the first later start, so the result does
        // not depend on sorting. An object starting exactly at `position` does not count.
        ListNode* node = FirstNode(&track->playList);
        PlayListEntry* found = nullptr;
        for (; node; node = NextNode(node))
            if (reinterpret_cast<PlayListEntry*>(node)->start < position)
                found = reinterpret_cast<PlayListEntry*>(node);
        return found;
    }

} // namespace

PlayListEntry* CopyObjectShifted(
    SampleInfo* /*track*/, SampleInfo* targetTrack, const PlayListEntry* object, PlayListEntry* after, int32_t offset)
{
    if (!targetTrack || !object)
        return nullptr;
    PlayListEntry* copy = CreatePlayListEntry(__FILE__, __LINE__, false);
    if (!copy)
        return nullptr;
    CopyPlayListEntry(copy, object, kCopyModeDuplicate);
    Effects().ReloadPlugInGraph(copy->plugInGraph);
    InsertNode(&targetTrack->playList, &copy->node, after ? &after->node : nullptr, &targetTrack->entryCount);
    copy->start += offset;
    copy->end += offset;
    LockSample(copy->sourceTrack);
    ++targetTrack->redrawCounter;
    return copy;
}

bool CopySelectedTrackObjects(SampleInfo* track, SampleInfo* clipboardTrack, int32_t first, int32_t last)
{
    if (!track || !clipboardTrack)
        return false;
    for (const PlayListEntry* object : ObjectsOf(track))
        if ((object->flags & kEntrySelected)
            && !CopyObjectClipped(track, clipboardTrack, object, nullptr, first, last, kCopyModeSelected))
            return false;
    return true;
}

void MoveSelectedTrackObjects(SampleInfo* track, SampleInfo* clipboardTrack, int32_t first)
{
    if (!track || !clipboardTrack)
        return;
    for (PlayListEntry* object : ObjectsOf(track))
        if (object->flags & kEntrySelected)
            MoveToClipboardTrack(track, clipboardTrack, object, first);
}

bool MoveTrackRange(SampleInfo* track, SampleInfo* clipboardTrack, int32_t from, int32_t to)
{
    // Both splits come before the snapshot, so the new pieces are in it. With 100 and 300, an
    // object from 50 to 400 falls into 50-100, 100-300 and 300-400, and only the middle piece
    // moves, to 0-200. If the second split fails, the first one stays.
    if (!track || !clipboardTrack || !SplitTrackObjectsAt(track, from) || !SplitTrackObjectsAt(track, to))
        return false;
    for (PlayListEntry* object : ObjectsOf(track))
        if (object->start >= from && object->start < to)
            MoveToClipboardTrack(track, clipboardTrack, object, from);
    return true;
}

int32_t SelectedObjectSpan(const SampleInfo* track, int32_t& first, int32_t& last)
{
    // `first` and `last` are only widened, so a caller can gather the span over several tracks; it
    // must start them with a high `first` and a low `last`.
    int32_t count = 0;
    if (!track)
        return 0;
    for (const PlayListEntry* object : ObjectsOf(track))
        if (object->flags & kEntrySelected) {
            first = std::min(first, object->start);
            last = std::max(last, object->end);
            ++count;
        }
    return count;
}

bool PasteTrackObjects(SampleInfo* clipboardTrack, SampleInfo* track, int32_t at, int32_t end)
{
    if (!clipboardTrack || !track)
        return false;
    // Looked up once: each copy then becomes the anchor of the next, so the clipboard objects stay
    // together as one run. Null puts the first copy at the head.
    PlayListEntry* after = LastStartingBefore(track, end);
    for (const PlayListEntry* object : ObjectsOf(clipboardTrack)) {
        after = CopyObjectShifted(clipboardTrack, track, object, after, at);
        if (!after)
            return false;
    }
    return true;
}

bool PasteTrackObjectsSorted(SampleInfo* clipboardTrack, SampleInfo* track, int32_t offset)
{
    if (!clipboardTrack || !track)
        return false;
    for (const PlayListEntry* object : ObjectsOf(clipboardTrack)) {
        // Looked up anew for each object, since the pasted ones may fall between objects already
        // there. The sum is taken in 64 bits so that it cannot wrap.
        PlayListEntry* after = LastStartingBefore(track, int64_t(offset) + object->start);
        if (!CopyObjectShifted(clipboardTrack, track, object, after, offset))
            return false;
    }
    return true;
}

} // namespace vistrel
