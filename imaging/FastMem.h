#pragma once
// Block copy and clear for pixel memory. Large blocks bypass the cache so that
// frame-sized copies do not push the working set out of it.

#include <cstddef>

namespace vistrel {

/// Blocks of this many bytes or more are cleared with streaming stores when
/// the fast path is enabled (IsFastPathEnabled).
constexpr size_t kFastMemStreamingBytes = 262144;

/// Copies `byteCount` bytes from `source` to `destination`, front to back.
/// Needs: the blocks do not overlap. Takes the faster of the C library's
/// copy and StreamingMemCopy for the size, which on the systems measured is
/// the library's at every size (it streams large blocks itself).
/// Thread: any; allocates nothing.
void FastMemCopy(void* destination, const void* source, size_t byteCount) noexcept;

/// The copy with non-temporal 16-byte stores (the destination aligned
/// first, the source of any alignment, a store fence at the end), on its
/// own whatever the size and the fast-path option, for comparing the paths.
/// A plain copy where the processor has no SSE2.
void StreamingMemCopy(void* destination, const void* source, size_t byteCount) noexcept;

/// Sets `byteCount` bytes at `destination` to zero, with non-temporal stores
/// under the same rule as FastMemCopy. A null destination clears nothing.
/// Thread: any; allocates nothing.
void FastMemZero(void* destination, size_t byteCount) noexcept;

}  // namespace vistrel
