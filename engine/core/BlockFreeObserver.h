#pragma once
// Watching MyGlobalFreeMem's frees (Memory.h), for a cache of things made
// from blocks' contents.

namespace vistrel {

/// Called by MyGlobalFreeMem with each block's address just before the block
/// is freed, on the freeing thread, so that whoever keeps something made
/// from a block's contents can forget it before another block takes the
/// address. One observer (null: none); it must not be holding a lock of its
/// own when it frees blocks.
void SetBlockFreeObserver(void (*observer)(const void* address));

} // namespace vistrel
