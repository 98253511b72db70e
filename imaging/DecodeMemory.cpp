#include "imaging/DecodeMemory.h"

#include <malloc.h>

namespace vistrel {

namespace {

    constexpr int kMappedFrom = 64 << 20;
    constexpr int kKeptAtTop = 128 << 20;

} // namespace

void KeepDecodeBlocksForReuse()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, kMappedFrom);
    mallopt(M_TRIM_THRESHOLD, kKeptAtTop);
#endif
}

} // namespace vistrel
