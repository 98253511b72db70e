#pragma once
// Markers of a project: named positions kept in a list sorted by position
// (and by name at one position), the current marker, copies between
// projects, the marker commands and the common marker move that keeps the
// start and end markers, the marked range and the views in step.
//
// A marker is a play-list entry taken raw from the object pool: start and end
// both hold its position; it never lies on a track. "S" and "E" are the start
// and end markers, which bound the marked range; "1" to "10" are the numbered
// markers.
//
// Every function runs on the user-interface thread. None loads a sample page;
// the creating ones take records from the object pool.

#include "engine/projects/PlayListEntry.h"

#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

/// Highest marker number of the numbered-marker commands; a higher number
/// asks for a name.
constexpr int32_t kNumberedMarkerCount = 10;
/// String id of the text the marker-name dialog starts with ("Cursor").
constexpr long kMarkerNameTextId = 1901;

/// A new marker at `position` named `name` (at most 29 characters), a copy
/// of `model` when one is given, inserted sorted (InsertCursorSorted); the
/// marker count grows by 1. It becomes the current marker
/// unless it is named "Sc" (any case). Null for a null project or a failed
/// record; a project that is neither a wave project nor a slideshow reports
/// "NewCursorEntry" as an internal error and gives null.
PlayListEntry* NewCursorEntry(
    ProjektInfo* project, int32_t position, const char* name, const PlayListEntry* model);

/// The first marker whose name equals `name` exactly (case counts), or null
/// (also for a null project or name).
PlayListEntry* FindCursorEntry(const ProjektInfo* project, const char* name);

/// The position of the marker named `name`, -1 when there is none.
int32_t GetCursorEntryPos(const ProjektInfo* project, const char* name);

/// Ors `bits` into the flags of the marker named `name` (when it exists).
/// Gives -1 always.
int32_t SetCursorEntryFlags(ProjektInfo* project, const char* name, uint32_t bits);

/// Whether marker `a` stands before marker `b` in a marker list: by
/// position, and at one position by name (byte order). Markers of one
/// position thus keep one order whatever the order of their making, so that
/// a saved list comes back from its file as it was.
bool CursorEntryBefore(const PlayListEntry* a, const PlayListEntry* b);

/// Links an unlinked marker into the marker list in CursorEntryBefore's
/// order, before the markers of the same position and name. The marker
/// count is not changed.
void InsertCursorSorted(ProjektInfo* project, PlayListEntry* marker);

/// Puts the marker list back in CursorEntryBefore's order after positions
/// were changed in place; markers of the same position and name keep their
/// order. Nothing else changes.
void SortCursorEntries(ProjektInfo* project);

/// Moves `marker` (on the project's marker list) to `position`: unlinks it,
/// sets start and end and links it back sorted. Nothing else changes.
void SetCursorEntryPos(ProjektInfo* project, PlayListEntry* marker, int32_t position);

/// Copies into `target` every marker of `source` with from <= position <= to,
/// at position - from, each with its kind, object id, link id and kind and chapter data.
void CopyCursorEntries(const ProjektInfo* source, ProjektInfo* target, int32_t from, int32_t to);

/// Copies into `target` every marker of `source` except "S" and "E", at
/// position + offset, by name only.
void ShiftCursorEntries(const ProjektInfo* source, ProjektInfo* target, int32_t offset);

/// When the marked range is not empty: a new "S" marker at its start and a
/// new "E" marker at its end; the markers are redrawn.
void CreateRangeMarkers(ProjektInfo* project);

/// Sets numbered marker `n` (1 to 10, named "%ld") at the start of the marked
/// range, or at the play position while playing or with `atPlayPosition`.
/// Above 10 the marker-name dialog asks for the name (Cancel: an empty name).
/// An existing marker of that name moves there; else a new one of kind 5 is
/// made. An undo copy is taken when the position came from the marked range.
void SetCursorEntry(ProjektInfo* project, int32_t n, bool atPlayPosition);

/// Moves the start marker and the range start to numbered marker `n` and
/// centres the first track's active view there; nothing unless both markers
/// exist.
void GotoCursorEntry(ProjektInfo* project, int32_t n);

/// Marks bar `n` (from 1) of the grid: the start marker moves to (n - 1) x
/// bar length, the end marker to n x bar length, and the marked range follows.
/// Only with the grid switched on and a grid length other than 0. A missing
/// start or end marker is not made; the marked range is the bar all the same.
void SetRangeToBar(ProjektInfo* project, int32_t n);

/// With `scrollOnly`, centres the first track's active view on the start
/// marker. Else the start marker moves to `position` on the frame grid
/// (nearest), the marked range follows, and when nothing plays the frame at
/// the unsnapped position is rendered. Nothing without a start marker.
void SeekStartMarker(ProjektInfo* project, int32_t position, bool scrollOnly);

/// The seek of the transport slider. While dragging (`dragEnd` false) the
/// start marker and the project's cursor (the marked range's start) move to
/// `position` snapped to the frame grid, the marker list stays sorted, the
/// position line (when it moved) and the markers are redrawn and, unless
/// something plays, the frame at the unsnapped position is rendered. At the
/// drag end only the active view scrolls to show the start marker. Nothing
/// without a project or its start marker.
void MoveStartMarkerTo(ProjektInfo* project, int32_t position, bool dragEnd);

/// Range start and end from the "S" and "E" markers (nothing unless both
/// exist); an end marker before the start marker first moves to the project
/// length. During a key-held preview the range is left as it is.
void SyncRangeFromMarkers(ProjektInfo* project);

/// Moves "S" and the range start to `start`, "E" and the range end to `end`
/// (a missing marker is not made) and redraws the markers.
void SetRangeMarkers(ProjektInfo* project, int32_t start, int32_t end);

/// The common marker move. Places `marker` at `position` (beyond the project
/// length: the length grows to it with `extend`, else the position is clamped
/// to the length), then:
/// - another marker than "S" and "E": a new millisecond position raises the
///   change counter and takes an undo copy; unless `keepRange` the marked
///   range collapses onto it; the start marker takes the current marker's
///   position and the range follows the markers;
/// - "S" or "E": the range follows the markers; `object`, when given, follows
///   the range (FollowRange).
/// Scrolls the first track's active view when the program's option asks for
/// it and `marginPercent` is not negative, redraws the markers and the
/// position line, asks playback to resynchronise (unless `keepRange`) and
/// renders the frame when nothing plays.
void PlaceCursorEntry(ProjektInfo* project, PlayListEntry* marker, int32_t position, int32_t marginPercent,
    bool keepRange, PlayListEntry* object, bool extend);

/// PlaceCursorEntry for the marker named `name`, without an object record.
/// Gives 1, or 0 when the project, the marker or the project's view window is
/// missing (nothing is moved then).
int32_t MoveCursorEntry(ProjektInfo* project, const char* name, int32_t position, int32_t marginPercent,
    bool keepRange, bool extend);

/// Makes an object record follow the marked range: its source start and end
/// take the range's start and end, and its timeline start and end move by the
/// same two differences.
void FollowRange(const ProjektInfo* project, PlayListEntry* object);

} // namespace vistrel
