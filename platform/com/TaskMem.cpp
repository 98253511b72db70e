#include "platform/com/TaskMem.h"

#include <cstdlib>

namespace win {

void* CoTaskMemAlloc(size_t byteCount)
{
    // malloc(0) may give null, which callers would take for a failure.
    return std::malloc(byteCount ? byteCount : 1);
}

void* CoTaskMemRealloc(void* block, size_t byteCount)
{
    if (!block)
        return CoTaskMemAlloc(byteCount);
    if (byteCount == 0) {
        std::free(block);
        return nullptr;
    }
    return std::realloc(block, byteCount);
}

void CoTaskMemFree(void* block) { std::free(block); }

} // namespace win
