#pragma once
// The volume line of a timeline object: where an object's volume stands in
// its region, and the volume a height gives back. The line is linear from
// the region's bottom (silence) to its top (unity), or, with the
// logarithmic line, linear up to the middle (unity) and in decibels above it
// up to the top (+10 dB).
//
// Heights are relative to the view (the content region of the object
// without its volume scaling). Thread: the user-interface thread.

#include "shell/arranger/ViewRegions.h"

#include <cstdint>

namespace vistrel {

struct VolumeLineBounds {
    int32_t top = 0;
    int32_t bottom = 0;
    int32_t mid = 0; ///< y of the middle value
};

/// Top, bottom and middle of the object's content region relative to the
/// view. False when the region cannot be computed.
bool GetVolumeLineBounds(VolumeLineBounds& out, const PlayListEntry* object, const SampleInfo* track,
    const ViewRegion& view, const ProjektInfo* project);
/// The logarithmic line is on (program option) for sources with one of the
/// flags 0x2B; with the pan line on and a mode field other than 1 only MIDI
/// sources use it.
bool UsesLogVolumeLine(const PlayListEntry* object);
/// y of the object's volume on its line (relative to the view); 0 when the
/// bounds cannot be computed.
int32_t VolumeToLineY(const PlayListEntry* object, const SampleInfo* track, const ViewRegion& view,
    const ProjektInfo* project);
/// How far the object's region starts below the view's top: VolumeToLineY
/// for sources that are not audio; for audio (1 - volume) times it below
/// unity, else 0.
int32_t VolumeLineOffset(const PlayListEntry* object, const SampleInfo* track, const ViewRegion& view,
    const ProjektInfo* project);
/// Stores the volume that height `y` (relative to the view) stands for in
/// the object and returns it; nothing (the old volume) without bounds.
int32_t LineYToVolume(PlayListEntry* object, const SampleInfo* track, const ViewRegion& view,
    const ProjektInfo* project, int32_t y);

} // namespace vistrel
