#pragma once
// The per-pixel effects of the object picture effects that need no
// neighbours: greyscale, inversion, channel shifts, quantising and the
// row-pair smoothing, each on a 24-bit layer in place. Thread: the
// renderer's; nothing here locks or allocates.

#include "imaging/PackedDIB.h"
#include "imaging/PixelKernels.h"

namespace vistrel {

struct PlayListEntry;

/// With "Palette" on, recolours the layer through the global palette table's
/// row for its value; then, with the object's greyscale flag, every pixel's
/// channels become their mean (B + G + R) / 3.
void PaletteAndGreyscale(PackedDIB* layer, PlayListEntry* object);

/// "Inverse", "Colour Shift 1", "Colour Shift 2" and "Colour Shift 3", in
/// this order, each when its switch is on.
void InvertAndShift(PackedDIB* layer, PlayListEntry* object);

/// "Quantize weak" (b AND 224) + 31, "Quantize medium" (b AND 192) + 63 and
/// "Quantize strong" (255 from 128 up, else 0), in this order.
void QuantizeColours(PackedDIB* layer, PlayListEntry* object);

/// Draws each row pair (2k, 2k + 1) together where the two differ: d =
/// min(127, (|dB| + |dG| + |dR|) x 128 / 256), the lower row's channels
/// become (d x upper + (256 - d) x lower) / 256 and then the upper row's
/// (d x lower + (256 - d) x upper) / 256 with the new lower value, each
/// rounded to the nearest level: the weights add up to one, so rows that
/// agree keep their levels (white stays 255).
/// Any variant but Plain runs 32 pixels at a time where the processor has
/// AVX2, else 16 where it has SSSE3, with the same result byte for byte.
void RowPairSmoothing(PackedDIB* layer, KernelVariant variant = PixelKernelVariant());

/// ScaleByFactor by `factor` followed by RowPairSmoothing, byte for byte,
/// in one pass: each pair of rows (padding included) is darkened and then
/// smoothed before the next, and an odd last row is darkened alone.
void ScaleAndSmoothRowPairs(PackedDIB* layer, int32_t factor, KernelVariant variant = PixelKernelVariant());

} // namespace vistrel
