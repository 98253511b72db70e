#pragma once
// The renderer of the stretch core: cuts the source into beat slices or
// overlapping grains, places each piece at its output position and mixes
// every piece that overlaps the requested block.
//
// Thread: the core's owner, no lock. Allocates per slice and per grain
// alignment (two analysis windows).

#include <cstdint>

namespace vistrel {

struct AnalysisWindow;
struct StretchCore;

/// Produces the next `frames` stretched frames of `core` into `floatOut`
/// (stereo float): beat slices or grains are scheduled up to the block's
/// end, then every active slice is mixed in. 1 normally, 0 when a slice was
/// refused or its buffer could not be had (the block is then mixed from the
/// slices that exist).
int32_t RenderStretchBlock(StretchCore* core, float* floatOut, int32_t frames, int32_t firstBlock);

/// Makes a slice of `length` source frames from `srcStart` at output frame
/// `outStart`: reads it through the fetch ring (unless `skipRead`), fades
/// it in and out by the core's fades and resamples it by the core's slice
/// pitch factor. 0 when refused (length below 0 or above 1000000, above
/// 300000 frames, or no memory); 1 otherwise, also when no slot is free or
/// the start lies at or beyond the source's end (no slice then).
int32_t CreateSlice(StretchCore* core, int32_t srcStart, int32_t outStart, int32_t length, int32_t skipRead);
void FreeSlice(StretchCore* core, int32_t slot);
void FreeAllSlices(StretchCore* core);
void ResetSliceTable(StretchCore* core);

/// Schedules grains whose output starts lie in [from, to). 0 when a piece
/// could not be made.
int32_t ScheduleGrains(StretchCore* core, int32_t from, int32_t to, int32_t firstBlock);
/// Places one grain of natural length `a`: shortened before a transient,
/// its tail correlated with the frames after it for the next grain's
/// start. 2 when the grain would be empty, 0 when it could not be made.
int32_t PlaceGrain(StretchCore* core, int32_t a, int32_t b, int32_t c, int32_t d, int32_t firstBlock);
/// Where in the second analysis window (longer than the first) the first
/// best repeats, by an FFT cross-correlation: of the positions nearly as
/// good as the best the one nearest the window's middle, as frames from
/// the middle (negative before it); 0 without windows.
int32_t FindBestOverlap(StretchCore* core);
/// Loads `length` frames from `start` as a mono mix-down into window `w`.
bool LoadAnalysisWindow(StretchCore* core, int32_t w, int32_t start, int32_t length);
void FreeAnalysisWindows(StretchCore* core);

/// Clears `frames` stereo frames at `out` and adds every slice overlapping
/// output frames [from, from + frames); slices mixed to their end are freed.
void MixSlicesFloat(StretchCore* core, float* out, int32_t from, int32_t frames);

} // namespace vistrel
