#pragma once
// The sample data of wave project tracks under range editing: copies inside
// and between tracks (both directions), silencing, whole-project lengths,
// and the source positions of the slideshow objects that play from a track.
//
// Positions and counts are interleaved samples of the track unless a
// function says frames. Only tracks of 1 or 2 bytes per sample are copied or
// cleared; every count is cut to what the tracks hold first.
//
// Thread: the user-interface thread, with playback stopped.

#include <cstdint>

namespace vistrel {

struct ProjektInfo;
struct SampleInfo;

/// Copies `count` samples from the last one down (a move to higher
/// positions inside one track), then the same span on each overview level
/// both tracks have. False when the widths differ or a page cannot be had.
bool CopyTrackDataBackward(SampleInfo* source, SampleInfo* destination, int64_t sourcePos,
    int64_t destinationPos, int64_t count, int32_t progressText);

/// Writes zeros over [pos, pos + count) and the matching span of each
/// overview level; the progress ("Deleting...") is shown as part `part` of
/// `parts`. False when a page cannot be had.
bool ZeroTrackData(SampleInfo* track, int64_t pos, int64_t count, int32_t part, int32_t parts);

/// Sets every track's length to `frames` times its channel count and sets
/// the data-changed flag. False when a track cannot be resized.
bool SetProjektTrackLength(ProjektInfo* project, int64_t frames);

/// True when an object of an open slideshow plays from `track` and its
/// source span overlaps (from, to): source start < to and source end > from.
bool TrackRangeInUse(const SampleInfo* track, int32_t from, int32_t to);
/// TrackRangeInUse over the tracks of `project` that have users.
bool ProjektRangeInUse(const ProjektInfo* project, int32_t from, int32_t to);

/// Keeps the objects that play from `track` on their material after the
/// track's data moved. Deleting [a, b): a source start or end at or after b
/// moves by a - b. Inserting b - a frames at a: an object whose source
/// start is at or after a moves by b - a. Every slideshow with an object on
/// the track loses its undo copies.
void ShiftSourcePositions(SampleInfo* track, int32_t a, int32_t b, bool deleting);
/// ShiftSourcePositions for every track of a wave project that has users.
void ShiftProjektSourcePositions(ProjektInfo* project, int32_t a, int32_t b, bool deleting);

} // namespace vistrel
