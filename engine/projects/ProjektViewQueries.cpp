/*
 * Answers small display questions about projects and tracks from their records alone, changing
 * nothing in them.
 */
#include "engine/projects/ProjektViewQueries.h"

#include "engine/core/Paths.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/wave/MediaOpen.h"

#include <algorithm>
#include <strings.h>

namespace vistrel {

namespace {
    bool EqualNoCase(std::string_view a, std::string_view b)
    {
        // The sizes are compared first because strncasecmp looks at a.size() characters only:
        // without that test "VirtClip" would equal "VirtClip2".
        return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
    }
} // namespace

bool IsProjektShown(const ProjektInfo* project)
{
    return project && project->view && !EqualNoCase(project->name, "VirtClip");
}

int32_t* GetTrackViewOfActiveView(const ProjektInfo* project, SampleInfo* track)
{
    if (!project || !track || !track->node.succ || !track->node.pred)
        return nullptr;
    int32_t const index = std::clamp(project->currentView, 0, kTrackViewCount - 1);
    // Points into the track's own record, so it is valid only while the track lives, and writes
    // through it change that view.
    return track->views[index];
}

bool GetPathDisplayName(std::string_view path, std::string& out)
{
    if (path.empty())
        return false;
    PathParts const parts = SplitPath(path);
    if (EqualNoCase(parts.extension, ".syn")) {
        out = parts.name;
        return true;
    }
    return GetParentFolderName(path, out, 0);
}

} // namespace vistrel
