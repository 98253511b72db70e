#pragma once
// Block copy and clear for pixel memory. Large blocks bypass the cache so that
// frame-sized copies do not push the working set out of it.

#include <cstddef>

namespace vistrel {

/// Blocks of this many bytes or more take the streaming path when the fast
/// path is enabled (IsFastPathEnabled).
constexpr size_t kFastMemStreamingBytes = 262144;

/// Copies `byteCount` bytes from `source` to `destination`, front to back.
/// Needs: the blocks do not overlap. From kFastMemStreamingBytes on, and when
/// the fast path is enabled, the copy writes with non-temporal 16-byte stores
/// (the destination is aligned first; the source may have any alignment) and
/// ends with a store fence; otherwise it is a plain copy. Either way the
/// result is the same bytes. Thread: any; allocates nothing.
void FastMemCopy(void* destination, const void* source, size_t byteCount) noexcept;

/// Sets `byteCount` bytes at `destination` to zero, with non-temporal stores
/// under the same rule as FastMemCopy. A null destination clears nothing.
/// Thread: any; allocates nothing.
void FastMemZero(void* destination, size_t byteCount) noexcept;

}  // namespace vistrel
