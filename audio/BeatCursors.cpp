/*
 * Moves a project's markers to a new time base by noting their positions, removing the markers and
 * creating new ones at the scaled places.
 */
#include "audio/BeatCursors.h"

#include "editing/Markers.h"
#include "engine/core/Lists.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"

#include <cmath>
#include <vector>

namespace vistrel {

void RescaleBeatCursors(ProjektInfo* project, float factor, int32_t offset)
{
    if (!project || offset > 0 || project->markerCount <= 0)
        return;
    int32_t const length = project->length;
    std::vector<int32_t> positions;
    // Positions are copied first, because the next loop frees the records that hold them.
    for (ListNode* node = FirstNode(&project->markers); node; node = NextNode(node))
        positions.push_back(AsEntry(node)->start);
    for (ListNode* node = FirstNode(&project->markers); node;) {
        ListNode* next = NextNode(node);
        PlayListEntry* marker = AsEntry(node);
        if (marker->start >= 0 && marker->start <= length) {
            RemoveNode(node, &project->markerCount);
            // The current marker must not keep pointing at a record that is about to be freed.
            if (project->currentMarker == marker)
                project->currentMarker = nullptr;
            FreePlayListEntry(marker);
        }
        node = next;
    }
    for (int32_t p : positions) {
        if (p < 0)
            continue;
        // With factor 0.5 and offset -10, position 1001 gives 490.5 and lands at 490.
        auto const at = int32_t(std::trunc(double(factor * float(p)) + offset));
        NewCursorEntry(project, at, "Beat", nullptr);
        if (at > length)
            break;
    }
}

} // namespace vistrel
