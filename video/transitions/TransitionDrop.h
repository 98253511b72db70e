#pragma once
// A transition file dropped on a picture object.

#include <cstdint>
#include <string>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

/// Applies the dropped file `path` (type `typeId`: 204 a user transition
/// file, read into the object; 104 a plug-in transition file or 45 a matte
/// video of the transition folder, applied with the length of the object's
/// present transition) to `target` of `slideshow`. With the intro marker on
/// the object the intro is meant. The transition's length in samples, or -1
/// when nothing could be applied. Files outside the transition folder are
/// taken only as user transition files, which are data.
int32_t ApplyDroppedTransitionFile(ProjektInfo* slideshow, PlayListEntry* target, const std::string& path,
    int32_t typeId);

} // namespace vistrel
