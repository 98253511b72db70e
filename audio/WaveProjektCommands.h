#pragma once
// The destructive processes that the wave project's own menu runs.

#include <cstdint>

namespace vistrel {

struct ProjektInfo;

/// Command ids of the wave project's menu.
constexpr uint32_t kCommandHalveVolume = 32868;
constexpr uint32_t kCommandDoubleVolume = 32869;
constexpr uint32_t kCommandReverse = 32871;
constexpr uint32_t kCommandNormalize = 32873;

/// Stops playback, then runs the process of `command` on the wave project
/// in place: the volume halved or doubled, the marked range reversed, the
/// project normalized. Nothing for a null project, another kind, a project
/// of length 0 or another command.
/// Thread: the user-interface thread.
void RunWaveProjektCommand(ProjektInfo* project, uint32_t command);

} // namespace vistrel
