#pragma once
// The six picture effects on loader bitmaps (imaging/PictureLoader.h):
// saturation, hue, emboss, solarize, posterize and mosaic. Each works in
// place on the blue, green and red bytes of a 24- or 32-bit bitmap, leaves a
// 32-bit bitmap's alpha bytes as they are, and returns Success, or
// InvalidBitmap for a bitmap without data or of another depth. Values out of
// range are clamped. Thread: any, on a bitmap the thread owns.

#include "imaging/PictureLoader.h"

#include <algorithm>
#include <cstdint>

namespace vistrel {

/// Changes the saturation by `amount` in -1000..1000: 0 leaves the picture
/// as it is, -1000 makes it grey, 1000 doubles every colour's distance from
/// its grey.
ToolkitStatus ChangeBitmapSaturation(ToolkitBitmap& bitmap, int32_t amount);

/// The factor of ChangeBitmapSaturation's `amount`, in thousandths.
inline int SaturationGain(int32_t amount) { return 1000 + std::clamp(amount, -1000, 1000); }

/// ChangeBitmapSaturation on one pixel (blue, green, red) with the factor
/// `gain` of SaturationGain.
inline void SaturatePixel(uint8_t* p, int gain) noexcept
{
    // Brightness with the broadcast weights, rounded.
    int const y = (114 * p[0] + 587 * p[1] + 299 * p[2] + 500) / 1000;
    for (int c = 0; c < 3; ++c)
        p[c] = uint8_t(std::clamp(y + (p[c] - y) * gain / 1000, 0, 255));
}

/// Turns every colour's hue by `degrees` (any value; taken modulo 360),
/// keeping each pixel's largest and smallest channel. 120 turns red into
/// green, green into blue and blue into red.
ToolkitStatus ChangeBitmapHue(ToolkitBitmap& bitmap, int32_t degrees);

/// Where ChangeBitmapHue puts a colour turned by `shift` sextants (the turn
/// in degrees, 0..359, / 60): the sextant 0..5 of the turned hue, the value
/// x of its middle channel above the smallest (0..chroma, not rounded), the
/// chroma (largest minus smallest; 0 for a grey, which stays) and the
/// smallest channel.
struct HueTurn {
    int sextant;
    double x;
    int chroma;
    int minC;
};
HueTurn TurnedHue(int b, int g, int r, double shift) noexcept;

/// ChangeBitmapHue on one pixel (blue, green, red): the largest channel
/// stays, the smallest stays, the middle one is round(x + smallest), placed
/// by the sextant.
void TurnPixelHue(uint8_t* p, double shift) noexcept;

/// The emboss directions: where the light comes from, as seen on the picture.
enum class EmbossDirection : int32_t {
    North = 0,
    NorthEast,
    East,
    SouthEast,
    South,
    SouthWest,
    West,
    NorthWest,
};

/// Replaces the picture by a grey relief: 128 where the brightness does not
/// change toward `direction` (0..7, see EmbossDirection), lighter or darker
/// by the brightness step times `depth` / 250, with `depth` in 0..1000
/// (0 gives flat grey).
ToolkitStatus EmbossBitmap(ToolkitBitmap& bitmap, int32_t direction, int32_t depth);

/// Inverts (255 - value) every channel byte above `threshold` (0..255); 255
/// leaves the picture as it is.
/// The byte table of SolarizeBitmap: bytes above the threshold (held to
/// 0..255) are inverted.
void SolarizeTable(int32_t threshold, uint8_t table[256]);
ToolkitStatus SolarizeBitmap(ToolkitBitmap& bitmap, int32_t threshold);

/// Reduces every channel to `levels` (2..256) evenly spaced values from 0 to
/// 255, each byte going to the nearest; 256 leaves the picture as it is.
/// The byte table of PosterizeBitmap for `levels` levels (held to 2..256).
void PosterizeTable(int32_t levels, uint8_t table[256]);
ToolkitStatus PosterizeBitmap(ToolkitBitmap& bitmap, int32_t levels);

/// Fills tiles of `tileSize` x `tileSize` pixels (at least 1), laid from the
/// picture's top-left corner, with their average colour (rounded); tiles at
/// the right and bottom edges are cut to the picture.
ToolkitStatus MosaicBitmap(ToolkitBitmap& bitmap, int32_t tileSize);

} // namespace vistrel
