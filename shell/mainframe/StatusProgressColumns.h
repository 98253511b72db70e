#pragma once
// The progress mark of the status area: which columns a progress position
// inverts. Pure arithmetic, so that the rules can be checked without a
// window.
//
// The status rectangle runs from `left` to `right`; its usable width is
// right - left - 2. A status area without width (a skin that gives it none)
// shows no progress at all.
//
// Thread: any.

#include <cstdint>
#include <optional>
#include <vector>

namespace vistrel {

/// The column of position `p` in the range lo..hi (hi below lo: a backward
/// range); none for an empty range, a position past `hi` or no width.
std::optional<int> ProgressColumn(int64_t p, int64_t lo, int64_t hi, int left, int right);

/// The column of a pointer's progress: `position` between `start` and `end`
/// (the pointer's progress range), counted in steps of the range per
/// column; none without width.
std::optional<int> PointerProgressColumn(int64_t position, int64_t start, int64_t end, int left, int right);

/// The columns to invert when the mark moves from `last` to `x`: x alone when
/// it is less than two columns on, else every column after `last` up to x;
/// nothing when x is `last`.
std::vector<int> ColumnsToInvert(int x, int last);

}  // namespace vistrel
