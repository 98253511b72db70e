#pragma once
// Copies of the objects of a track span into another track: the per-track
// work of the range clipboard and of undo copies.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct SampleInfo;

/// Copies `object` (an object of `track`) into `targetTrack`, clipped to
/// the span [first, last] and shifted to start at 0:
/// - the copy is a deep copy made with the object copy mode `mode`
///   (CopyPlayListEntry), linked directly after `after` (an object of
///   `targetTrack`; null links it at the tail), and the target's object
///   count grows by 1;
/// - start and end move by -first; a start before 0 becomes 0 and the source
///   start grows by as much; an end after last - first becomes last - first
///   and the source end shrinks by as much;
/// - the fade-in is at most the copy's length, the fade-out at most what the
///   fade-in leaves;
/// - the copy holds a user lock on its source track.
/// An object that only touches the span becomes a copy of length 0.
/// Gives the copy, or null when no record could be taken (nothing changes).
/// Allocates from the object pool; loads no page.
PlayListEntry* CopyObjectClipped(SampleInfo* track, SampleInfo* targetTrack, const PlayListEntry* object,
    PlayListEntry* after, int32_t first, int32_t last, int32_t mode);

/// Copies every object of `track` with start <= last and end >= first
/// (objects that merely touch the span count), in list order and including
/// attached transitions, onto the tail of `targetTrack` with
/// CopyObjectClipped. True when all were copied; false at the first copy
/// that fails (the copies made so far stay).
bool CopyTrackObjectsInRange(
    SampleInfo* track, SampleInfo* targetTrack, int32_t first, int32_t last, int32_t mode);

} // namespace vistrel
