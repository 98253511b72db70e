/*
 * Keeps a project's stored ranges sorted by start and moves the ends of its marked range. New
 * entries, whether copied, shifted or stored from the marked range, go through NewRangeEntry,
 * which links them with InsertRangeSorted and counts them. The left and right moves compute on a
 * copy of the marked range and write it back through SetRange. One drag flag, shared by all
 * projects, suspends those moves while it is set.
 */
#include "editing/Ranges.h"

#include "editing/RangeMarkerHelpers.h"

#include "engine/core/Lists.h"
#include "engine/core/Messages.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/core/Pools.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Undo.h"
#include "engine/services/AudioService.h"
#include "engine/services/ShellService.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vistrel {

namespace {

    bool s_rangeDragRunning = false;



    // The comparison is exact, so a range named "all" is treated as an ordinary one. Both copying
    // functions leave out the "All" entry.
    bool IsAllRange(const PlayListEntry* range) { return std::strcmp(range->name, "All") == 0; }

    // The source's ranges, gathered before copying so that a copy into the
    // same project cannot walk into its own new entries.
    std::vector<const PlayListEntry*> RangesOf(const ProjektInfo* project)
    {
        // The vector holds pointers into the list, not copies, so no source entry may be freed
        // while a caller loops over it.
        std::vector<const PlayListEntry*> ranges;
        for (ListNode* node = FirstNode(&project->ranges); node; node = NextNode(node))
            ranges.push_back(AsEntry(node));
        return ranges;
    }

    // Keeps a shifted position at the 32-bit limit instead of letting it wrap to the other sign.
    int32_t Saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

    PlayListEntry* CopyRangeInto(
        ProjektInfo* target, const PlayListEntry* range, int64_t offset, const char* name)
    {
        PlayListEntry* copy = NewRangeEntry(target, Saturate(range->start + offset),
            Saturate(range->end + offset), range->lowerBound, range->upperBound, name);
        // NewRangeEntry takes only positions, bounds and name, so the flags and words are carried
        // over here.
        if (copy) {
            copy->rangeFlags = range->rangeFlags;
            copy->rangeWords[0] = range->rangeWords[0];
            copy->rangeWords[1] = range->rangeWords[1];
        }
        return copy;
    }

    int32_t Clamp0(int64_t v) { return v > 0 ? int32_t(std::min<int64_t>(v, INT32_MAX)) : 0; }

    // Caps only the upper side at the limit. Unlike Clamp0 it lets negative results through: 50
    // moved by -80 gives -30.
    int32_t AtMost(int64_t v, int32_t limit)
    {
        return int32_t(std::max<int64_t>(std::min<int64_t>(v, limit), INT32_MIN));
    }

    // Moves applied to a copy of the marked range; see RangeMove.
    void ApplyLeft(BlockRange& r, RangeMove kind, int32_t a)
    {
        switch (kind) {
        case RangeMove::Shift:
            // The amount is signed and each end is clamped by itself, so a range shrinks at the
            // edge: 100 to 300 shifted by -200 becomes 0 to 100.
            r.start = Clamp0(int64_t(r.start) + a);
            r.end = Clamp0(int64_t(r.end) + a);
            break;
        case RangeMove::Start:
            r.start = Clamp0(int64_t(r.start) + a);
            break;
        case RangeMove::End:
            r.end = Clamp0(int64_t(r.end) + a);
            // An end moved past the start takes the start with it. 500 to 600 with an amount of
            // -200 becomes an empty range at 400.
            if (r.end < r.start)
                r.start = r.end;
            break;
        case RangeMove::Collapse:
            r.end = r.start;
            break;
        case RangeMove::ToEdge:
            r.start = 0;
            break;
        case RangeMove::Mirror:
            // Flips the range over its start: 300 to 400 becomes 200 to 300. A range of 100 to 400
            // would begin at -200, so it stays as it is.
            if (2 * int64_t(r.start) - r.end >= 0) {
                const int32_t start = int32_t(2 * int64_t(r.start) - r.end);
                r.end = r.start;
                r.start = start;
            }
            break;
        case RangeMove::ToEnds:
            r.start = r.end = 0;
            break;
        case RangeMove::Set:
            // Stored without clamping. Set acts only in this function and All only in ApplyRight;
            // each ignores the other's case.
            r.start = a;
            break;
        case RangeMove::All:
            break;
        }
    }

    void ApplyRight(BlockRange& r, RangeMove kind, int32_t a, int32_t length)
    {
        switch (kind) {
        case RangeMove::Shift:
            // With a length of 1000, 700 to 900 shifted by 200 becomes 900 to 1000, shorter than
            // before.
            r.start = AtMost(int64_t(r.start) + a, length);
            r.end = AtMost(int64_t(r.end) + a, length);
            break;
        case RangeMove::Start:
            r.start = AtMost(int64_t(r.start) + a, length);
            // The counterpart of End in ApplyLeft: a start moved past the end pushes the end
            // along.
            r.end = std::max(r.end, r.start);
            break;
        case RangeMove::End:
            r.end = AtMost(int64_t(r.end) + a, length);
            break;
        case RangeMove::Collapse:
            r.start = r.end;
            break;
        case RangeMove::ToEdge:
            r.end = length;
            break;
        case RangeMove::Mirror:
            // Flips the range over its end, 300 to 400 becoming 400 to 500, unless the new end
            // would pass the project's length.
            if (2 * int64_t(r.end) - r.start <= length) {
                const int32_t end = int32_t(2 * int64_t(r.end) - r.start);
                r.start = r.end;
                r.end = end;
            }
            break;
        case RangeMove::ToEnds:
            r.start = r.end = length;
            break;
        case RangeMove::All:
            r.start = 0;
            r.end = length;
            break;
        case RangeMove::Set:
            break;
        }
    }

    // While a drag runs the marked range is left alone, but savedMarkedRange still takes its
    // present value.
    template <typename Apply> void MoveRange(ProjektInfo* project, Apply apply)
    {
        if (!project || project->length == 0)
            return;
        if (!s_rangeDragRunning) {
            // Working on a copy keeps the lower and upper bounds, and the project still holds the
            // old range during the two service calls below.
            BlockRange range = project->markedRange;
            apply(range);
            Shell().SyncSendPosition(project);
            Audio().RequestPlaybackResync(project);
            SetRange(project, range);
        }
        project->savedMarkedRange = project->markedRange;
    }

} // namespace

PlayListEntry* NewRangeEntry(ProjektInfo* project, int32_t start, int32_t end, int32_t lowerBound,
    int32_t upperBound, const char* name)
{
    if (!project)
        return nullptr;
    // Other kinds of project are reported as an internal error and get no entry.
    if (project->kind != kProjektWave && project->kind != kProjektSlideshow) {
        InternalError("NewRangeEntry", "RANGVIEW", __LINE__);
        return nullptr;
    }
    PlayListEntry* range = CreatePlayListEntry(__FILE__, __LINE__, true);
    if (!range)
        return nullptr;
    range->start = start;
    range->end = end;
    range->lowerBound = lowerBound;
    range->upperBound = upperBound;
    CopyTextField(range->name, sizeof range->name, name ? name : "");
    range->sourceTrack = nullptr;
    // Each new entry becomes the current range, so after a run of copies the target's current
    // range is the last one copied.
    project->currentRange = range;
    // The start has to be set by now, since the sorted insertion compares it.
    InsertRangeSorted(project, range);
    // Counted here because InsertRangeSorted only links; StoreRange relies on that when it links
    // an existing entry again.
    ++project->rangeCount;
    return range;
}

PlayListEntry* FindRangeEntry(const ProjektInfo* project, const char* name)
{
    if (!project || !name)
        return nullptr;
    for (ListNode* node = FirstNode(&project->ranges); node; node = NextNode(node))
        if (std::strcmp(AsEntry(node)->name, name) == 0)
            return AsEntry(node);
    return nullptr;
}

void InsertRangeSorted(ProjektInfo* project, PlayListEntry* range)
{
    // Searches from the tail for the last entry that starts earlier. Among starts 100, 200 and
    // 300, a new 200 goes right after 100, ahead of the older 200. When none starts earlier, the
    // null predecessor stands for the head of the list.
    ListNode* node = project->ranges.tailPred;
    while (!IsHeader(node, &project->ranges) && AsEntry(node)->start >= range->start)
        node = node->pred;
    InsertNode(&project->ranges, &range->node, IsHeader(node, &project->ranges) ? nullptr : node, nullptr);
}

void CopyRangeEntries(const ProjektInfo* source, ProjektInfo* target, int32_t from, int32_t to)
{
    if (!source || !target)
        return;
    // Only ranges lying wholly within from and to are copied, rebased so that from becomes 0: with
    // from = 100, a range of 150 to 250 becomes 50 to 150. Names are kept even if the target
    // already has them.
    for (const PlayListEntry* range : RangesOf(source))
        if (range->start >= from && range->end <= to && !IsAllRange(range))
            CopyRangeInto(target, range, -int64_t(from), range->name);
}

void ShiftRangeEntries(const ProjektInfo* source, ProjektInfo* target, int32_t offset)
{
    if (!source || !target)
        return;
    for (const PlayListEntry* range : RangesOf(source)) {
        if (IsAllRange(range))
            continue;
        char name[kEntryNameBytes];
        CopyTextField(name, sizeof name, range->name);
        // Checked against the target as it grows, so copies made earlier in this loop count as
        // used names too.
        MakeUniqueRangeName(target, name, sizeof name);
        CopyRangeInto(target, range, offset, name);
    }
}

void StoreRange(ProjektInfo* project, int32_t n)
{
    if (!project || n > kStoredRangeCount)
        return;
    const BlockRange& marked = project->markedRange;
    // An empty marked range is not stored, so an earlier range under the same name survives.
    if (marked.start == marked.end)
        return;
    char name[kEntryNameBytes];
    std::snprintf(name, sizeof name, "F%ld", long(n));
    if (PlayListEntry* range = FindRangeEntry(project, name)) {
        // Unlinked and linked again so that the list stays sorted by start.
        RemoveNode(&range->node, nullptr);
        // The new start must be in place before the entry is linked again, as it decides the
        // position. The entry keeps its flags, and rangeCount stays the same.
        range->start = marked.start;
        range->end = marked.end;
        range->lowerBound = marked.lowerBound;
        range->upperBound = marked.upperBound;
        InsertRangeSorted(project, range);
        project->currentRange = range;
    } else {
        if (!NewRangeEntry(project, marked.start, marked.end, marked.lowerBound, marked.upperBound, name))
            return;
    }
    // Reached only when a range was stored, so the undo copy includes it.
    CreateUndoProjekt(project);
}

void SetRange(ProjektInfo* project, const BlockRange& range)
{
    // The arranger measures the pixel edges of both ranges when it paints;
    // the project itself only takes the new range.
    if (project)
        project->markedRange = range;
}

void SetRangeBounds(ProjektInfo* project, int32_t start, int32_t end)
{
    if (!project || project->length == 0)
        return;
    // Starting from the present range keeps its lower and upper bounds. The new ends are neither
    // ordered nor clipped here, so readers such as the range commands have to do that.
    BlockRange range = project->markedRange;
    range.start = start;
    range.end = end;
    SetRange(project, range);
}

void MoveRangeLeft(ProjektInfo* project, RangeMove kind, int32_t amount)
{
    MoveRange(project, [&](BlockRange& r) { ApplyLeft(r, kind, amount); });
}

void MoveRangeRight(ProjektInfo* project, RangeMove kind, int32_t amount)
{
    // The length is read inside the lambda, which MoveRange calls only after testing the project
    // for null.
    MoveRange(project, [&](BlockRange& r) { ApplyRight(r, kind, amount, project->length); });
}

void SetRangeDragRunning(bool running) { s_rangeDragRunning = running; }

bool RangeDragRunning() { return s_rangeDragRunning; }

} // namespace vistrel
