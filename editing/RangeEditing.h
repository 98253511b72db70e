#pragma once
// Range editing of projects: how markers, stored ranges and track views
// follow an edit of the project's length.
//
// Thread: the user-interface thread.

#include "engine/services/EditingService.h"

#include <cstdint>

namespace vistrel {

struct ProjektInfo;

/// Makes the views of every track (as many per track as the project uses),
/// then the stored ranges, then the markers follow an edit of a project that
/// was `oldLength` long; the project's length is already the new one.
/// Delete removes [from, to), Insert puts to - from frames at from, Extract
/// keeps [from, to], Halve, Double and Scale (by `factor`, truncated)
/// change every position. "Whole project" below means [0, length].
/// In the storyboard layout only UpdateViewEnds runs.
void AdjustEntriesForEdit(
    ProjektInfo* project, int32_t oldLength, int32_t from, int32_t to, EditKind kind, double factor);

/// Sets the right edge of every view to the position under its right pixel
/// edge, growing the project length to it; nothing when the first track
/// holds no object. Every track of a view gets the edge of the first track
/// the view shows, those it does not show as well.
void UpdateViewEnds(ProjektInfo* project, bool redraw);

/// True when the project's display type shows it as a storyboard.
bool IsStoryboardLayout(const ProjektInfo* project);

} // namespace vistrel
