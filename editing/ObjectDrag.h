#pragma once
// The object layer of arrangement editing: objects kept in start order on a
// track, and the drag engine that changes every selected object at once by
// one mouse step (move, trims, fades, volume, content shift), bounds the
// distance over all of them first, re-sorts the moved objects into their
// tracks, keeps objects that started or ended together aligned and rebuilds
// the crossfades and transition objects between neighbours.
//
// A drag lives from BeginObjectDrag through any number of ApplyObjectDrag
// steps to EndObjectDrag. Positions are samples of the project's timeline.
//
// Thread: the user-interface thread. List changes go through the list
// primitives; walks take no lock.

#include "engine/projects/PlayListEntry.h"

#include <cfloat>
#include <cstdint>
#include <unordered_map>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

/// Object flags of the drag engine (first flag word).
constexpr uint32_t kEntryCrossfadeOut = 0x80; ///< overlaps the next object
constexpr uint32_t kEntryCrossfadeIn = 0x100; ///< overlaps the previous object
/// Third flag word (the end-at-source-end bit, kEntryEndAtSourceEnd, is the
/// object record's).
constexpr uint32_t kEntryFadeOutIsCrossfade = 0x1;
constexpr uint32_t kEntryFadeInIsCrossfade = 0x2;
constexpr uint32_t kEntryRippleMark = 0x1000000;
constexpr uint32_t kEntryLengthOnGrid = 0x4000000;
/// State byte: never marked for a ripple.
constexpr uint8_t kEntryStateNoRipple = 0x4;

/// Mouse mode bits read by the drag: the two link modes and the stretch mode.
constexpr int32_t kMouseModeLinkNeighbours = 0x200;
constexpr int32_t kMouseModeLinkAll = 0x400;
constexpr int32_t kMouseModeStretch = 0x4000;

/// Lock bits of the lock option word ("Flags" of section "Factors"): which
/// edits a locked object refuses.
constexpr int32_t kLockMove = 0x8000;
constexpr int32_t kLockVolume = 0x10000;
constexpr int32_t kLockFades = 0x20000;
constexpr int32_t kLockTrims = 0x40000;

/// The edit kind of a drag; Move when none of the others.
enum class DragEdit { Move, TrimStart, TrimEnd, FadeIn, FadeOut, Volume, ContentShift };

/// The process-wide state of the drag under way (one at a time).
struct ObjectDragState {
    DragEdit edit = DragEdit::Move;
    PlayListEntry* grabbed = nullptr; ///< the object under the mouse when the drag began
    float baseSpeed = 1.0f; ///< the grabbed object's speed at drag begin
    float newSpeed = 1.0f; ///< the speed worked out for the current step
    float leastSpeed = FLT_MAX; ///< least and greatest drag speed of the selected audio objects
    float greatestSpeed = -FLT_MAX;
    int32_t grabbedLength = 0; ///< the grabbed object's end - start at drag begin
    int32_t rippleStart = 0; ///< the grabbed start and mouse position of a linked drag
    int32_t rippleMouse = 0;
    /// The speed each object had when the drag began.
    std::unordered_map<const PlayListEntry*, float> dragSpeeds;
    /// Armed by command 33041 for a slideshow: the next press selects a
    /// frame and hits no object; the release ends it.
    bool frameSelection = false;
};

/// Marks with kEntryRippleMark every object of the tracks around
/// `trackIndex` that meets `object` (within one video frame), and those
/// meeting them in turn; objects whose state byte refuses are left out.
void MarkRippleNeighbours(ProjektInfo* project, PlayListEntry* object, int32_t trackIndex);

/// The drag state of the program.
ObjectDragState& DragState();

/// The program's mouse mode word (kMouseMode* bits): one word with the
/// arranger's mode flags of the program settings, 0x402 at start-up.
int32_t& MouseMode();

/// Inserts `object` into the track's object list in start order and counts
/// it: in front of the first object whose start is greater than its own
/// (`beforeEqual` false: after all equal starts) or greater or equal
/// (`beforeEqual` true: before all equal starts). Nothing when either is null.
void InsertObjectSorted(PlayListEntry* object, SampleInfo* track, bool beforeEqual);

/// The timeline position at which the object's source runs out.
int32_t SourceEndPosition(const PlayListEntry* object);
/// True in the stretch mouse mode, for an object with its own stretch flag,
/// and for picture, visual-effect and title sources: objects not bounded by
/// their source's start.
bool IsFreeLengthObject(const PlayListEntry* object);

/// Sets the end-at-source-end and length-on-grid flags of an object of a
/// project in the frame-based time unit.
void UpdateLengthLimitFlags(PlayListEntry* object, ProjektInfo* project);
/// Gives the object the speed newSpeed x its drag speed / baseSpeed (or
/// newSpeed when baseSpeed is 0) within 0.5..2 and recomputes its source
/// positions from the unstretched ones. Nothing when newSpeed is 0.
void ApplyStretchFactor(ProjektInfo* project, PlayListEntry* object, float newSpeed, float baseSpeed);
/// Records every object's speed as its drag speed, the speed bounds of the
/// selected audio objects and the grabbed object's length and speed.
void CaptureDragSpeeds(ProjektInfo* project, PlayListEntry* grabbed);
/// Makes the object's source range the marked range of its source project,
/// which becomes the engine's active source project.
void ShowObjectSourceRange(ProjektInfo* sourceProject, PlayListEntry* object);

/// Marks the drag set: selected objects get the drag mark (transition objects
/// next to a trimmed edge are selected with them) and every ripple mark is
/// cleared; in a link mode a move also marks and selects the ripple set.
void BeginObjectDrag(
    ProjektInfo* project, PlayListEntry* grabbed, int32_t mouseSample, int32_t trackIndex, int32_t mouseFlags);
/// One drag step: bounds `distance` (in and out) over every object that takes
/// part, applies it, moves the changed objects `trackDelta` tracks into
/// `targetProject` and aligns the start and end groups. `reference` is a copy
/// of the grabbed object taken before the step. With `ignoreLocks` the lock
/// option word is not read.
void ApplyObjectDrag(ProjektInfo* dragProject, ProjektInfo* targetProject, int32_t& distance,
    int32_t trackDelta, const PlayListEntry* reference, PlayListEntry* grabbed, bool ignoreLocks);
/// Clears the drag marks; objects that were not marked lose their selection.
/// With `redraw` the selection changes are repainted.
void EndObjectDrag(ProjektInfo* project, bool redraw);

/// Keeps an object's crossfade flags only while it still overlaps the
/// neighbour, and marks which fades are crossfades.
void ValidateCrossfadeFlags(ProjektInfo* project);
/// Re-evaluates the crossfades of every track and places the transition
/// objects over the overlaps; `force` flags every crossfade pair changed.
void RebuildTrackTransitions(ProjektInfo* project, bool force);
/// Moves visual-effect objects and transition objects in front of the object
/// they belong to.
void ReorderAttachedObjects(ProjektInfo* project);

} // namespace vistrel
