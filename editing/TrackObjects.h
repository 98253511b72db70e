#pragma once
// Operations on the objects of a slideshow's tracks: one small operation,
// chosen by a code, applied to the objects of one track, and the commands
// that run it over the tracks of a project and then redraw, count the change
// and take an undo copy. Also the splitting and regrouping of objects that
// these operations build on.
//
// Thread: the user-interface thread. Only the removal of an object takes the
// engine lock; every list change takes the list lock.

#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

/// Codes of TrackObjectOperation. "Overlapping" means start < to and
/// end > from.
enum class TrackOperation : int32_t {
    RemoveSelected = 1, ///< removed; the track's contents change
    SelectOverlapping = 2,
    DeselectOverlapping = 3, ///< also flagged changed; true when one was selected
    ToggleSelection = 4, ///< every object
    Lock = 5,
    Unlock = 6,
    SplitAt = 7, ///< selected objects with start < from < end, split at from
    SetSnapOffset = 8, ///< snap offset := from - start
    RemoveUnselected = 9, ///< removed; the track's contents change
    DuplicateSelected = 10,
    Group = 11, ///< previous group id := low 16 bits of the group id; group id := from
    Ungroup = 12, ///< group id := previous group id; previous := 0; deselected
    SelectGroup = 13, ///< objects of group `from`: selected, placeholder flag cleared
    SetColour = 14, ///< first colour := from; every object of the track redrawn
    SetName = 15, ///< name := `text`
    Nothing16 = 16,
    Nothing17 = 17,
    SetSecondColour = 18, ///< second colour := from; every object of the track redrawn
    Nothing19 = 19,
    DuplicateDragMarked = 20, ///< objects with kEntryDragMark
};

/// Applies `code` to the objects of `track` in list order (the next object is
/// fetched before the current one may be removed or split); "selected"
/// operations touch only objects with kEntrySelected. `from` and `to` are
/// positions or, for some codes, a value (group id, colour); `text` is the
/// name of SetName, cut on a character boundary to fit. Gives true only for
/// DeselectOverlapping when one of the objects had been selected. Objects
/// whose copy or split part cannot be made (pool exhausted) stay as they
/// were. Nothing for a null track.
bool TrackObjectOperation(
    SampleInfo* track, int32_t from, int32_t to, TrackOperation code, const char* text = nullptr);

/// A full copy of `object` (copy mode 5, own plug-in graph) linked directly
/// after it on `track`: the object loses kEntrySelected and kEntryDragMark and
/// gains kEntryDuplicated; the copy loses kEntryLocked and gains
/// kEntryNewCopy and kEntryDuplicated, and keeps the group id until
/// RegroupCopies runs. The track's object count and the user count of the
/// copy's source track rise. 1, or 0 when no record can be taken (nothing
/// changes).
int DuplicateObjectInPlace(SampleInfo* track, PlayListEntry* object);

/// Splits `object` at `position` (callers guarantee start < position < end).
/// The object keeps [start, position), loses its fade-out and the selection
/// and kEntryNewCopy; the new right part [position, end) keeps the selection,
/// gains kEntryNewCopy, a new object id, a user lock on its source track and
/// is inserted in start order. Later objects of the track in the same group
/// gain kEntryNewCopy, so that RegroupCopies puts them with the right part.
/// Gives the right part, or null when no record can be taken (nothing
/// changes).
PlayListEntry* SplitObjectAt(SampleInfo* track, PlayListEntry* object, int32_t position);

/// Gives the objects marked kEntryNewCopy new group ids (and new previous
/// group ids) not used by any open slideshow, one per old id, so that the
/// marked members of one old group stay together; then clears
/// kEntryNewCopy on every object of the project.
void RegroupCopies(ProjektInfo* project);

/// True when an object of an open slideshow carries `id` as its group id
/// or its previous group id.
bool SlideshowsUseGroupId(int32_t id);
/// The lowest group id from `counter` on that no open slideshow uses; the
/// counter moves past it. 0 when the ids are used up.
int32_t NextFreeGroupId(int32_t& counter);

/// Zeroes both change counters of every track.
void ClearTrackChangeCounters(ProjektInfo* project);

/// The commands below act only on slideshows and skip protected tracks
/// (kTrackProtected) unless said otherwise. Each ends as listed: a redraw
/// through the shell, the change counter raised where said, and an undo
/// copy (CreateUndoProjekt).

/// Removes the selected objects (`selected` true) or the others (false).
/// Redraws the changed tracks, or the whole project in display type 0;
/// change counter + 1.
void DeleteSelectedObjects(ProjektInfo* project, bool selected);
/// Locks the selected objects; change counter + 1.
void LockSelectedObjects(ProjektInfo* project);
/// Unlocks the selected objects; the change counter stays.
void UnlockSelectedObjects(ProjektInfo* project);
/// Duplicates in place the selected objects (DuplicateSelected) or the
/// drag-marked ones (DuplicateDragMarked), then RegroupCopies; change
/// counter + 1. Other codes do nothing.
void DuplicateObjectsInPlace(ProjektInfo* project, TrackOperation code);
/// Toggles the selection of every object; the change counter stays.
void ToggleSelection(ProjektInfo* project);
/// Gives the selected objects the first colour `colour` (0x00BBGGRR);
/// change counter + 1.
void SetSelectedObjectsColor(ProjektInfo* project, uint32_t colour);
/// Shows the colour dialog (opened on black) and, when the user confirms a
/// colour, gives it to the selected objects (SetSelectedObjectsColor): 1.
/// 0 when the dialog is cancelled, and for anything but a slideshow.
int32_t ChooseObjectColor(ProjektInfo* project);
/// When the marked range is empty, sets the snap offset of the selected
/// objects to the range start; change counter + 1. Nothing otherwise.
void SetSnapOffsetAtRangeStart(ProjektInfo* project);
/// DeselectOverlapping over (from, to) on every track, protected ones
/// included; gives the result of the last track visited. No redraw, no
/// undo copy.
bool DeselectObjectsInRange(ProjektInfo* project, int32_t from, int32_t to);

} // namespace vistrel
