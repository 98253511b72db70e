#pragma once
// Fast forms of colour effects of the object pictures: colour balance,
// saturation, hue turn, greyscale and the channel rotations, each over a 24-bit layer's rows in place (blue,
// green, red; the row padding is not touched). Each gives the same bytes as
// its pixel-by-pixel form, which stays the reference: colour balance's double
// arithmetic, ChangeBitmapSaturation and ChangeBitmapHue. No lock; the hue
// turn keeps its table per thread.

#include "imaging/PixelKernels.h"

#include <cstddef>
#include <cstdint>

namespace vistrel {

/// What colour balance does to each channel (blue, green, red in memory):
/// c' = offset + scale x c / 255 (integer division), then the brightness is
/// restored, either by scaling the three channels (keepLuminance) or by
/// moving red and blue by the brightness lost and solving green.
struct BalanceSetup {
    int32_t offset[3] = {};
    int32_t scale[3] = { 255, 255, 255 };
    bool keepLuminance = false;
};

/// Colour balance of one pixel, the reference arithmetic in doubles.
void BalancePixel(uint8_t* p, const BalanceSetup& setup) noexcept;

/// Colour balance over `height` rows of `width` pixels, rows `stride` bytes
/// apart. Without keepLuminance and with AVX2 (and `variant` not Plain) it
/// works on eight pixels at a time in integers: the brightness moved is an
/// exact multiple of 1/1000, so its floor is taken exactly, and a pixel
/// whose result lies on a whole number (where the doubles may land either
/// side) is done by BalancePixel.
void ColourBalanceRows(uint8_t* bits, int64_t stride, int32_t width, int32_t height, const BalanceSetup& setup,
    KernelVariant variant = PixelKernelVariant()) noexcept;

/// ChangeBitmapSaturation's bytes over the rows, in place, without the
/// bitmap copy; `amount` as there (-1000..1000, clamped). With AVX2 (and
/// `variant` not Plain) eight pixels at a time, in integers as the reference.
void SaturationRows(uint8_t* bits, int64_t stride, int32_t width, int32_t height, int32_t amount,
    KernelVariant variant = PixelKernelVariant()) noexcept;

/// ChangeBitmapHue's bytes over the rows, in place. The turned colour of a
/// pixel depends only on which channel is largest, the chroma (largest minus
/// smallest) and the difference of the other two, shifted by the smallest:
/// a table of these per turn (built with the reference's arithmetic, kept
/// per thread for the last turn) gives each pixel. Plain runs the reference
/// on every pixel.
void HueRows(uint8_t* bits, int64_t stride, int32_t width, int32_t height, int32_t degrees,
    KernelVariant variant = PixelKernelVariant());

/// Every pixel becomes the grey (b + g + r) / 3 (integer division) in its
/// three channels; with AVX2 (and `variant` not Plain) sixteen at a time.
void GreyscaleRows(uint8_t* bits, int64_t stride, int32_t width, int32_t height,
    KernelVariant variant = PixelKernelVariant()) noexcept;

/// Colour shifts 1 and 2: every pixel (byte 0, byte 1, byte 2) becomes
/// (byte 1, byte 2, byte 0) when `forward`, else (byte 2, byte 0, byte 1),
/// as RotateChannelsForward and RotateChannelsBackward; with SSSE3 (and
/// `variant` not Plain) five pixels to a byte shuffle.
void RotateChannelRows(uint8_t* bits, int64_t stride, int32_t width, int32_t height, bool forward,
    KernelVariant variant = PixelKernelVariant()) noexcept;

} // namespace vistrel
