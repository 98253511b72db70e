/*
 * Tunes glibc's process-wide malloc and trims its heaps; without glibc both functions do nothing.
 */
#include "imaging/DecodeMemory.h"

#include <malloc.h>

namespace vistrel {

namespace {

    constexpr int kMappedFrom = 64 << 20;
    constexpr int kKeptAtTop = 128 << 20;
    constexpr int kHeaps = 2;

} // namespace

void KeepDecodeBlocksForReuse()
{
#if defined(__GLIBC__)
    // Setting either threshold also stops glibc adjusting them as blocks are freed.
    mallopt(M_MMAP_THRESHOLD, kMappedFrom);
    mallopt(M_TRIM_THRESHOLD, kKeptAtTop);
    mallopt(M_ARENA_MAX, kHeaps);
#endif
}

void GiveBackFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace vistrel
