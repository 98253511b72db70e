#pragma once
// Splitting stereo into mono: a stereo wave project (or a range of it)
// becomes two mono wave projects, one per channel; in a slideshow the first
// selected stereo object is replaced by two mono objects on neighbouring
// tracks that play those two projects.
//
// Thread: the user-interface thread; playback is stopped first.

#include <cstdint>

namespace vistrel {

struct ProjektInfo;
struct SampleInfo;

/// On a wave project: the range [start, end) of its stereo first track
/// becomes two new mono wave projects named "<name>_Left" and
/// "<name>_Right" (".RAP" in memory with `inMemory`, else ".HDP"; a number
/// after "_Left" and "_Right" while that name is open) in the project's
/// folder, handed out through `leftOut` and `rightOut` when given. A mono
/// project is not split: "Cannot split Channels in a mono project!", 0.
/// On a slideshow: the first selected object (tracks in order) whose
/// source has two channels is replaced by a "_Left" object on its track
/// and a "_Right" object on the next track (a free track further down, or
/// a new one, when that is occupied there), which keep its settings; an
/// undo copy follows. A slideshow without such an object is left as it is
/// (1). 0 on failure or cancel (no new project is left open).
int SplitStereoToMono(ProjektInfo* project, int32_t start, int32_t end, bool noWindow, bool inMemory,
    ProjektInfo** leftOut, ProjektInfo** rightOut);

/// Copies `count` frames of the stereo `source` from frame `start` into
/// the mono tracks `left` and `right` from 0, with the progress
/// "Converting..."; stops when the progress is cancelled. Nothing for a
/// count of 0 or less or a width other than 1, 2 or 4 bytes.
void SplitStereoFrames(SampleInfo* source, SampleInfo* left, SampleInfo* right, int64_t start, int64_t count);

/// The document's command 33589: the marked range (the whole project when
/// it is empty) of the project, when CanSplitStereo allows.
void SplitStereoCommand(ProjektInfo* project);

} // namespace vistrel
