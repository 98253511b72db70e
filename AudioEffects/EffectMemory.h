#pragma once
// Memory of the audio effects: engine memory of the effect buffer type, given
// back with the size it was taken with.

#include <cstdint>

namespace vistrel {

/// `bytes` of engine memory of the effect type; null for a size of 0 or
/// less or when memory is short (the engine reports the shortage).
void* AllocEffectMemory(int32_t bytes);
/// Gives back a block of AllocEffectMemory; nothing for null.
void FreeEffectMemory(void* block, int32_t bytes);

} // namespace vistrel
