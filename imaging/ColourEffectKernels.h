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

/// floor(e / 1000) for the brightness moved by colour balance, e within
/// +-255000 (1000 x the largest loss of a channel): with the bias added,
/// e + 256000 lies in 1000..511000, its eighth below 2^16, and
/// floor(y / 125) = y x 67109 >> 23 for every y below 2^16 (67109 x 125 -
/// 2^23 = 17 is less than 2^23 / 2^16 = 128), the product below 2^32. The
/// vector form of ColourBalanceRows takes these constants.
inline constexpr int32_t kThousandthBias = 256000;
inline constexpr uint32_t kThousandthMultiplier = 67109;
inline constexpr int kThousandthShift = 23;
constexpr int32_t ThousandthFloor(int32_t e) noexcept
{
    return int32_t((uint32_t(e + kThousandthBias) >> 3) * kThousandthMultiplier >> kThousandthShift)
        - kThousandthBias / 1000;
}

/// ThousandthFloor in 16-bit lanes, as the wider vector forms take it: with
/// the weights 587, 299, 114 = 8 x (73, 37, 14) + (3, 3, 2), the brightness
/// moved is e = 8 big + small (big = 73 Dg + 37 Dr + 14 Db within +-31620,
/// small = 3 Dg + 3 Dr + 2 Db), so floor(e / 8) = big + (small >> 3) and,
/// biased by 32000 (256 x 125) into 0..63875, its floor by 125 is
/// floor(floor(u / 5) / 25): u x 52429 >> 18 and v x 41944 >> 20, exact for
/// every u below 2^16 and every v below 13108. e is a whole multiple of 1000
/// where small is one of 8 and u one of 125.
inline constexpr uint32_t kFifthMultiplier = 52429;
inline constexpr uint32_t kTwentyFifthMultiplier = 41944;
constexpr int32_t ThousandthFloorOfParts(int32_t big, int32_t small) noexcept
{
    uint32_t const u = uint32_t(big + (small >> 3) + kThousandthBias / 8) & 0xFFFF;
    uint32_t const v = (u * kFifthMultiplier >> 16) >> 2;
    return int32_t((v * kTwentyFifthMultiplier >> 16) >> 4) - kThousandthBias / 1000;
}

/// scale x c / 255 (integer division) for scale and c within 0..255 is
/// (c + BalanceStep(scale)) x BalanceRatio(scale) >> 16, the vector form's
/// one 16-bit product: below 255 the ratio is ceil(scale x 65536 / 255) with
/// no step (its excess, under c / 65536 <= 255 / 65536, stays below the
/// 1/255 that keeps a fraction from the next whole number); at 255, c + 1
/// times 65535 gives c.
constexpr int32_t BalanceStep(int32_t scale) noexcept { return scale == 255 ? 1 : 0; }
constexpr int32_t BalanceRatio(int32_t scale) noexcept
{
    return scale == 255 ? 65535 : (scale * 65536 + 254) / 255;
}

/// Colour balance of one pixel, the reference arithmetic in doubles.
void BalancePixel(uint8_t* p, const BalanceSetup& setup) noexcept;

/// Colour balance over `height` rows of `width` pixels, rows `stride` bytes
/// apart. Without keepLuminance and with AVX2 (and `variant` not Plain) it
/// works on 32 pixels at a time in integers (64 with AVX-512, 16 at a row's
/// end): the brightness moved is an exact multiple of 1/1000, so its floor is
/// taken exactly (ThousandthFloor, ThousandthFloorOfParts), and a pixel
/// whose result lies on a whole number (where the doubles may land either
/// side) is done by BalancePixel.
void ColourBalanceRows(uint8_t* bits, int64_t stride, int32_t width, int32_t height, const BalanceSetup& setup,
    KernelVariant variant = PixelKernelVariant()) noexcept;

/// ChangeBitmapSaturation's bytes over the rows, in place, without the
/// bitmap copy; `amount` as there (-1000..1000, clamped). With AVX2 (and
/// `variant` not Plain) sixteen pixels at a time, in integers as the reference.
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
