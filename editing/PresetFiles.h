#pragma once
// Applying an effect preset file to an object: an object preset ("SAFX",
// "SIFX", "STFX", "S3FX"), a master effects file ("MAFX") or an older
// "AUFX" effect file.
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
/// effect chains. Gives 1,
/// or 0 for a null object, a short read, or an insert clip, whose objects
/// this reader does not place (nothing of the clip is applied then).
int ApplyPresetToEntry(const std::string& path, win::HMMIO file, PlayListEntry* object);

} // namespace vistrel
