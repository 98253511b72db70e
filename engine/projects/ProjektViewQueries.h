#pragma once
// Small questions the windows ask about a project and its tracks: whether a
// project is shown in a window, which view record of a track belongs to the
// project's active view, and the short name a track label shows for a
// source file.
//
// Thread: the document thread. Nothing here allocates engine records or
// loads a sample page.

#include <cstdint>
#include <string>
#include <string_view>

namespace vistrel {

struct ProjektInfo;
struct SampleInfo;

/// True when `project` exists, has an arranger view and is not the hidden
/// clipboard project "VirtClip" (name compared without regard to case).
bool IsProjektShown(const ProjektInfo* project);

/// The view record of `track` for the project's current view index (a
/// negative index counts as 0, one past the last view as the last); null
/// when the project or the track is missing or the track is linked into no
/// list.
int32_t* GetTrackViewOfActiveView(const ProjektInfo* project, SampleInfo* track);

/// The name a track label shows for `path`: for a ".syn" file its file name
/// without extension, otherwise the name of the folder holding the file.
/// False, with `out` untouched, for an empty input.
bool GetPathDisplayName(std::string_view path, std::string& out);

} // namespace vistrel
