/*
 * Creates beat markers and judges, copies, saves and restores their positions. The two tests share
 * one gap measurement: one adds a density check per window, the other accepts wider gaps. The
 * copying, saving and restoring work on the global stretch core, whose destination supplies the
 * markers and whose source sets the length limit. The gap measurement and the copy stop at the
 * first marker at or beyond that length, so they count on a list sorted by position.
 * SaveMarkerPositions has to succeed before RestoreBeatMarkers is called.
 */
#include "tempo/BeatMarkers.h"

#include "editing/Markers.h"
#include "editing/RangeMarkerHelpers.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "tempo/GlobalStretchCore.h"

#include <algorithm>
#include <cstring>

namespace vistrel {

namespace {

    constexpr int32_t kMaxBeatGap = 50000;
    constexpr int32_t kMaxStretchGap = 100000;
    constexpr int32_t kWindow = 100000;
    constexpr int32_t kMaxInWindow = 15;
    /// Entries of the source beat list's storage.
    constexpr int32_t kBeatListStorage = kBeatListCapacity + kStretchBeatSlack;

    /// The largest gap between markers above 0 that lie before `length`,
    /// and whether one was found.
    bool LargestBeatGap(const ProjektInfo* project, int32_t length, int32_t& largest)
    {
        largest = 0;
        bool counted = false;
        int32_t previous = 0;
        for (const ListNode* node = FirstNode(&project->markers); node; node = NextNode(node)) {
            int32_t const p = AsEntry(node)->start;
            if (p >= length)
                break;
            // Markers at 0 or below only set the point from which the next gap is measured.
            // Markers at 0, 20000 and 45000 with length 60000 give 25000; the 15000 samples after
            // the last marker are not measured.
            if (p > 0) {
                counted = true;
                largest = std::max(largest, p - previous);
            }
            previous = p;
        }
        return counted;
    }

} // namespace

PlayListEntry* AddNamedMarker(int32_t position, const char* name, ProjektInfo* project)
{
    return project ? NewCursorEntry(project, position, name, nullptr) : nullptr;
}

PlayListEntry* AddBeatMarker(int32_t position)
{
    return AddNamedMarker(position, "Beat", TheGlobalStretchCore().destination);
}

int32_t BeatMarkersPlausible(const ProjektInfo* source, const ProjektInfo* destination, int32_t strict)
{
    if (!source || !destination || destination->markerCount <= 0 || !FirstNode(&destination->markers))
        return 0;
    int32_t const length = source->length;
    if (length > kMaxPlausibleSource)
        return 0;
    int32_t largest = 0;
    if (!LargestBeatGap(destination, length, largest) || largest > kMaxBeatGap)
        return 0;
    int32_t const fewest = strict == 1 ? 2 : 1;
    // Only windows that end before the source does are tested: length 250000 gives the windows at
    // 0 and 100000, and the last 50000 samples go unchecked. A source of 100000 samples or less
    // has no window, so the gap test alone decides. A marker exactly on a window edge counts in
    // neither neighbour.
    for (int64_t k = 0; k < int64_t(length) - kWindow; k += kWindow) {
        int32_t inside = 0;
        for (const ListNode* node = FirstNode(&destination->markers); node; node = NextNode(node)) {
            int64_t const p = AsEntry(node)->start;
            if (p > k && p < k + kWindow)
                ++inside;
        }
        if (inside > kMaxInWindow || inside <= fewest)
            return 0;
    }
    return 1;
}

int32_t BeatMarkersUsableForStretch()
{
    GlobalStretchCore const& g = TheGlobalStretchCore();
    if (g.core.stretchMode == kStretchGrains)
        return 1;
    if (!g.source || !g.destination)
        return 0;
    int32_t largest = 0;
    if (!LargestBeatGap(g.destination, g.source->length, largest))
        return 0;
    return largest <= kMaxStretchGap ? 1 : 0;
}

int32_t CollectMarkerPositions()
{
    GlobalStretchCore& g = TheGlobalStretchCore();
    int32_t* list = g.core.tracker.externalList;
    if (!g.destination || !g.source || g.destination->markerCount <= 0 || !list)
        return 0;
    int32_t const n = g.destination->markerCount;
    int32_t const length = g.source->length;
    // The list has room for kBeatListStorage entries, however many markers
    // the project holds.
    std::fill(list, list + std::min(n, kBeatListStorage), 0);
    int32_t index = 0;
    const ListNode* node = FirstNode(&g.destination->markers);
    for (int32_t visited = 0; visited < n; ++visited) {
        // The list ended before markerCount entries were seen; the positions copied so far stay in
        // the list.
        if (!node)
            return 0;
        int32_t const p = AsEntry(node)->start;
        if (p >= length) {
            list[index] = length;
            break;
        }
        if (p >= 0) {
            list[index] = p;
            // Tested after the write, so index 15000 can still be filled; that entry lies in the
            // slack behind the capacity.
            if (index++ >= kBeatListCapacity)
                break;
        }
        node = NextNode(node);
    }
    if (n + 3 <= kBeatListCapacity)
        list[n + 3] = length;
    return 1;
}

int32_t SaveMarkerPositions()
{
    GlobalStretchCore& g = TheGlobalStretchCore();
    if (!g.destination || g.destination->markerCount <= 0 || g.destination->markerCount > kMaxSavedMarkers)
        return 0;
    // Cleared only after the tests, so a failed save leaves the positions of an earlier one in
    // place.
    g.savedMarkers.clear();
    for (const ListNode* node = FirstNode(&g.destination->markers); node; node = NextNode(node))
        g.savedMarkers.push_back(AsEntry(node)->start);
    return 1;
}

void RestoreBeatMarkers()
{
    GlobalStretchCore& g = TheGlobalStretchCore();
    if (!g.destination || g.destination->markerCount <= 0)
        return;
    DeleteCursorsInRange(g.destination, 0, g.source ? g.source->length : g.destination->length, nullptr, true);
    // Only positions were saved, so each marker comes back named "Beat", whatever its name was
    // before.
    for (int32_t position : g.savedMarkers)
        AddBeatMarker(position);
}

} // namespace vistrel
