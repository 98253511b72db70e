#pragma once
// Object groups of a slideshow: grouping and ungrouping the selected
// objects, and giving a project group ids that no
// other open slideshow uses (before its objects are pasted elsewhere).
// Group ids run from 1 to 59999; 0 means no group.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

struct ProjektInfo;

/// True when an object of `project` carries `id` as group id or previous
/// group id.
bool ProjektUsesGroupId(const ProjektInfo* project, int32_t id);
/// True when an open slideshow other than `exceptProject` (null: none
/// excepted) uses `id`.
bool GroupIdUsedElsewhere(const ProjektInfo* exceptProject, int32_t id);
/// Every object whose group id or previous group id is `oldId` gets `newId`
/// there.
void ReplaceGroupId(ProjektInfo* project, int32_t oldId, int32_t newId);
/// Each group id (and previous group id) of `project` that another open
/// slideshow uses is replaced throughout the project by a free one.
void MakeGroupIdsUnique(ProjektInfo* project);

/// The selected objects of the unprotected tracks join one new group; each
/// keeps its old group id as its previous one. Change counted, redraw, undo
/// copy.
void GroupSelectedObjects(ProjektInfo* project);
/// The selected objects of the unprotected tracks go back to their previous
/// group and are deselected. Change counted, redraw, undo copy.
void UngroupSelectedObjects(ProjektInfo* project);
} // namespace vistrel
