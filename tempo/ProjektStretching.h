#pragma once
// Whole wave projects time-stretched by the stretch engine: the source's
// tracks are read through an offline play state whose refill walks them,
// the engine's blocks are written into the destination's tracks.
//
// Thread: the user-interface thread (the resample / time-stretch command,
// modal).

namespace vistrel {

struct ProjektInfo;

/// Time-stretches the 16-bit or 32-bit float tracks of `source` by
/// `factor` (output length / input length, 0.5 .. 2) into `destination`
/// (the new length, the source's track layout) with the engine's aligned
/// grains; then the destination's peaks are rebuilt and it counts the
/// source's changes plus one. 1 on success; 0 when nothing was done (other
/// sample widths, a factor outside the engine's range, no memory), the
/// caller then stretches by other means.
int StretchProjektWithCore(ProjektInfo* source, ProjektInfo* destination, double factor);

/// The same cutting the source into slices at its beats, each placed at its
/// beat's position times `factor`: the beats are the markers `destination`
/// holds at source positions (a new project keeps its source's markers)
/// when they are close enough for a stretch, or with `detect` the beats the
/// beat tracker finds (the markers are left as they were). 0 when no
/// usable beats were had.
int StretchProjektByBeatMarkers(ProjektInfo* source, ProjektInfo* destination, double factor, bool detect);

} // namespace vistrel
