/*
 * Effects add their clamped samples to one relaxed atomic counter, and a single exchange reads and
 * clears it together.
 */
#include "AudioEffects/EffectClipCount.h"

#include <atomic>

namespace vistrel {

namespace {

    std::atomic<int32_t> s_clips { 0 };

} // namespace

void AddEffectClips(int32_t count) noexcept
{
    if (count)
        s_clips.fetch_add(count, std::memory_order_relaxed);
}

int32_t TakeEffectClipCount() noexcept { return s_clips.exchange(0, std::memory_order_relaxed); }

} // namespace vistrel
