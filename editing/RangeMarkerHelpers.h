#pragma once
// Small operations on a project's stored ranges, markers and objects: a
// unique name for a new stored range, the object under a time position of
// a slideshow, and the removal of markers (one, or all of a span whose name
// holds a given part, such as the "Beat" markers before they are placed
// again).
//
// Thread: the user-interface thread. Nothing here loads a sample page.

#include <cstddef>
#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

/// Characters of a range name buffer, with the terminating zero.
constexpr size_t kRangeNameBytes = 260;

/// 1 when a stored range of `project` is named `name` (case ignored), else 0.
int32_t RangeNameExists(const ProjektInfo* project, const char* name);

/// Leaves an unused `name` as it is. A used one becomes "<stem> <n>" for the
/// first unused n of 2 .. 99, the stem being the name's leading letters
/// ("Chorus" -> "Chorus 2", "Take1" -> "Take 2"); when all are used it ends
/// as "<stem> 99". `name` is a buffer of `size` bytes (at most 260 are used).
void MakeUniqueRangeName(const ProjektInfo* project, char* name, size_t size = kRangeNameBytes);

/// The first object of a slideshow, track by track, whose start <= position
/// <= its effective end (the end as drawn by the arranger, else its end)
/// and which has a source project; null for another kind of project.
PlayListEntry* FindObjectAtPosition(const ProjektInfo* project, int32_t position);

/// Removes `marker` from the project's markers and frees it; the project's
/// current marker becomes none when it was this one.
void DeleteCursorEntry(ProjektInfo* project, PlayListEntry* marker);

/// Removes every marker whose position lies in from .. to (both included)
/// and, when `namePart` is given, whose name contains it (case counts);
/// with `redraw` the markers are drawn again.
void DeleteCursorsInRange(ProjektInfo* project, int32_t from, int32_t to, const char* namePart, bool redraw);

} // namespace vistrel
