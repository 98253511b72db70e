#pragma once
// Splitting the objects of a slideshow at a position, and the per-track
// object rules of range editing: opening a gap, deleting a span (closing
// it or not) and keeping only a span.
//
// Every split follows SplitObjectAt (TrackObjects.h): the left part loses
// its fade-out and keeps a fade-in of at most its new length, the right
// part loses its fade-in, keeps a fade-out of at most its new length and
// the selection, and starts in the source where the left part ends.
//
// Thread: the user-interface thread; removals take the engine lock.

#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

/// Modes of SplitObjectsAtRangeStart.
constexpr int32_t kSplitCutObjects = 0; ///< "Cut objects": the selection as splitting gives it
constexpr int32_t kSplitKeepEnding = 1; ///< the right parts selected ("Delete object ending" removes them)
constexpr int32_t kSplitKeepBeginning = 2; ///< the left parts selected ("Delete object beginning")

/// Splits every object of `track` with start < position < end. False as
/// soon as one split fails.
bool SplitTrackObjectsAt(SampleInfo* track, int32_t position);
/// Splits at the range start p: the selected objects that contain p, or
/// every object containing p when no selected object touches p (modes 1 and
/// 2 deselect everything first). Mode 1 selects the right parts, mode 2 the
/// left parts. Then regroups, redraws, counts the change and takes an undo
/// copy. True when an object was split.
bool SplitObjectsAtRangeStart(ProjektInfo* project, int32_t mode);

/// Splits at `from`, then moves every object with start >= from right by
/// to - from.
bool InsertTrackSpace(SampleInfo* track, int32_t from, int32_t to);
/// Splits at `from` and at `to`, removes every object with from <= start <
/// to and, with `close`, moves every object with start >= to left by
/// to - from.
bool DeleteTrackRange(SampleInfo* track, int32_t from, int32_t to, bool close);
/// Splits at `from` and at `to`, removes every object outside [from, to)
/// and moves the rest left by `from`.
bool ExtractTrackRange(SampleInfo* track, int32_t from, int32_t to);

} // namespace vistrel
