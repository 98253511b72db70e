#pragma once
// The rhythmic gater's offline pass: the selected audio of a wave project is
// cut into equal segments that are written back in the order of the gater's
// sequence, each with its step's volume (with short fades where the played
// segments do not follow each other in the source) or through its step's
// resonant filter. The settings are the program-wide ones (GaterSettings.h).
//
// Long loops run only while KeepProcessing is set; clearing it stops a pass
// (the part already written stays).
//
// Thread: the user-interface thread, with playback stopped.

#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;
struct ResonatorState;
struct SampleInfo;
struct VPointer;

/// Frames of the short fades and level glides at a segment's seams.
constexpr int32_t kGaterSeamFrames = 100;

/// One sample `x` through the step filter `r`: y = gain x - c1 y1 - c2 y2
/// (values below 1e-200 become 0), y2 = y1, y1 = y.
double GaterResonate(ResonatorState& r, double x);

/// The 16-bit pass over one channel (`channel` of `channels` interleaved)
/// of `track`: `length` frames from sample unit `start`. The played
/// segments are read from `sourceCopy`, an unchanged copy of the track's
/// samples at the same positions, and written one after another from the
/// range's start. True when every segment was written; false when a sample
/// pointer could not be made or the pass was stopped.
bool GateRange16(SampleInfo* track, SampleInfo* sourceCopy, int32_t start, int32_t length, int32_t rate,
    int32_t channel, int32_t channels, bool evenUnits);

/// The 8-bit pass over `length` interleaved sample units of `track` from
/// `start`: `segmentCount` equal parts in their own order, each with its
/// step's level gliding into the next over its last 20 units, or through
/// its step's filter at the step's level. True when done.
bool GateRangeSimple(
    SampleInfo* track, int32_t start, int32_t length, int32_t rate, int32_t channel, int32_t channels);

/// Gates the source range of `object` (its source start to the smaller of
/// the project's length and its source end) in every track of the wave
/// project `project`, reading the unchanged samples from the object's
/// source project, which must be another project with the same tracks
/// (the numbered copy the offline processing makes). Afterwards the
/// project counts a change, its overviews are rebuilt, it is redrawn, saved
/// when it is a hard-disk project and every slideshow using it is
/// refreshed. False, with nothing changed, without a project, length or
/// copy to read from; false also when a pass failed or was stopped.
bool ApplyGater(ProjektInfo* project, PlayListEntry* object);

/// Starts the status-line progress of `pointer` over start .. start +
/// length with "Changing amplitude...".
void StartAmplitudeProgress(
    VPointer* pointer, int32_t start, int32_t length, int32_t channel, int32_t channels);

} // namespace vistrel
