#pragma once
// What whole-program tests of the sound commands share: letting the running
// program handle its events for a while, the first sound object of a
// slideshow, and a guard that lets the program close without asking.

#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/Settle.h"

namespace vistrel::testing {

// The first object on any track whose source is sound (not a picture or a
// video), or null.
inline PlayListEntry* SoundObject(ProjektInfo* project)
{
    for (int32_t t = 0; t < project->trackCount; ++t)
        for (PlayListEntry* o = FirstTrackEntry(TrackAt(project, t)); o; o = NextEntry(o))
            if (o->sourceTrack && (o->sourceTrack->sampleFlags & (kSampleInMemory | kSampleInFile))
                && !(o->sourceTrack->sampleFlags & (kSamplePicture | kSampleVideo)))
                return o;
    return nullptr;
}

// However a look ends, the program closes without asking about the
// slideshow that is active then.
struct ActiveSlideshowUnchanged {
    ~ActiveSlideshowUnchanged()
    {
        if (ProjektInfo* p = GetActiveProjekt())
            p->changeCounter = 0;
    }
};

} // namespace vistrel::testing
