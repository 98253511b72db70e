#pragma once
// The count of samples the effects clamped while processing a track's
// buffers; the mixer takes it after the track's effects and marks the
// track's peak as clipped when it is not 0.
//
// Thread: the mixing thread; lock-free.

#include <cstdint>

namespace vistrel {

/// Adds `count` clamped samples.
void AddEffectClips(int32_t count) noexcept;
/// The count since the last call; the count restarts at 0.
int32_t TakeEffectClipCount() noexcept;

} // namespace vistrel
