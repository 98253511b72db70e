#pragma once
// Undo and redo of slideshows by snapshots. After every change the code that
// made it takes a copy of the project's arrangement (tracks with their
// objects, view records and mixer settings, stored ranges, markers, the
// marked range, view positions and tempo); the copies live in the project's
// undo list, newest first, with the undo count beside the list. The redo
// count says how many copies at the head are undone states; the copy at
// position redo count (0 the head) is what the live project shows. Undo and
// redo restore one of these copies into the live project. Wave projects
// have no undo.
//
// A copy's tracks are 10-sample memory tracks; its objects are deep copies
// that refer to the live objects' source tracks (their user counts rise),
// so a copy duplicates no sample data.
//
// Thread: the user-interface thread. Undo and redo restore under the engine
// lock; taking a copy only reads the live project and takes no lock.

#include <cstdint>

namespace vistrel {

struct ProjektInfo;

/// Object copy modes of undo: a copy's objects get no play state; restored
/// objects are copied with the restore mode.
constexpr int32_t kUndoCopyMode = 8;
constexpr int32_t kUndoRestoreMode = 16;

/// Takes a copy of `project` after a change and puts it at the head of the
/// undo list: undone states are dropped first, and the oldest copy when the
/// undo count has reached the undo depth (a copy held by an audio effect's
/// undo record stays; the one before it goes instead). The redo count
/// becomes 0 and unused wave projects are closed. Gives the copy, or null
/// when the project is null, undo is switched off, or memory runs out (a
/// half-built copy is deleted again and the project is unchanged).
/// Allocates tracks and objects; loads no page.
ProjektInfo* CreateUndoProjekt(ProjektInfo* project);

/// One step back (UndoProjekt) or forward (RedoProjekt). 0 at once, without
/// a message, for a null project or a wave project. With undo switched off
/// shows message 1864; without a step left shows 1863 (undo) or 1862 (redo);
/// each gives 0 and changes nothing. Otherwise stops playback, moves the
/// redo count and restores the copy at the new position under the engine
/// lock, and gives RestoreUndoProjekt's result.
int32_t UndoProjekt(ProjektInfo* project);
int32_t RedoProjekt(ProjektInfo* project);

/// Makes the live `project` equal to `copy` (null: the copy at the redo
/// position; nothing and 0 when there is none): length, stored ranges and
/// markers, marked range, show-grid switch, a tempo below 201 that differs
/// (with the grid it implies), the track count (the first tracks are removed,
/// or tracks made like the first one are appended with the default mixer
/// settings), the objects of every track, view positions and the view
/// count. Gives 1 when the track count or the view count changed (the
/// caller rebuilds its views), else 0. The caller holds the engine lock and
/// has stopped playback.
int32_t RestoreUndoProjekt(ProjektInfo* project, ProjektInfo* copy);

/// Deletes one copy of `owner`'s undo list: its tracks with their objects
/// (source locks released), its ranges and markers, and the record; the
/// owner's undo count falls by 1. Null reports "No ProjektInfo in
/// DeleteUndoProjekt".
void DeleteUndoProjekt(ProjektInfo* copy, ProjektInfo* owner);

/// Deletes every copy from the oldest end; the redo count becomes 0.
void ClearUndoList(ProjektInfo* project);

/// Deletes the copies at the head of the undo list that are undone states,
/// as many as the redo count says; the redo count becomes 0.
void DropRedoSteps(ProjektInfo* project);

/// Deletes every copy of the project, from the head; the redo count becomes
/// 0. Used when the project itself is deleted.
void DeleteAllUndoCopies(ProjektInfo* project);

/// Copies the view positions (words 4 to 7 of each of the three view
/// records) of every track of `source` to the track of the same index of
/// `target`, as far as both have tracks.
void CopyTrackViews(ProjektInfo* target, const ProjektInfo* source);

} // namespace vistrel
