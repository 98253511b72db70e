#pragma once
// Halving the sample rate of a wave project in place.

namespace vistrel {

struct ProjektInfo;

/// Decimates every track of the wave project by 2 (keeps every other frame;
/// a stereo track keeps both samples of the frames it keeps), halves its
/// length and rate, and makes markers, stored ranges and views follow
/// (EditingService::AdjustEntriesForEdit with EditKind::Halve). Counts a
/// change. 1, or 0 for a null project or another kind, or when a track
/// cannot be read, written or resized (the tracks done stay done).
/// Thread: the user-interface thread.
int HalveSampleRate(ProjektInfo* project);

} // namespace vistrel
