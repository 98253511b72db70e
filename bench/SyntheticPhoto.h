#pragma once
// A photograph-like 24-bit picture made in memory: smooth colour fields with
// fine texture, so that scaling and compression do real work on it.

#include "imaging/PackedDIB.h"

#include <cstdint>

namespace vistrel::bench {

/// A new frame picture of `width` x `height`; `seed` varies its content.
/// The caller frees it as any frame picture.
PackedDIB* MakePhoto(int32_t width, int32_t height, int seed);

} // namespace vistrel::bench
