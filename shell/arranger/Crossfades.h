#pragma once
// The effective extent and fades of every object of a track, as drawn and
// hit-tested: an object that the next one overlaps ends where the next one
// starts, or crossfades into it; attached objects (titles laid over others)
// take no room and have no fades of their own.
//
// Thread: the user-interface thread; writes the objects' displayEnd,
// drawnFadeIn and drawnFadeOut, nothing else.

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

/// Computes the effective end and fades of every object of `track`, from
/// the last object to the first.
void CalcTrackCrossfades(ProjektInfo* project, SampleInfo* track);
/// The effective fade-in, or the overlap with an attached previous object
/// when that is not negative and smaller.
int GetEffectiveFadeIn(const PlayListEntry* object);
/// The same for the fade-out and the next object.
int GetEffectiveFadeOut(const PlayListEntry* object);

} // namespace vistrel
