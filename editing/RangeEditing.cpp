#include "editing/RangeEditing.h"

#include "editing/Markers.h"
#include "editing/Ranges.h"
#include "editing/RangesTrackViews.h"
#include "editing/StoryboardLayout.h"
#include "engine/services/ShellService.h"
#include "engine/core/Lists.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace vistrel {

namespace {

    constexpr int32_t kStoryboardFlag = 0x100;


    struct Span {
        int32_t start;
        int32_t end;
    };

    // The rule of an edit, applied to one pair of positions.
    struct EditRule {
        int32_t oldLength;
        int32_t length;
        int32_t from;
        int32_t to;
        EditKind kind;
        double factor;

        Span Whole() const { return { 0, length }; }

        int32_t Resize(int32_t value) const
        {
            switch (kind) {
            case EditKind::Halve:
                return value / 2;
            case EditKind::Double:
                return int32_t(int64_t(value) * 2);
            default:
                return int32_t(value * factor);
            }
        }

        Span View(Span v) const
        {
            const int32_t gap = to - from;
            switch (kind) {
            case EditKind::Delete:
                if (oldLength == 0)
                    return Whole();
                if (v.start > from)
                    v.start = std::max(0, v.start - gap);
                if (v.end > from)
                    v.end = std::max(0, v.end - gap);
                return v.start >= v.end ? Whole() : v;
            case EditKind::Insert:
                if (v.end - v.start == oldLength)
                    v.end = length;
                return v;
            case EditKind::Extract:
                return Whole();
            default:
                return { Resize(v.start), Resize(v.end) };
            }
        }

        int32_t DeletedPosition(int32_t p) const
        {
            if (p > to)
                return p - (to - from);
            if (p > from)
                return from;
            return p;
        }

        Span Entry(Span e, bool marker) const
        {
            const int32_t gap = to - from;
            switch (kind) {
            case EditKind::Delete:
                if (marker)
                    return oldLength == 0 ? Span { 0, 0 }
                                          : Span { DeletedPosition(e.start), DeletedPosition(e.end) };
                if (oldLength == 0)
                    return Whole();
                e = { DeletedPosition(e.start), DeletedPosition(e.end) };
                return e.start >= e.end ? Whole() : e;
            case EditKind::Insert:
                if (e.end - e.start == oldLength)
                    return Whole();
                if (marker) {
                    // Both words of a marker hold its one position.
                    if (e.start >= from)
                        e = { e.start + gap, e.end + gap };
                    return e;
                }
                if (e.start >= from)
                    e.start += gap;
                if (e.end > from)
                    e.end += gap;
                return e;
            case EditKind::Extract:
                if (e.start >= from && e.end <= to)
                    return { e.start - from, e.end - from };
                if (!marker && e.start < from && e.end > from && e.end < to)
                    return { 0, e.end - from };
                if (!marker && e.start > from && e.start <= to && e.end > to)
                    return { e.start - from, length };
                return Whole();
            default:
                return { Resize(e.start), Resize(e.end) };
            }
        }
    };

} // namespace

bool IsStoryboardLayout(const ProjektInfo* project)
{
    const int32_t type = project->displayType;
    if (type < 0 || type >= int32_t(std::size(Settings().DisplayFlagTable)))
        return false;
    return (Settings().DisplayFlagTable[type] & kStoryboardFlag) != 0;
}

void AdjustEntriesForEdit(
    ProjektInfo* project, int32_t oldLength, int32_t from, int32_t to, EditKind kind, double factor)
{
    if (!project)
        return;
    if (IsStoryboardLayout(project)) {
        UpdateViewEnds(project, true);
        return;
    }
    const EditRule rule { oldLength, project->length, from, to, kind, factor };
    const int views = std::clamp(project->viewCount, 1, kTrackViewCount);
    for (ListNode* node = FirstNode(&project->tracks); node; node = NextNode(node)) {
        SampleInfo* track = AsTrack(node);
        for (int v = 0; v < views; ++v) {
            int32_t* view = track->views[v];
            const Span s = rule.View({ view[kViewFirstSample], view[kViewRightSample] });
            view[kViewFirstSample] = view[kViewPreviousFirstSample] = s.start;
            view[kViewRightSample] = view[kViewPreviousRightSample] = s.end;
        }
    }
    for (ListNode* node = FirstNode(&project->ranges); node; node = NextNode(node)) {
        PlayListEntry* range = AsEntry(node);
        const Span s = rule.Entry({ range->start, range->end }, false);
        range->start = s.start;
        range->end = s.end;
    }
    for (ListNode* node = FirstNode(&project->markers); node; node = NextNode(node)) {
        PlayListEntry* marker = AsEntry(node);
        const Span s = rule.Entry({ marker->start, marker->end }, true);
        marker->start = s.start;
        marker->end = s.end;
    }
    // Markers a delete brought onto one position stand in the list's order.
    SortCursorEntries(project);
    // The window's title follows once the shell shows the project.
}

void UpdateViewEnds(ProjektInfo* project, bool redraw)
{
    ListNode* first = project ? FirstNode(&project->tracks) : nullptr;
    if (!first || !FirstNode(&AsTrack(first)->playList))
        return;
    // The right edge of each view is the sample under its right pixel edge,
    // which the arranger maps (the storyboard's slots; the timeline keeps the
    // span its zoom and scroll gave it). The tracks of one view show one
    // span of time: a track the view does not show (a row of no height, as
    // every row but the storyboard's is in the storyboard) takes the edge of
    // the first track it shows, so that the row keeps the others' scale when
    // it is shown again, after an undo step as well.
    StoryboardLayoutService& layout = StoryboardLayout();
    bool moved = false;
    for (int v = 0; v < kTrackViewCount; ++v) {
        int32_t sample = 0;
        bool mapped = false;
        for (ListNode* t = first; t && !mapped; t = NextNode(t)) {
            const int32_t* view = AsTrack(t)->views[v];
            mapped = layout.ViewXToSample(project, AsTrack(t), v, view[kViewLeft] + view[kViewWidth], sample);
        }
        if (!mapped)
            continue;
        if (sample < 0)
            sample = 0x7ffffffe;
        // Past the last slide the edge is the slideshow's end: the
        // empty slots there hold nothing.
        sample = std::min(sample, std::max(project->length, GetProjektLength(project)));
        for (ListNode* t = first; t; t = NextNode(t)) {
            int32_t* view = AsTrack(t)->views[v];
            moved = moved || view[kViewRightSample] != sample;
            view[kViewRightSample] = sample;
        }
    }
    if (redraw && moved)
        Shell().RedrawProjekt(project);
}

} // namespace vistrel
