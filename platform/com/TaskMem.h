#pragma once
// The task allocator: memory that one module allocates and another frees,
// such as the strings an import module hands out. Thread-safe.

#include <cstddef>

namespace win {

/// A block of `byteCount` bytes (a valid block for 0 too), or null when
/// memory runs out. Free it with `CoTaskMemFree`.
void* CoTaskMemAlloc(size_t byteCount);

/// Resizes `block`, keeping its contents up to the smaller size. A null
/// `block` allocates; a `byteCount` of 0 frees `block` and returns null.
/// When memory runs out it returns null and `block` stays valid.
void* CoTaskMemRealloc(void* block, size_t byteCount);

/// Frees a block from the task allocator; null does nothing.
void CoTaskMemFree(void* block);

} // namespace win
