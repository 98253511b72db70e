#pragma once
// Overview samples: the smaller track linked from every track (level 1) and
// from its overview (level 2), holding one peak per 128 samples and channel
// (frames for stereo, interleaved like the track). A peak is the larger of
// the greatest sample and the negated smallest one, each taken against 0 and
// capped at the track's largest value (127 for 8 bits, 32767 for 16 bits,
// 8388607.0 for stereo floats, none for mono floats); peaks are never
// negative. Peaks are written only as far as the overview reaches: a group
// beyond its length is dropped.
//
// Thread: as the sample pointers.

#include <cstdint>

namespace vistrel {

struct ProjektInfo;
struct SampleInfo;
struct VPointer;

/// Writes the peaks of the pointer's current block (or page) into the
/// track's overview, at the block's first sample divided by 128. Nothing
/// (1) for a pointer without overview mode, a track without overview, or a
/// block without memory. With `keep` the write pointer into the overview is
/// kept in the pointer for the next page. 0 for a null pointer ("No BP in
/// BuildSubSampleForPage") or a page not aligned to the page size.
int BuildSubSampleForPage(VPointer* pointer, bool keep);

/// Recomputes the overview of samples [start, start + length) of `track`,
/// the range grown to whole groups of 128 frames and cut at the track's
/// end. Gives 1.
/// With `progress` the status line shows "Calculating display data" over
/// the range while the track is read.
int BuildSamplePeaks(SampleInfo* track, int64_t start, int64_t length, bool progress);

/// The level-1 overview of a track just opened from its file (nothing of it
/// in the cache): what BuildSamplePeaks over the whole track gives. 16-bit
/// samples are read straight from the file in large blocks; other widths,
/// and a file that ends before its track, go through BuildSamplePeaks.
int BuildOpenedTrackPeaks(SampleInfo* track, bool progress);

/// Recomputes the level-2 overview of `track` from its whole level-1 overview.
int BuildTrackOverviewLevel2(SampleInfo* track, bool progress);

/// Recomputes both overview levels of every track of `project` for the
/// frames [start, start + length): level 1 from the track (with progress),
/// then the level-2 peaks over every level-1 peak that range touched. 0 for
/// a null project, else 1.
int BuildProjektPeaks(ProjektInfo* project, int64_t start, int64_t length);

/// BuildTrackOverviewLevel2 on every track of `project`. 0 for a null
/// project, else 1.
int BuildProjektOverviews(ProjektInfo* project, bool progress);

} // namespace vistrel
