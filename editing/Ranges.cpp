#include "editing/Ranges.h"

#include "editing/ObjectCopies.h"

#include "engine/Lists.h"
#include "engine/Messages.h"
#include "engine/PlayListEntry.h"
#include "engine/Pools.h"
#include "engine/ProjektInfo.h"
#include "engine/SampleInfo.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace vistrel {

namespace {

    constexpr int32_t kMarkerCopyMode = 0;

    PlayListEntry* AsEntry(ListNode* node) { return reinterpret_cast<PlayListEntry*>(node); }
    SampleInfo* AsTrack(ListNode* node) { return reinterpret_cast<SampleInfo*>(node); }

    bool IsHeader(const ListNode* node, const ListHeader* list)
    {
        return node == reinterpret_cast<const ListNode*>(list);
    }

} // namespace

PlayListEntry* NewCursorEntry(
    ProjektInfo* project, int32_t position, const char* name, const PlayListEntry* model)
{
    if (!project)
        return nullptr;
    if (project->kind != kProjektWave && project->kind != kProjektSlideshow) {
        InternalError("NewCursorEntry", "RANGVIEW", __LINE__);
        return nullptr;
    }
    PlayListEntry* marker = CreatePlayListEntry(__FILE__, __LINE__, true);
    if (!marker)
        return nullptr;
    if (model)
        CopyPlayListEntry(marker, model, kMarkerCopyMode);
    marker->start = position;
    marker->end = position;
    InsertCursorSorted(project, marker);
    ++project->markerCount;
    marker->sourceTrack = nullptr;
    std::snprintf(marker->name, sizeof marker->name, "%s", name ? name : "");
    if (strcasecmp(marker->name, "Sc") != 0)
        project->currentMarker = marker;
    return marker;
}

PlayListEntry* FindCursorEntry(const ProjektInfo* project, const char* name)
{
    if (!project || !name)
        return nullptr;
    for (ListNode* node = FirstNode(&project->markers); node; node = NextNode(node))
        if (std::strcmp(AsEntry(node)->name, name) == 0)
            return AsEntry(node);
    return nullptr;
}

void InsertCursorSorted(ProjektInfo* project, PlayListEntry* marker)
{
    ListNode* node = project->markers.tailPred;
    while (!IsHeader(node, &project->markers) && AsEntry(node)->start >= marker->start)
        node = node->pred;
    InsertNode(&project->markers, &marker->node, IsHeader(node, &project->markers) ? nullptr : node, nullptr);
}

void SetRange(ProjektInfo* project, const BlockRange& range)
{
    // The views measure and redraw the old and new range once a window
    // shows the project; the project itself only takes the new range.
    project->markedRange = range;
}

void ResetRangeAndViews(ProjektInfo* project)
{
    if (!project)
        return;
    project->markedRange.start = 0;
    project->markedRange.end = 0;
    if (ListNode* first = FirstNode(&project->tracks)) {
        project->markedRange.upperBound = AsTrack(first)->maxValue / 2;
        project->markedRange.lowerBound = AsTrack(first)->minValue / 2;
    }
    for (ListNode* node = FirstNode(&project->tracks); node; node = NextNode(node)) {
        SampleInfo* track = AsTrack(node);
        for (auto& view : track->views) {
            view[kViewTopValue] = view[kViewPreviousTopValue] = track->maxValue;
            view[kViewBottomValue] = view[kViewPreviousBottomValue] = track->minValue;
            view[kViewFirstSample] = view[kViewPreviousFirstSample] = 0;
            view[kViewRightSample] = view[kViewPreviousRightSample] = project->length;
        }
    }
}

void FlagActiveTrackView(ProjektInfo* project)
{
    if (!project)
        return;
    const int active = project->currentView < 1 ? 0 : project->currentView;
    for (ListNode* node = FirstNode(&project->tracks); node; node = NextNode(node)) {
        SampleInfo* track = AsTrack(node);
        for (int v = 0; v < kTrackViewCount; ++v)
            track->views[v][kViewActive] = v == active ? 1 : 0;
    }
}

} // namespace vistrel
