#pragma once
// Opening the title editor on a title object, inserting a new title from
// the title folder, and removing a title that the editor discarded.
// Thread: the user-interface thread.

#include <cstdint>
#include <string>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

/// Makes `object` the only selected object of `project`, stops playback and
/// runs the title editor on it. On OK the object takes (at most 29
/// characters of) the name built from its text, is flagged for a redraw,
/// and the project counts a change, is redrawn and gets an undo copy.
/// Gives QDialog::Accepted or QDialog::Rejected.
int EditTitleObject(PlayListEntry* object, ProjektInfo* project);

/// When `*object` is a title whose record has the discard bit: removes it
/// from its track, redraws, counts a change, takes an undo copy and clears
/// the pointer. Gives the (possibly cleared) object.
PlayListEntry* RemoveDiscardedTitle(PlayListEntry** object, ProjektInfo* project);

/// The title file a new title takes from `folder`: "_design1.tpt", else
/// the first "_*.tpt", else the first "*.tpt", else the first "*.rtf"
/// (names compared without regard to case, in name order); empty when
/// there is none.
std::string FindDefaultTitleFile(const std::string& folder);

/// Inserts a title at `position` of `project` (null: the active project)
/// from the default title file of the title folder (asking for a file when
/// there is none), opens the editor on it and removes it again when the
/// editor discarded it; the project's change counter is then as before.
/// The new object, or null.
PlayListEntry* InsertDefaultTitle(ProjektInfo* project, int32_t position);

} // namespace vistrel
