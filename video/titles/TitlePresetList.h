#pragma once
// The process-wide sorted list of title presets that the title editor
// offers, filled from the title folder; the application of a preset to a
// title object; a title kept as a preset (the last title settings among
// others); and the clone of a title project that a title is rendered into
// so that undo copies keep their picture.
//
// The list is ordered by version, then by description without regard to
// case; a preset equal to one already listed is not added. It lives for the
// whole process and is only added to.
// Thread: the user-interface thread; the list is guarded by its own lock.

#include "video/titles/TitlePresetFile.h"

#include <cstdint>
#include <string>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

/// Adds every ".tpt" file of `folder` to the preset list (in the order the
/// file system lists them; a file that cannot be read is skipped); with
/// `withSubFolders` every sub-folder too, recursively. Gives the number of
/// presets added.
int32_t ScanTitlePresetFolder(const std::string& folder, bool withSubFolders);

/// Writes `preset` to its path and adds a copy to the list unless an equal
/// one is there. 0 when the file cannot be written (nothing is added).
int32_t AddTitlePresetToList(const CTitlePreset& preset);

/// A copy of the preset at `index` (from 0) of the list; throws the
/// index-out-of-range exception outside the list.
CTitlePreset GetTitlePreset(int32_t index);

/// The number of presets in the list.
int32_t TitlePresetCount();

/// Applies `preset` to the title `object`: with `all` every effect group,
/// the layout, placement and the text; without it only the groups that are
/// on in the preset, the layout and placement only when none is on, and of
/// the text only the preset's character format and alignment. Switches the
/// key mode to the preset's key colour (recolouring text of the new
/// background colour), gives the object a clone of its title project and
/// renders the title at the monitor size. The rendering's result; 0 when
/// the object has no title record.
int32_t ApplyPresetToTitle(PlayListEntry* object, const CTitlePreset& preset, bool all);

/// Copies the title's look (version 21, its groups, key colour, layout,
/// placement) and its text into `preset`. 0 without a preset or record.
int32_t SaveTitleAsPreset(const PlayListEntry* object, CTitlePreset* preset);

/// The last title settings: what the editor's OK kept, and whether they
/// are valid.
CTitlePreset& LastTitleSettings();
bool& LastTitleSettingsValid();

/// A new title project with the name, folder, length, rate, tempo and title
/// file of `project`, its change count 0; null when none can be made.
ProjektInfo* CloneTitleProject(const ProjektInfo* project);

/// Gives the title `object` a clone of its title project as its source (the
/// old source track unlocked, the clone's locked). False, with the object
/// left on its project, when no clone can be made.
bool MoveTitleToClonedProject(PlayListEntry* object);

} // namespace vistrel
