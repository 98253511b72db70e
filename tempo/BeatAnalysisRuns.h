#pragma once
// The offline beat analysis of a whole wave project on the global stretch
// core: mode 0 feeds the project block by block to the beat tracker in
// marker mode, so that every beat becomes a "Beat" marker of the
// destination (with markers at 0 and at the source length), and fills the
// core's source beat list from them; mode 1 is the BPM Finder's analysis of
// the project's range (BpmFinderEngine.h).
//
// Thread: the user-interface thread, with the status-bar progress. A
// cleared KeepProcessing ends a run after the current block.

#include <cstdint>

namespace vistrel {

struct ProjektInfo;
struct SampleInfo;

/// Runs the analysis of `source` into `destination` (may be null in mode 1)
/// in `mode` 0 or 1 per channel layout of the source's first track. 1 when
/// it ran.
int32_t TrackBeatsOfProjekt(ProjektInfo* source, ProjektInfo* destination, int32_t mode);

/// One run over [start, end) of the first (and second) track; positions of
/// an interleaved stereo track are given doubled. 0 for another mode.
int32_t TrackBeatsOfRange(SampleInfo* first, SampleInfo* second, int32_t start, int32_t end, int32_t length,
    int32_t mode);

/// Feeds [start, end) of the track(s) in blocks of the tracker's analysis
/// block plus 800 frames to the tracker in marker mode.
void FeedTrackerOverRange(SampleInfo* first, SampleInfo* second, int32_t start, int32_t end, int32_t length);

} // namespace vistrel
