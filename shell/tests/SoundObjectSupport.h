#pragma once
// What whole-program tests of the sound commands share: letting the running
// program handle its events for a while, and the first sound object of a
// slideshow.

#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace vistrel::testing {

// Lets the program handle its events for `ms` milliseconds.
inline void Settle(int ms = 100)
{
    const QDeadlineTimer until(ms);
    while (!until.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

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

} // namespace vistrel::testing
