#pragma once
// Read-only queries over the objects of a slideshow's tracks.
//
// Thread: the user-interface thread; nothing here changes the project.

#include <cstdint>

namespace vistrel {

struct ProjektInfo;

/// The greatest end over all objects of all tracks; 0 without objects or
/// for a null project.
int32_t GetArrangementEnd(const ProjektInfo* project);

/// The least start over all objects of all tracks, starting from the project
/// length (so at most the length); 0 for a null project.
int32_t GetArrangementStart(const ProjektInfo* project);

} // namespace vistrel
