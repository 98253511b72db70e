#pragma once
// Undo copies of slideshows: snapshots of a project's arrangement, kept in
// the project's undo list, newest first.
//
// This is the first step of undo: taking and deleting copies. The copy holds
// the project's settings and one empty track per track with the track's
// view records and mixer settings; the copies of objects, stored ranges and
// markers, and undo, redo and restoring, come with the rest of undo.
//
// Thread: the user-interface thread.

namespace vistrel {

struct ProjektInfo;

/// Takes a copy of `project` after a change and puts it at the head of the
/// undo list (dropping undone states first, and the oldest copy when the
/// undo depth is reached); the redo count becomes 0. Gives the copy, or null
/// when the project is null, undo is switched off, or memory runs out (the
/// project is then unchanged).
ProjektInfo* CreateUndoProjekt(ProjektInfo* project);

/// Deletes one copy of `owner`'s undo list: its tracks, its ranges and
/// markers, and the record. Null reports "No ProjektInfo in
/// DeleteUndoProjekt".
void DeleteUndoProjekt(ProjektInfo* copy, ProjektInfo* owner);

/// Deletes the copies at the head of the undo list that are undone states,
/// as many as the redo count says; the redo count becomes 0.
void DropRedoSteps(ProjektInfo* project);

/// Deletes every copy of the project, from the head; the redo count becomes 0.
void DeleteAllUndoCopies(ProjektInfo* project);

} // namespace vistrel
