/*
 * Chooses the frame rate for transition videos and tells by path whether a file is one. The rate
 * search only ever raises the program's rate, never lowers it.
 */
#include "media/readers/TransitionFrameRate.h"

#include "editing/Rud4Doc.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projectfile/SourceResolution.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/VideoService.h"
#include "engine/wave/MediaOpen.h"
#include "imaging/VideoProjects.h"
#include "imaging/VideoReader.h"
#include "media/interfaces/VideoStream.h"

#include <strings.h>

#include <algorithm>

namespace vistrel {

double TransitionFrameRate()
{
    if (RequestedFrameRate > 0.0)
        return RequestedFrameRate;
    double rate = Video().ProgramFrameRate();
    ProjektInfo* active = CurrentProjekt;
    if (!active || IsWaveProjekt(active))
        return rate;
    for (ListNode* t = FirstNode(&active->tracks); t; t = NextNode(t))
        for (ListNode* n = FirstNode(&AsTrack(t)->playList); n; n = NextNode(n)) {
            // Entries without a reader, or whose reader gives no information, do not count.
            VideoFrameReader* reader = ProjektVideoReader(AsEntry(n)->sourceProjekt);
            VideoReaderInfo info;
            if (!reader || !reader->GetInfo(info))
                continue;
            // A DV clip at 25 frames per second counts as 50, so it lifts a program rate of 30 to
            // 50.
            rate = std::max(rate, info.kind == kSourceDvAvi ? info.framesPerSecond * 2.0 : info.framesPerSecond);
        }
    return rate;
}

bool IsInTransitionFolder(const std::string& fileName)
{
    std::string const& folder = Settings().SlideDirectory;
    // With one character, zero characters would be compared below and every name would match; with
    // none, the length minus one would wrap round.
    if (folder.size() <= 1 || folder.size() >= 260)
        return false;
    return strncasecmp(fileName.c_str(), folder.c_str(), folder.size() - 1) == 0;
}

} // namespace vistrel
