#pragma once
// Byte kernels of the object picture effects: the fade's darkening, the
// blend of a picture with its unchanged copy, and the inversion. Each runs
// over a run of bytes (24-bit pixel rows with their padding) and comes in a
// plain form and an SSE2 form that write the same bytes; the plain form is
// the reference. They take no lock, keep no state and allocate nothing.

#include "imaging/PixelKernels.h"

#include <cstddef>
#include <cstdint>

namespace vistrel {

/// Every one of `byteCount` bytes b becomes b x factor / 256 rounded to the
/// nearest level, `factor` 0..256 (values outside are clamped; 256 keeps
/// every byte). Any variant but Plain runs 32 bytes at a time where the
/// processor has AVX2, 16 at a time otherwise.
void ScaleBytes(uint8_t* bits, size_t byteCount, int32_t factor,
    KernelVariant variant = PixelKernelVariant()) noexcept;

/// Every one of `byteCount` bytes d of `bits` becomes
/// (copy x (32767 - share) + d x share) / 32768 (truncated) with the byte
/// of `copy` at the same place; `share` 0..32767 (values outside are
/// clamped). `copy` may not overlap `bits` other than being the same run.
void BlendBytes(uint8_t* bits, const uint8_t* copy, size_t byteCount, int32_t share,
    KernelVariant variant = PixelKernelVariant()) noexcept;

/// Every one of `byteCount` bytes b becomes 255 - b.
void InvertBytes(uint8_t* bits, size_t byteCount, KernelVariant variant = PixelKernelVariant()) noexcept;

} // namespace vistrel
