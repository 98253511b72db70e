#pragma once
// Halving the sample rate of a wave project in place.

namespace vistrel {

struct ProjektInfo;

/// Halves the sample rate of the wave project: every pair of frames of an
/// 8-, 16-bit or float track becomes one frame of the means of its channels
/// ((a + b) / 2, cut toward zero for whole values), the length becomes
/// length / 2 (an odd last frame is dropped) and the rate half the old one;
/// the overviews are rebuilt; the markers, stored ranges, views
/// (EditingService::AdjustEntriesForEdit with EditKind::Halve) and the marked
/// range follow. Counts a change and
/// redraws the project. 1, or 0 for a null project or another kind, or when
/// a track cannot be read, written or resized (the tracks done stay done).
/// Thread: the user-interface thread.
int HalveSampleRate(ProjektInfo* project);

} // namespace vistrel
