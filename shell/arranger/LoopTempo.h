#pragma once
// The tempo a loop brings into a project: the tempo stored with the loop's
// file, or one guessed from the loop's length as a whole number of beats
// and snapped to the usual tempos 80, 90, ..., 180.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

/// Option bit of a wave project that keeps it out of tempo guessing.
constexpr int32_t kProjektNoTempoGuess = 0x8;

/// The first of 80, 90, ..., 180 strictly within 1 % of `tempo`; -1 when
/// none is.
int32_t SnapTempo(double tempo);
/// A tempo stored with `loop` (neither 0 nor 120) becomes the project's
/// tempo, unless the loop is kept out of guessing.
void ApplyLoopTempo(ProjektInfo* project, const ProjektInfo* loop);
/// Sets the project's tempo, beats per bar and samples per beat from the
/// loop's stored tempo, or from its length taken as 1, 2, 4, 8 or 16 beats
/// (or as half a beat, with 8 beats per bar). A loop without length gives
/// no guess: the project keeps its tempo.
void GuessTempo(ProjektInfo* project, const ProjektInfo* loop);
/// The tempo proposed for `loop`: its stored tempo, a snapped guess from
/// its length, else the project's tempo as a whole number.
double EstimateLoopTempo(const ProjektInfo* project, const ProjektInfo* loop);
/// The first object of track `track` with start <= position < end; null
/// when none holds it or there is no such track.
PlayListEntry* FindObjectAtTrackPos(const ProjektInfo* project, int32_t track, int32_t position);

} // namespace vistrel
