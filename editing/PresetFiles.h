#pragma once
// Applying an effect preset file to an object: an object preset ("SAFX",
// "SIFX", "STFX", "S3FX"), a master effects file ("MAFX"), an older "AUFX"
// effect file, or an insert clip ("SCOI"), whose objects take the object's
// place with the object as their leader. The whole form is checked before
// anything is applied, and the members an object led before are removed
// only after the clip's objects were read.
//
// Thread: the user-interface thread.

#include "platform/win/Mmio.h"

#include <string>

namespace vistrel {

struct PlayListEntry;

/// Applies the preset file `path`, open as `file`, to `object`: the effect
/// chains of an "AUFX" form or of the "AUFX" lists of a master effects file
/// (sound sources only), and of an object preset the effect switches, the
/// active curve key, the fades and the title word of its "objc", its
/// picture settings, effect values and static switches, its title record,
/// its automation curves (a curve of the file replaces the object's curve
/// of that parameter) and, for an audio preset of a sound source, its
/// effect chains. An insert clip is read into the object's slideshow at the
/// object's track and start; the object then leads the clip's members,
/// which follow its track, start and length. Gives 1, or 0 for a null
/// object, a damaged file (reported, nothing applied) or a clip that
/// cannot be read or has no leader (none of its objects stay).
int ApplyPresetToEntry(const std::string& path, win::HMMIO file, PlayListEntry* object);

/// Opens the preset file at `path` (a failure reported when `report`) and
/// applies it to `object` under the engine lock. The result of
/// ApplyPresetToEntry, or 0 when the file cannot be opened.
int ApplyPresetFile(PlayListEntry* object, const std::string& path, bool report);
/// The same for video effect presets.
int ApplyVideoPresetFile(PlayListEntry* object, const std::string& path, bool report);
/// The same for title presets and insert clips; nothing (0) for an object
/// whose source is not a title.
int ApplyTitlePresetFile(PlayListEntry* object, const std::string& path, bool report);

} // namespace vistrel
