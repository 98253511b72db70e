#pragma once
// Moving one object of a slideshow by a distance and a number of tracks
// through the drag engine (editing/ObjectDrag.h), as the insertion of dropped
// files and object files and the tools that line objects up do: the object
// is selected alone (with its group unless asked otherwise) for the one drag
// step, and the selection, its flags and the mouse mode are put back after.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

/// Flags of InsertEntryAt.
constexpr int32_t kMoveHonourLocks = 0x1; ///< locked objects refuse the move
constexpr int32_t kMoveUpdateLength = 0x2; ///< update the length and redraw (whole project after a move on)
constexpr int32_t kMoveWithoutGroup = 0x4; ///< the object's group does not move with it
constexpr int32_t kMoveMouseFlag = 0x8; ///< handed to the drag as its mouse flag
constexpr int32_t kMoveObjectMode = 0x10; ///< the move runs in the objects mouse mode

/// Moves `object` of `slideshow` by `distance` samples and `trackDelta`
/// tracks with one step of the drag engine. `passThrough` is the track of
/// the drag (its track index when the drag begins). Nothing for a null
/// object.
void InsertEntryAt(ProjektInfo* slideshow, int32_t distance, int32_t trackDelta, PlayListEntry* object,
    int32_t passThrough, int32_t flags);
/// ClearDragState, then InsertEntryAt.
void MoveEntryBy(ProjektInfo* slideshow, int32_t distance, int32_t trackDelta, PlayListEntry* object,
    int32_t passThrough, int32_t flags);
/// MoveEntryBy with the pass-through argument 0.
void MoveEntry(ProjektInfo* slideshow, int32_t distance, int32_t trackDelta, PlayListEntry* object, int32_t flags);
/// Moves the object along its own track, its speed captured as a drag
/// speed first.
void MoveEntryAlongTrack(
    ProjektInfo* slideshow, int32_t distance, PlayListEntry* object, int32_t passThrough, int32_t flags);
/// Clears the drag state of the program (the mouse mode stays).
void ClearDragState();

} // namespace vistrel
