/*
 * Converts between project samples and the disc library's time units, scaling slideshows only.
 */
#include "publishing/disc/DiscTime.h"

#include "engine/projects/ProjektInfo.h"

namespace vistrel {

DiscTime ToDiscTime(int64_t samples, const ProjektInfo* project)
{
    // At rate 44100, 88200 samples become 88200 * 48000 / 44100 = 96000.
    if (project && project->kind == kProjektSlideshow && project->rate > 0)
        return { 0, 0, samples * 48000 / project->rate };
    return { 0, 0, samples };
}

int32_t FromDiscTime(const DiscTime& time, const ProjektInfo* project)
{
    if (time.unit == 0 && project && project->kind == kProjektSlideshow)
        return int32_t(time.value * project->rate / 48000);
    return int32_t(time.value);
}

} // namespace vistrel
