#pragma once
// Halving a slideshow's sample rate: every wave project the slideshow plays
// is halved in place, and every object of every open slideshow that plays
// from those projects has its positions halved, so that it keeps playing
// the same material at the same time. The user is warned first.
//
// Thread: the user-interface thread; playback is stopped first.

#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

/// The kind of RescaleSourceUsers that halves the positions.
constexpr int32_t kRescaleHalve = 2;

/// Halves the rate of the slideshow `project` and of every open wave
/// project it plays, after the user confirmed the warning with OK; the
/// slideshow's length and rate are halved and its views, ranges and
/// markers follow. False when nothing was done (not a slideshow, or the
/// warning declined).
bool HalveSlideshowRate(ProjektInfo* project);

/// With kRescaleHalve: every object of every open slideshow whose source
/// track is a used track of `waveProject` gets HalveObjectPositions; each
/// such slideshow counts a change per object and loses its undo copies
/// (they played the old samples). Other kinds do nothing.
void RescaleSourceUsers(ProjektInfo* waveProject, int32_t kind);

/// Source start and end, start, end, display end, snap offset, fade-in,
/// fade-out, loop start and end and the four unstretched positions are
/// each divided by 2 (truncated toward zero).
void HalveObjectPositions(PlayListEntry* object);

} // namespace vistrel
