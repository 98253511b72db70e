#pragma once
// The sound object a tempo tool works on: the first selected object of a
// slideshow whose source is audio.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

/// Track by track, object by object: the first selected object whose
/// source track holds audio (in memory or in a file; not a picture, video
/// or MIDI placeholder); null when none.
PlayListEntry* FindSelectedAudioObject(const ProjektInfo* project);

/// What a tempo tool changes of a time-stretched object while it works on
/// it at its own speed.
struct StretchBackup {
    bool taken = false;
    double speed = 1.0;
    int32_t stretchKind = 0;
    int32_t start = 0;
    int32_t end = 0;
    int32_t sourceStart = 0;
    int32_t sourceEnd = 0;
    int32_t loopStart = 0;
    int32_t loopEnd = 0;
};

/// A time-stretched object (speed other than 1) plays at its own speed
/// again: the speed becomes 1 and the source positions the unstretched ones.
/// Gives what it changed (nothing taken for an object at speed 1).
StretchBackup ResetObjectStretch(ProjektInfo* project, PlayListEntry* object);
/// Puts back what ResetObjectStretch changed (a Cancel of the tool).
void RestoreObjectStretch(PlayListEntry* object, const StretchBackup& backup);

} // namespace vistrel
