#pragma once
// The objects of a slideshow as the whole-program tests look for them:
// by name, counted, and written out one line each.

#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"

#include <cstring>
#include <sstream>
#include <string>

namespace vistrel::testing {

// The first object on any track whose name starts with `name`, and its
// track in `track` (when given); null when there is none.
inline PlayListEntry* FindObject(ProjektInfo* project, const char* name, SampleInfo** track)
{
    for (int t = 0; t < project->trackCount; ++t)
        for (ListNode* n = FirstNode(&TrackAt(project, t)->playList); n; n = NextNode(n))
            if (std::strncmp(AsEntry(n)->name, name, std::strlen(name)) == 0) {
                if (track)
                    *track = TrackAt(project, t);
                return AsEntry(n);
            }
    return nullptr;
}

// The objects on all tracks, markers the program sets by itself left out.
inline int CountObjects(ProjektInfo* project)
{
    int count = 0;
    for (int t = 0; t < project->trackCount; ++t)
        for (ListNode* n = FirstNode(&TrackAt(project, t)->playList); n; n = NextNode(n))
            if (!(AsEntry(n)->flags & kEntryAutoMarker))
                ++count;
    return count;
}

// One line per object (markers the program sets by itself left out): its
// track, start, end and name.
inline std::string DescribeObjects(ProjektInfo* project)
{
    std::ostringstream text;
    for (int t = 0; t < project->trackCount; ++t)
        for (ListNode* n = FirstNode(&TrackAt(project, t)->playList); n; n = NextNode(n)) {
            const PlayListEntry* e = AsEntry(n);
            if (!(e->flags & kEntryAutoMarker))
                text << t << ' ' << e->start << ' ' << e->end << ' ' << e->name << '\n';
        }
    return text.str();
}

} // namespace vistrel::testing
