#pragma once
// The colour control of the object picture effects: colour balance, the
// imaging toolkit's saturation, hue, emboss, solarize and posterize, the
// colour correction tint, the gamma, brightness and contrast curves, and
// the colour selection that limits all of them to chosen colours.
//
// Thread: the renderer's and the restoration preview thread's, each under
// the effect lock (the curve tables are process-wide).

#include "imaging/PackedDIB.h"
#include "imaging/PixelKernels.h"

#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct SampleInfo;

/// The colour control of `object` at `time` on the 24-bit `layer`; `mask`
/// is the layer's alpha plane (or null) that the toolkit effects carry along
/// when the object uses one.
void DoColorControl(PackedDIB* layer, PackedDIB* mask, PlayListEntry* object, SampleInfo* track, int32_t time);

/// Shifts red, green and blue by "Red", "Green" and "Blue" (each value /
/// 32768 from switch and curve, red clamped to -1..1), centred on their
/// mid-range, keeping the luminance either by scaling (the object's
/// luminance-keeping flag) or by correcting green.
void ColourBalance(PackedDIB* layer, PlayListEntry* object, int32_t time,
    KernelVariant variant = PixelKernelVariant());

/// Every pixel of column j becomes the grey (j mod 3) x 50 + 100.
void SelectionTestPattern(PackedDIB* layer);

/// The 8-bit mask (rows padded to 4, bottom-up) of the colour-selection
/// table: per pixel of `picture`, 255 - min(red[R], green[G], blue[B]).
void ColourSelectionMask(const PackedDIB* picture, const uint8_t* table, uint8_t* maskPixels);

} // namespace vistrel
