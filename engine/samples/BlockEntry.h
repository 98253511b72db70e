#pragma once
// One block of a track's sample data: a page-sized stretch of samples that
// either owns its memory (a track held in memory) or maps the stretch to a
// place in the track's file, loaded through the page cache.

#include "engine/core/Lists.h"

#include <cstdint>

namespace vistrel {

struct PageEntry;

/// Block flags.
constexpr int32_t kBlockOwnsMemory = 0x1; ///< the block owns its memory (memory track)
constexpr int32_t kBlockOverwrite = 0x4; ///< contents will be overwritten whole: no page read needed

/// A block of a track, taken from the block entry pool.
struct BlockEntry {
    ListNode node; ///< links in the track's block list
    void* memory; ///< own memory, or the attached page's memory; null otherwise
    int32_t size; ///< bytes of the block in the in-memory format
    int32_t firstSample; ///< first sample index
    int32_t endSample; ///< end sample index (exclusive)
    int32_t flags; ///< kBlockOwnsMemory, kBlockOverwrite
    PageEntry* page; ///< the page attached to it (file track)
    int64_t physicalStart; ///< byte offset of the first sample, in-memory format
    int64_t physicalEnd; ///< byte offset of the end, in-memory format
};

/// The block linked through `node`; null stays null.
inline BlockEntry* AsBlock(ListNode* node) { return reinterpret_cast<BlockEntry*>(node); }

} // namespace vistrel
