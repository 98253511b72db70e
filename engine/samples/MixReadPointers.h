#pragma once
// The mixer's read pointers: at most one pointer on each source track that
// the mix reads, kept between blocks (a pointer holds the page it stands on)
// in a table of 64; the oldest gives way when the table is full. The engine
// frees a track's pointer itself before the track's pages are written back
// and the track is freed, so that whatever mixes (playback, an offline
// render, a tool) never reaches a freed track.
//
// Thread: the mixing thread makes and moves pointers; releasing takes the
// engine lock, so a mix on the sound thread is not cut short.

#include <cstdint>

namespace vistrel {

struct SampleInfo;
struct VPointer;

/// The mixer's read pointer on `track`, moved to the value `position`
/// (made there when the track has none). Null when it cannot be made or
/// moved.
VPointer* MixReadPointer(SampleInfo* track, int64_t position);

/// Frees the mixer's read pointers, all of them or those standing on
/// `track`.
void ReleaseMixReadPointers();
void ReleaseMixReadPointers(SampleInfo* track);

} // namespace vistrel
