#pragma once
// The hidden clipboard projects of the range clipboard: one wave project
// "Clip" for wave projects and one slideshow "VirtClip" for slideshows. Each
// is an ordinary project of its kind with a document of its own that shows
// no window; it is replaced by the next Copy or Cut of its kind.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

struct ProjektInfo;

/// Flags of FindProjektByName.
constexpr int32_t kFindWaveProjekts = 1;
constexpr int32_t kFindSlideshows = 2;

/// The names of the two clipboards.
inline constexpr const char* kWaveClipboardName = "Clip";
inline constexpr const char* kSlideshowClipboardName = "VirtClip";

/// The first open project named `name` (without regard to case) among the
/// wave projects (flag 1) and then the slideshows (flag 2); null for none.
ProjektInfo* FindProjektByName(const char* name, int32_t flags);
/// The open clipboard of project kind `kind` (1 "Clip", 2 "VirtClip"); null
/// for none and for other kinds.
ProjektInfo* GetClipboardProjekt(int32_t kind);
/// True when `project` is the clipboard of its kind.
bool IsClipboardProjekt(const ProjektInfo* project);
/// A new, empty clipboard of `project`'s kind, `length` frames long with as
/// many tracks as `project`, after closing the old one. Null with a message
/// when the old one cannot be closed; null when none could be made (a
/// slideshow clipboard held in memory is tried once more on files).
ProjektInfo* CreateClipboardProjekt(ProjektInfo* project, int32_t length);
/// True when every track of `project` agrees in being stereo with the
/// clipboard track it pairs with (track i with clipboard track i modulo the
/// smaller track count); otherwise a message and false.
bool ClipChannelsMatch(const ProjektInfo* project, const ProjektInfo* clipboard);

} // namespace vistrel
