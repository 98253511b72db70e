#pragma once
// What whole-program tests of the sound commands share: letting the running
// program handle its events for a while, the first sound object of a
// slideshow, a sound file dropped on the active slideshow, and a guard that
// lets the program close without asking.

#include "editing/TrackObjects.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/Settle.h"

#include <gtest/gtest.h>

#include <string>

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

// The first sound object, selected as a user drags a selection over it, or
// null.
inline PlayListEntry* SelectSoundObject(ProjektInfo* project)
{
    PlayListEntry* sound = SoundObject(project);
    if (sound)
        TrackObjectOperation(FindTrackOfEntry(sound), sound->start, sound->end, TrackOperation::SelectOverlapping);
    return sound;
}

// The active slideshow and its arranger view, with `wave` dropped on the view
// as a file manager drops it and the program settled after. Call under
// ASSERT_NO_FATAL_FAILURE.
inline void DropOnActiveSlideshow(const std::string& wave, ProjektInfo*& project, shell::CRud4View*& view)
{
    project = GetActiveProjekt();
    ASSERT_NE(project, nullptr);
    view = ViewOf(project);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(DropFiles(*view, { wave }));
    Settle();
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
