#pragma once
// Markers, the marked range and the track views of a project: creating and
// finding markers, keeping the marker list sorted, and resetting the marked
// range and the views.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

struct BlockRange;
struct PlayListEntry;
struct ProjektInfo;

/// Words of a track's view record.
enum TrackViewWord : int {
    kViewTopValue = 4,
    kViewBottomValue = 5,
    kViewFirstSample = 6,
    kViewRightSample = 7,
    kViewPreviousTopValue = 12,
    kViewPreviousBottomValue = 13,
    kViewPreviousFirstSample = 14,
    kViewPreviousRightSample = 15,
    kViewActive = 16,
};

/// A new marker at `position` named `name` (at most 29 characters), a copy
/// of `model` when one is given, inserted sorted; it becomes the current
/// marker unless it is named "Sc" (any case). Null for a null project or a
/// failed record; a project that is neither a wave
/// project nor a slideshow reports "NewCursorEntry" as an internal error.
PlayListEntry* NewCursorEntry(
    ProjektInfo* project, int32_t position, const char* name, const PlayListEntry* model);

/// The first marker whose name equals `name` exactly, or null (also for a
/// null project).
PlayListEntry* FindCursorEntry(const ProjektInfo* project, const char* name);

/// Links an unlinked marker into the marker list by position, before the
/// markers of the same position. The marker count is not changed.
void InsertCursorSorted(ProjektInfo* project, PlayListEntry* marker);

/// Replaces the marked range with `range` (all eight words). The views show
/// the change when they exist.
void SetRange(ProjektInfo* project, const BlockRange& range);

/// Clears the marked range (bounds half the first track's largest and
/// smallest value) and shows the whole project in every view of every track.
void ResetRangeAndViews(ProjektInfo* project);

/// Marks the active view (the current view; below 1 counts as 0) of every
/// track: word 16 is 1 there and 0 in the other views.
void FlagActiveTrackView(ProjektInfo* project);

} // namespace vistrel
