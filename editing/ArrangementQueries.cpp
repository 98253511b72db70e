/*
 * Answers questions about an arrangement by walking its tracks, the objects on them and the
 * project's markers, without changing any of them. One group finds the extent of the arrangement,
 * the selected object or a free range; another gives distances from a position to object edges or
 * markers. NearestObjectEdge and NextObjectStartAfter combine the results of a helper that looks
 * at one track. Distances are worked out in 64 bits where a sum or difference might not fit. A
 * missing project gives 0, null or false.
 */
#include "editing/ArrangementQueries.h"

#include "engine/core/Lists.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vistrel {

namespace {

    // An entry counts as audio when its source kind has at least one of these bits.
    constexpr int32_t kAudioKinds = kSampleInMemory | kSampleInFile | kSampleWaveHeader;


    // The last real node of a list, or null when it is empty.
    const ListNode* LastNode(const ListHeader* list) { return FirstNode(list) ? list->tailPred : nullptr; }

    // Goes track by track, in list order. The project must not be null, and visit must not unlink
    // the entry it is given, because the next node is read from it afterwards.
    template <typename Visit> void ForEachObject(const ProjektInfo* project, Visit visit)
    {
        for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t)) {
            for (ListNode* e = FirstNode(&AsTrack(t)->playList); e; e = NextNode(e))
                visit(*AsEntry(e));
        }
    }

    // Magnitudes in 64 bits: a distance between two 32-bit positions need
    // not fit in 32 bits, and |INT32_MIN| never does.
    int64_t Magnitude(int64_t distance) { return distance < 0 ? -distance : distance; }

    // The direction decides which marker wins when several share a name. The comparison is exact,
    // including upper and lower case.
    const PlayListEntry* FindMarkerNamed(const ProjektInfo* project, const char* name, bool fromEnd)
    {
        if (!project)
            return nullptr;
        const ListNode* m = fromEnd ? LastNode(&project->markers) : FirstNode(&project->markers);
        for (; m; m = fromEnd ? PrevNode(m) : NextNode(m)) {
            if (std::strcmp(AsEntry(m)->name, name) == 0)
                return AsEntry(m);
        }
        return nullptr;
    }

} // namespace

int32_t GetArrangementEnd(const ProjektInfo* project)
{
    if (!project)
        return 0;
    // Starting from 0 means an arrangement without objects ends at 0, and a negative end is never
    // returned.
    int32_t end = 0;
    ForEachObject(project, [&](const PlayListEntry& entry) { end = std::max(end, entry.end); });
    return end;
}

int32_t GetArrangementStart(const ProjektInfo* project)
{
    if (!project)
        return 0;
    // Starting from the project length means an arrangement without objects gives that length, and
    // so does one whose objects all start later.
    int32_t start = project->length;
    ForEachObject(project, [&](const PlayListEntry& entry) { start = std::min(start, entry.start); });
    return start;
}

// Returns the first selected object in track order and stores the entry count of its track. With
// nothing selected the count is that of the last track: for tracks of 3 and 5 entries it is 5.
// Without a project or tracks it is 0.
PlayListEntry* GetSelectedObject(const ProjektInfo* project, int32_t* trackObjectCount)
{
    int32_t count = 0;
    if (project) {
        for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t)) {
            count = AsTrack(t)->entryCount;
            for (ListNode* e = FirstNode(&AsTrack(t)->playList); e; e = NextNode(e)) {
                if (AsEntry(e)->flags & kEntrySelected) {
                    if (trackObjectCount)
                        *trackObjectCount = count;
                    return const_cast<PlayListEntry*>(AsEntry(e));
                }
            }
        }
    }
    if (trackObjectCount)
        *trackObjectCount = count;
    return nullptr;
}

PlayListEntry* FindMediaObjectBeforeSelected(const ProjektInfo* project)
{
    if (!project)
        return nullptr;
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t)) {
        // Reset for each track, so the result always lies on the same track as the selected
        // object.
        const PlayListEntry* previousAudio = nullptr;
        for (ListNode* e = FirstNode(&AsTrack(t)->playList); e; e = NextNode(e)) {
            const PlayListEntry* entry = AsEntry(e);
            // Skipped before the selection is tested, so a selected object of another kind does
            // not end the search. For audio A, a non-audio object and selected audio B, the result
            // is A.
            if (!(EntrySourceKind(entry) & kAudioKinds))
                continue;
            // Ends the whole search, with null when the selected object is the first audio object
            // on its track.
            if (entry->flags & kEntrySelected)
                return const_cast<PlayListEntry*>(previousAudio);
            previousAudio = entry;
        }
    }
    return nullptr;
}

bool IsTrackRangeFree(const ProjektInfo* project, int32_t n, int32_t pos, int32_t len)
{
    // An index outside the tracks counts as not free.
    if (!project || n < 0 || n >= project->trackCount)
        return false;
    const SampleInfo* track = AsTrack(NodeAtIndex(&project->tracks, project->trackCount, n));
    // Added in 64 bits, so a range near the upper limit does not wrap round to a negative end.
    int64_t const rangeEnd = int64_t(pos) + len;
    for (ListNode* e = FirstNode(&track->playList); e; e = NextNode(e)) {
        // Objects that only touch the range do not block it. For position 100 and length 50, an
        // object from 50 to 100 and one starting at 150 both leave it free.
        if (AsEntry(e)->start < rangeEnd && AsEntry(e)->end > pos)
            return false;
    }
    return true;
}

// Returns a signed distance, negative for an edge before pos. The value in best is the one to
// beat, and position 0 counts as an edge too. For pos 100, best 1000 and an object from 90 to 130
// without a snap offset, the result is -10.
int32_t NearestEdgeOnTrack(
    const ProjektInfo* /*project*/, const SampleInfo* track, int32_t pos, int32_t best, uint32_t mask)
{
    int64_t nearest = best;
    if (track) {
        auto consider = [&](int64_t edge) {
            // On a tie the earlier candidate stays, because only a strictly smaller distance
            // replaces it.
            if (Magnitude(edge - pos) < Magnitude(nearest))
                nearest = edge - pos;
        };
        for (ListNode* e = FirstNode(&track->playList); e; e = NextNode(e)) {
            const PlayListEntry* entry = AsEntry(e);
            // A mask of 0 keeps every entry. Any other mask leaves out entries with one of its
            // flags and also those whose state byte marks them as selected.
            if (mask && ((entry->flags & mask) || (entry->stateByte & kEntryStateSelected)))
                continue;
            consider(entry->start);
            // The end counts only while the displayed end is the same position.
            if (entry->displayEnd == entry->end)
                consider(entry->end);
            consider(int64_t(entry->start) + entry->snapOffset);
        }
    }
    // A candidate is never farther than `best`, which fits in 32 bits.
    if (Magnitude(pos) < Magnitude(nearest))
        return -pos;
    return int32_t(nearest);
}

int32_t NearestObjectEdge(const ProjektInfo* project, int32_t pos, uint32_t mask)
{
    if (!project)
        return 0;
    // Each track gets the best distance so far, so the last result is the nearest over all of
    // them. If nothing is nearer, the project length itself comes back.
    int32_t best = project->length;
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
        best = NearestEdgeOnTrack(project, AsTrack(t), pos, best, mask);
    // The track helper already compares position 0, so this is needed only when there is no track
    // to call it for.
    if (!FirstNode(&project->tracks) && Magnitude(pos) < Magnitude(best))
        return -pos;
    return best;
}

// Returns how far back from pos the found edge lies, or 0 if there is none; an edge exactly at pos
// does not count. The walk stops at the first entry from the back that has an edge before pos, so
// the result depends on the list order.
int32_t PrevEdgeOnTrack(const SampleInfo* track, int32_t pos)
{
    if (!track)
        return 0;
    for (const ListNode* e = LastNode(&track->playList); e; e = PrevNode(e)) {
        const PlayListEntry* entry = AsEntry(e);
        // For an object from 40 to 120 with snap offset 20 and pos 100, the end is not before pos
        // but the snap point 60 is, so the result is 40.
        int64_t const snapPoint = int64_t(entry->start) + entry->snapOffset;
        if (entry->end < pos)
            return int32_t(int64_t(pos) - entry->end);
        if (snapPoint < pos)
            return int32_t(pos - snapPoint);
        if (entry->start < pos)
            return int32_t(int64_t(pos) - entry->start);
    }
    return 0;
}

// Gives the smallest distance back from pos that PrevEdgeOnTrack finds on any track. With a length
// of 1000 and track results 0, 40 and 25 it is 25, since 0 means the track has no such edge.
int32_t NextObjectStartAfter(const ProjektInfo* project, int32_t pos)
{
    if (!project)
        return 0;
    int32_t smallest = project->length;
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t)) {
        int32_t const distance = PrevEdgeOnTrack(AsTrack(t), pos);
        if (distance != 0 && distance < smallest)
            smallest = distance;
    }
    // The length still being there means no track had an edge closer than that, which is reported
    // as 0.
    return smallest < project->length ? smallest : 0;
}

int32_t DistanceToPrevCursor(const ProjektInfo* project, int32_t pos)
{
    if (!project)
        return 0;
    // Takes the first marker from the back that lies before pos, which is the nearest one only
    // while the list is ordered by position. A marker exactly at pos is passed over.
    for (const ListNode* m = LastNode(&project->markers); m; m = PrevNode(m)) {
        if (AsEntry(m)->start < pos)
            return pos - AsEntry(m)->start;
    }
    return 0;
}

int32_t DistanceToNextCursor(const ProjektInfo* project, int32_t pos)
{
    if (!project)
        return 0;
    // The mirror of the search above: it runs from the front, relies on the same order, and
    // returns 0 when no marker follows.
    for (const ListNode* m = FirstNode(&project->markers); m; m = NextNode(m)) {
        if (AsEntry(m)->start > pos)
            return AsEntry(m)->start - pos;
    }
    return 0;
}

int32_t GetStartCursorPos(const ProjektInfo* project)
{
    // Searches from the end, so the last of several markers named S counts. A result of 0 can mean
    // a marker at 0 or none at all.
    const PlayListEntry* marker = FindMarkerNamed(project, "S", true);
    return marker ? marker->start : 0;
}

int32_t GetEndCursorPos(const ProjektInfo* project)
{
    // Searches from the front, so here the first of several markers named E counts.
    const PlayListEntry* marker = FindMarkerNamed(project, "E", false);
    return marker ? marker->start : 0;
}

} // namespace vistrel
