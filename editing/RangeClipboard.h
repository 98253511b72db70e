#pragma once
// The per-track work of the range clipboard (and of undo copies): copies of
// the objects of a track span into another track, moves of objects into a
// clipboard track, and the pasting of a clipboard track's objects.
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

/// Copies `object` into `targetTrack` with copy mode 5 and its own plug-in
/// graph, linked directly after `after` (null: at the head), its start and
/// end moved by `offset`, holding a user lock on its source track. The copy,
/// or null when no record could be taken.
PlayListEntry* CopyObjectShifted(
    SampleInfo* track, SampleInfo* targetTrack, const PlayListEntry* object, PlayListEntry* after, int32_t offset);

/// Copies every selected object of `track` (copy mode 4) with
/// CopyObjectClipped onto the tail of `clipboardTrack`. False at the first
/// copy that fails.
bool CopySelectedTrackObjects(SampleInfo* track, SampleInfo* clipboardTrack, int32_t first, int32_t last);
/// Moves every selected object of `track` to the tail of `clipboardTrack`,
/// shifted left by `first`.
void MoveSelectedTrackObjects(SampleInfo* track, SampleInfo* clipboardTrack, int32_t first);
/// Splits the objects of `track` at `from` and at `to` and moves every
/// object with from <= start < to to the tail of `clipboardTrack`, shifted
/// left by `from`. False when a split fails.
bool MoveTrackRange(SampleInfo* track, SampleInfo* clipboardTrack, int32_t from, int32_t to);
/// Lowers `first` to the least start and raises `last` to the greatest end
/// of the selected objects of `track`; gives their number.
int32_t SelectedObjectSpan(const SampleInfo* track, int32_t& first, int32_t& last);

/// Copies the objects of `clipboardTrack`, in order and shifted by `at`,
/// behind the last object of `track` that starts before `end`. False at the
/// first copy that fails.
bool PasteTrackObjects(SampleInfo* clipboardTrack, SampleInfo* track, int32_t at, int32_t end);
/// Copies each object of `clipboardTrack`, shifted by `offset`, behind the
/// last object of `track` that starts before it, so the track stays in
/// start order; the objects already there do not move.
bool PasteTrackObjectsSorted(SampleInfo* clipboardTrack, SampleInfo* track, int32_t offset);

} // namespace vistrel
