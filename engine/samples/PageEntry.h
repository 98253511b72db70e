#pragma once
// One page of the page cache of paged sample memory.

#include "engine/core/Lists.h"

#include <cstdint>

namespace vistrel {

struct BlockEntry;
struct SampleInfo;

/// Page size in bytes, an engine constant.
constexpr int32_t kPageBytes = 32768;

/// Page flags. The pointer mode bits (0x1 read, 0x2 write, 0x4 overview
/// building) of every pointer that attached the page are OR-ed in; only the
/// dirty bit is ever cleared.
constexpr int32_t kPageDirty = 0x2;

/// A cached page, kept in the engine state's page list (memory type 5).
struct PageEntry {
    ListNode node; ///< links in the page list
    void* memory; ///< one page of memory type 6
    int32_t size; ///< bytes of the page memory
    SampleInfo* owner; ///< track whose block the page holds, null for a free page
    int32_t flags; ///< kPageDirty and the pointer mode bits
    int32_t useCount; ///< sample pointers standing on the page
    int32_t firstSample; ///< first sample of the block held
    int32_t endSample; ///< end sample of the block held
    int32_t stamp; ///< page clock when the use count last fell to 0
    BlockEntry* block; ///< the block the page holds
    int64_t physicalStart; ///< copy of the block's physical start
    int64_t physicalEnd; ///< copy of the block's physical end
};

/// A new page appended to the engine's page list (count plus 1), with its
/// memory (one page, memory type 6), size recorded and no owner. Without
/// `force` it is refused (null) when the page count has reached the limit.
/// Failure reports "No memory for PE", or, when forced and the page memory
/// fails, "No memory for PageMemory!", and gives null.
/// Needs the engine state. Thread: user-interface thread or the refill
/// under the engine lock.
PageEntry* AllocPageEntry(bool force);

/// Frees the memory and the record of `page` and lowers the page count. The
/// caller has already removed the page from the list. Null reports
/// "No Page"; a page without memory reports "Page has no memory".
void FreePageEntry(PageEntry* page);

} // namespace vistrel
