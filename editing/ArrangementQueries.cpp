#include "editing/ArrangementQueries.h"

#include "engine/Lists.h"
#include "engine/PlayListEntry.h"
#include "engine/ProjektInfo.h"
#include "engine/SampleInfo.h"

#include <algorithm>

namespace vistrel {

namespace {

    template <typename Visit> void ForEachObject(const ProjektInfo* project, Visit visit)
    {
        for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t)) {
            const auto* track = reinterpret_cast<const SampleInfo*>(t);
            for (ListNode* e = FirstNode(&track->playList); e; e = NextNode(e))
                visit(*reinterpret_cast<const PlayListEntry*>(e));
        }
    }

} // namespace

int32_t GetArrangementEnd(const ProjektInfo* project)
{
    if (!project)
        return 0;
    int32_t end = 0;
    ForEachObject(project, [&](const PlayListEntry& entry) { end = std::max(end, entry.end); });
    return end;
}

int32_t GetArrangementStart(const ProjektInfo* project)
{
    if (!project)
        return 0;
    int32_t start = project->length;
    ForEachObject(project, [&](const PlayListEntry& entry) { start = std::min(start, entry.start); });
    return start;
}

} // namespace vistrel
