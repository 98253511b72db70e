/*
 * Passes effect buffers to the engine allocator under one memory type, answering null itself for
 * sizes below 1.
 */
#include "AudioEffects/EffectMemory.h"

#include "engine/core/Memory.h"

namespace vistrel {

void* AllocEffectMemory(int32_t bytes)
{
    return bytes > 0 ? MyGlobalAllocMemPtr(bytes, kMemEffectBuffer) : nullptr;
}

void FreeEffectMemory(void* block, int32_t bytes)
{
    if (block)
        MyGlobalFreeMem(block, bytes, kMemEffectBuffer);
}

} // namespace vistrel
