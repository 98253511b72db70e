#pragma once
// The marked range of a project (the block range editing works on), its
// keyboard moves, and the stored ranges: named ranges kept in a list sorted
// by start, taken raw from the object pool like markers.
//
// The markers and the track views that the range goes with are declared in
// their own headers, included here for the callers that use all three.
//
// Thread: the user-interface thread. Nothing here loads a sample page.

#include "editing/Markers.h"
#include "editing/RangesTrackViews.h"

#include <cstdint>

namespace vistrel {

struct BlockRange;
struct PlayListEntry;
struct ProjektInfo;

/// Highest number of the range-store command ("F1" to "F10").
constexpr int32_t kStoredRangeCount = 10;

/// A new stored range [start, end] with its value bounds and `name` (at most
/// 29 characters are kept), inserted sorted by start (before ranges of the same
/// start), made the current range; the range count grows by 1. Null for a
/// null project or a failed record; a project that is neither a wave project
/// nor a slideshow reports "NewRangeEntry" as an internal error.
PlayListEntry* NewRangeEntry(ProjektInfo* project, int32_t start, int32_t end, int32_t lowerBound,
    int32_t upperBound, const char* name);

/// The first stored range whose name equals `name` exactly, or null (also for
/// a null project or name).
PlayListEntry* FindRangeEntry(const ProjektInfo* project, const char* name);

/// Links an unlinked stored range into the range list by start, before the
/// ranges of the same start. The range count is not changed.
void InsertRangeSorted(ProjektInfo* project, PlayListEntry* range);

/// Copies into `target` the stored ranges of `source` with start >= from and
/// end <= to, shifted by -from, with their flags and range words. Ranges
/// named "All" are never copied.
void CopyRangeEntries(const ProjektInfo* source, ProjektInfo* target, int32_t from, int32_t to);

/// Copies every stored range of `source` (but "All") into `target`, shifted
/// by `offset`, under a name made unique among the target's ranges.
void ShiftRangeEntries(const ProjektInfo* source, ProjektInfo* target, int32_t offset);

/// Stores the marked range as "F<n>" (start, end and value bounds): an
/// existing range of that name takes it, else a new one is made; it becomes
/// current and an undo copy is taken. Nothing when the marked range is empty
/// or n is above 10.
void StoreRange(ProjektInfo* project, int32_t n);

/// Replaces the marked range with `range` (all eight words). The views show
/// the change when they exist.
void SetRange(ProjektInfo* project, const BlockRange& range);

/// SetRange with only start and end replaced; nothing when the project
/// length is 0.
void SetRangeBounds(ProjektInfo* project, int32_t start, int32_t end);

/// Kinds of the keyboard moves of the marked range (amounts in samples;
/// "left" amounts are usually negative). L is the project length.
enum class RangeMove : int32_t {
    Shift = 0, ///< both edges by the amount (left: not below 0; right: not beyond L)
    Start = 1, ///< the start edge (right: the end follows when passed)
    End = 2, ///< the end edge (left: the start follows when passed)
    Collapse = 3, ///< left: onto the start; right: onto the end
    ToEdge = 4, ///< left: start := 0; right: end := L
    Mirror = 5, ///< the range's own length to the left or right, when it fits
    ToEnds = 6, ///< collapse at 0 or at L
    All = 7, ///< left: nothing; right: [0, L]
    Set = 9, ///< left: start := amount; right: nothing
};

/// The keyboard moves of the marked range. Nothing when the project length
/// is 0. While a range drag of the mouse tool runs, only the saved range is
/// set to the marked range. Otherwise the moved range is sent to the peer
/// programs, playback resynchronises and SetRange takes it; then the saved
/// range := the marked range.
void MoveRangeLeft(ProjektInfo* project, RangeMove kind, int32_t amount);
void MoveRangeRight(ProjektInfo* project, RangeMove kind, int32_t amount);

/// Set by the range mouse tool from button-down to button-up; the keyboard
/// moves leave the range alone meanwhile.
void SetRangeDragRunning(bool running);
bool RangeDragRunning();

} // namespace vistrel
