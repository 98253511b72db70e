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

/// ScaleAndSmoothRowPairs (without `smoothPairs`: the darkening alone) made
/// row by row, as a placement hands its rows over (PlacedRows): each row is
/// darkened by `factor` (0..256) as it comes, and a pair (2k, 2k + 1) is
/// smoothed when its lower row 2k comes, row 2k + 1 having come before it.
struct LayerRowFinish {
    int32_t factor = 256;
    bool smoothPairs = false;
    int32_t width = 0;
    int32_t height = 0;
    int64_t stride = 0;
    KernelVariant variant = PixelKernelVariant();
    /// Rows finished so far.
    int32_t rows = 0;
};

/// Finishes memory row `memoryRow` (0 the bottom row) of the layer that
/// `context`, a LayerRowFinish, describes. Given every row of the layer
/// top-down (memory rows from height - 1 down to 0), the layer holds the
/// bytes of ScaleAndSmoothRowPairs with the same factor (of ScaleByFactor
/// without `smoothPairs`).
void FinishLayerRow(void* context, uint8_t* row, int32_t memoryRow) noexcept;

} // namespace vistrel
