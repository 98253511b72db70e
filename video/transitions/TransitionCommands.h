#pragma once
// The transition commands of a slideshow's first track: a transition
// chosen from a popup, copied to every place, chosen at random, and the
// lengths of one or all transitions and of picture objects (their
// transitions follow). Each command that changed the project takes one
// undo copy; a command that changed nothing takes none.
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

class CTransitionInfo;
struct PlayListEntry;
struct ProjektInfo;

/// Command 34600 + `index` on `object` (the document's current object):
/// the transition of menu index `index` after it, or before it when the
/// storyboard has set its intro marker. Always true.
bool ApplyTransitionFromMenu(ProjektInfo* project, PlayListEntry* object, int32_t index);
/// Applies `description` at `object` (as its intro when `asIntro`) unless
/// the present transition there is the same, keeping the present length
/// (except for a matte or a present length of 0); counts the change.
bool ApplyTransitionIfDifferent(ProjektInfo* project, PlayListEntry* object, CTransitionInfo& description,
    bool asIntro);
/// Command 33870: the transition after `object` at every place of the
/// first track, the intro included.
bool CopyTransitionToAll(ProjektInfo* project, PlayListEntry* object);
/// Command 33871: a random built-in, plug-in or user transition at every
/// place of the first track. The generator is seeded with the clock.
bool RandomTransitions(ProjektInfo* project, PlayListEntry* object);

/// The lengths of the length dialog in transition mode.
bool SetTransitionLengthWith(ProjektInfo* project, PlayListEntry* object, int32_t length, CTransitionInfo& description);
bool SetTransitionLength(ProjektInfo* project, PlayListEntry* object, int32_t length);
bool SetScaledTransitionLength(
    ProjektInfo* project, PlayListEntry* object, int32_t length, double factor, CTransitionInfo& description);
bool SetAllTransitionLengths(ProjektInfo* project, int32_t length);

/// The lengths of the length dialog in picture mode.
bool SetPictureObjectLength(ProjektInfo* project, PlayListEntry* object, int32_t length, bool redraw);
bool SetAllPictureLengths(ProjektInfo* project, int32_t length);

/// The document's transition command `id` (34600..34999, 33870, 33871) on
/// `object`; false when it is none of them or did nothing.
bool RunTransitionCommand(ProjektInfo* project, PlayListEntry* object, uint32_t id);

} // namespace vistrel
