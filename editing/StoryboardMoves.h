#pragma once
// Moving, cutting, copying, pasting and deleting whole slides of the
// storyboard. A slide is more than its object on the storyboard row: a
// sound on the next track with the same group id, a title or sound that
// starts under it, a transition object after it and the transitions that
// join it to its neighbours. A move record holds one slide's objects with
// copies of their transitions; records are taken out of their tracks (the
// neighbours are joined again), inserted at a storyboard index (the slide's
// transitions written back) and freed.
//
// The storyboard clipboard is one record list kept in the engine state
// (EngineInfo::storyboardClipboard) from one cut or copy to the next.
//
// Thread: the user-interface thread.

#include "editing/StoryboardTransitions.h"
#include "engine/core/Lists.h"

#include <cstdint>
#include <memory>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

/// One object of a move record.
struct StoryboardMoveEntry {
    ListNode node;
    PlayListEntry* object = nullptr; ///< the object, or its copy
    std::unique_ptr<StoredTransition> ownTransition; ///< the transition leading out of it
    PlayListEntry* previous = nullptr; ///< the object before it (no transition object; none in copies)
    std::unique_ptr<StoredTransition> previousTransition; ///< read from `previous`
    PlayListEntry* next = nullptr; ///< the object after it, only without a previous one
    SampleInfo* track = nullptr; ///< none in copies
    int32_t trackNumber = 0; ///< the group sound counts as the slide's track number + 1
    ProjektInfo* project = nullptr; ///< none in copies
};

/// One slide: its first entry is the slide itself, a group sound and a
/// companion follow when they exist.
struct StoryboardMoveRecord {
    ListNode node;
    ListHeader entries;
    int32_t entryCount = 0;
};

/// A list of move records with its count.
struct StoryboardRecordList {
    ListHeader* list;
    int32_t* count;
};

/// The engine's storyboard clipboard (needs the engine state).
StoryboardRecordList StoryboardClipboard();

/// Link kinds of the storyboard companions.
constexpr int32_t kLinkKindSlide = 1;
constexpr int32_t kLinkKindCompanion = 4;
/// Source kinds of an object that may start under a slide: title, sound and
/// MIDI.
constexpr int32_t kCompanionKindMask = 0x1002B;

/// Every object of the project loses its link kind; each picture or video
/// of the first track gets link kind 1 and the title, sound or MIDI object
/// starting under it link kind 4 with the slide's link id.
void LinkStoryboardCompanions(ProjektInfo* project);
/// For a picture or video: the object on any track with link kind 4 and its
/// link id; else null.
PlayListEntry* FindCompanionObject(const ProjektInfo* project, const PlayListEntry* object);

/// The record of the slide `object` on `track` of `project`; as a `copy` it
/// holds fresh duplicates and no places. Null when an allocation fails
/// (nothing of the objects is deleted).
StoryboardMoveRecord* NewStoryboardMoveRecord(
    PlayListEntry* object, SampleInfo* track, ProjektInfo* project, bool copy);
/// Links the companions, builds the record and appends it to `records`;
/// false when the record could not be built.
bool AddStoryboardMoveRecord(
    StoryboardRecordList records, PlayListEntry* object, SampleInfo* track, ProjektInfo* project, bool copy);
/// Takes the objects of every record out of their tracks and joins what was
/// around them. The records then hold the objects.
void TakeOutStoryboardRecords(StoryboardRecordList records);
/// Inserts the records' objects at storyboard `index` of track `trackNumber`,
/// one slide after another; as `copy` the records keep their objects and
/// duplicates go in.
void InsertStoryboardRecords(
    StoryboardRecordList records, ProjektInfo* project, int32_t trackNumber, int32_t index, bool copy);
/// Empties a record list; with `deleteObjects` the held objects are freed
/// too (their sources unlocked).
void FreeStoryboardRecords(StoryboardRecordList records, bool deleteObjects);
/// Shifts every object of `record` by `distance` samples on the grid.
void MoveRecordObjectsTo(StoryboardMoveRecord* record, ProjektInfo* project, int32_t distance);

/// Commands on the first selected object of a slideshow; each change ends
/// with the view ends, a redraw, an undo copy and a raised change count.
/// Delete takes every selected slide of that object's track, and selects
/// the slide that follows them (else the one before) without the other
/// slides of its group.
void DeleteSelectedObject(ProjektInfo* project);
void CutStoryboardObject(ProjektInfo* project);
/// Copies the selected slide into the clipboard; the project does not change.
void CopyStoryboardObject(ProjektInfo* project);
/// Inserts copies of the clipboard in front of the selected slide, or at the
/// end of the first track without a selection. The clipboard keeps its
/// records.
void PasteStoryboardObjects(ProjektInfo* project);
bool CanPasteStoryboard();
/// The object after `object` on its track when it continues it exactly
/// (same source, its source start at this object's source end); else null.
PlayListEntry* FindContinuation(const PlayListEntry* object);
/// The selected object takes over the next object that continues it.
void JoinWithNextObject(ProjektInfo* project);
bool CanJoinWithNext(const ProjektInfo* project);

} // namespace vistrel
