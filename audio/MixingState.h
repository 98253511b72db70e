#pragma once
// The process-wide state that the mixing kernels and the realtime helpers
// share: the clip counters, the first-write switch, the current master mix
// settings and playback project, and the two aux bus buffers.
//
// Thread: the mixing thread (the user-interface thread with wave-out, the
// refill timer thread under the engine lock otherwise). Nothing here takes a
// lock or allocates.

#include <cstdint>

namespace vistrel {

struct MasterMixSettings;
struct ProjektInfo;

/// Clamped samples since the counters were last cleared. A chain clears them
/// before it runs; the arrangement mixer reads left and right afterwards and
/// turns a nonzero one into a clip event.
struct ClipCounters {
    int32_t left = 0;
    int32_t right = 0;
    int32_t scratch = 0; ///< the sends and the single-channel gains count here
};

struct MixingState {
    ClipCounters clips;
    /// While nonzero the mixing kernels store their result instead of adding
    /// it (the first source mixed into an output that was not cleared).
    int32_t firstWrite = 0;
    /// Never null: the playing project's block or the static fallback block.
    MasterMixSettings* currentMaster = nullptr;
    ProjektInfo* playbackProject = nullptr; ///< null: nothing is prepared
    ProjektInfo* mixerProject = nullptr; ///< the project the mixer window shows
    /// The aux bus buffers (stereo, 16-bit), lent by the playback unit that
    /// owns them (SetAuxBusBuffers); null until then.
    int16_t* auxBus[2] = { nullptr, nullptr };
    int32_t auxBusFrames = 0; ///< frames each aux buffer holds
};

/// The single mixing state; its currentMaster is set before main runs.
MixingState& TheMixingState() noexcept;

inline ClipCounters& TheClipCounters() noexcept { return TheMixingState().clips; }

/// Clears the left, right and scratch counters.
inline void ResetClipCounters() noexcept { TheMixingState().clips = ClipCounters {}; }

} // namespace vistrel
