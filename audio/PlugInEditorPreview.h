#pragma once
// The offline plug-in editor's preview (play mode 14): a sound's range
// played through the editor's chain of plug-ins while the editor is open,
// without changing the sound.
//
// Thread: the user-interface thread; the fill runs where the playback unit
// fills its buffers.

#include <cstdint>

namespace vistrel {

struct PlaybackUnit;
struct ProjektInfo;

/// Fill routine of play mode 14: the next buffer of the unit's range
/// through the editor's chain. 0 once the range has been played.
int32_t FillPlugInEditorBuffer(PlaybackUnit* unit, uint8_t* buffer, int32_t bytes);

/// Starts playing [start, end) of the wave project `source` through the
/// editor's chain when nothing plays, else stops. True when it plays
/// afterwards.
bool TogglePlugInEditorPreview(ProjektInfo* source, int64_t start, int64_t end);

} // namespace vistrel
