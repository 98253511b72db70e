/*
 * Looks up, names and removes entries by walking a project's linked lists from the first node.
 * MakeUniqueRangeName tries candidates against RangeNameExists, and DeleteCursorsInRange passes
 * each match to DeleteCursorEntry, which keeps the current marker valid.
 */
#include "editing/RangeMarkerHelpers.h"

#include "engine/core/Lists.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/ShellService.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace vistrel {

int32_t RangeNameExists(const ProjektInfo* project, const char* name)
{
    if (!project || !name)
        return 0;
    for (const ListNode* node = FirstNode(&project->ranges); node; node = NextNode(node))
        if (strcasecmp(AsEntry(node)->name, name) == 0)
            return 1;
    return 0;
}

void MakeUniqueRangeName(const ProjektInfo* project, char* name, size_t size)
{
    if (!name || size == 0 || !RangeNameExists(project, name))
        return;
    size = std::min(size, kRangeNameBytes);
    std::string stem;
    // The stem is copied out first because the loop below writes into the same buffer. The cast is
    // needed since isalpha is undefined for negative char values.
    for (const char* c = name; *c && std::isalpha(static_cast<unsigned char>(*c)); ++c)
        stem += *c;
    // A used "Verse 3" has the stem "Verse", so the first candidate is "Verse 2", not "Verse 4".
    for (int n = 2; n <= 99; ++n) {
        std::snprintf(name, size, "%s %d", stem.c_str(), n);
        if (!RangeNameExists(project, name))
            return;
    }
}

PlayListEntry* FindObjectAtPosition(const ProjektInfo* project, int32_t position)
{
    if (!project || project->kind != kProjektSlideshow)
        return nullptr;
    for (const ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t)) {
        const SampleInfo* track = AsTrack(t);
        for (const ListNode* o = FirstNode(&track->playList); o; o = NextNode(o)) {
            auto* object = const_cast<PlayListEntry*>(AsEntry(o));
            // The end as drawn (kept by the arranger's crossfade pass), else
            // the object's own end.
            int32_t const end = object->displayEnd > object->start ? object->displayEnd : object->end;
            // Both ends are included. If one object ends at 100 and the next on that track starts
            // at 100, position 100 finds the one earlier in the list.
            if (object->start <= position && position <= end && object->sourceProjekt)
                return object;
        }
    }
    return nullptr;
}

void DeleteCursorEntry(ProjektInfo* project, PlayListEntry* marker)
{
    if (!project || !marker)
        return;
    // Cleared before the entry is freed, otherwise currentMarker would point to released memory.
    if (project->currentMarker == marker)
        project->currentMarker = nullptr;
    RemoveNode(&marker->node, &project->markerCount);
    FreePlayListEntry(marker);
}

void DeleteCursorsInRange(ProjektInfo* project, int32_t from, int32_t to, const char* namePart, bool redraw)
{
    if (!project)
        return;
    for (ListNode* node = FirstNode(&project->markers); node;) {
        // The successor is read first because the node may be freed below.
        ListNode* next = NextNode(node);
        PlayListEntry* marker = AsEntry(node);
        // A null namePart drops the name test, and an empty one matches every name.
        if (marker->start >= from && marker->start <= to && (!namePart || std::strstr(marker->name, namePart)))
            DeleteCursorEntry(project, marker);
        node = next;
    }
    if (redraw)
        Shell().RedrawMarkers(project);
}

} // namespace vistrel
