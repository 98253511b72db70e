#pragma once
// The geometry of the notifying fader, without a window: where the thumb
// centre may travel, where a position puts it, which position a thumb pixel
// means, and the thumb's rectangle. Integer halves truncate; ratios are
// computed in floating point and truncated toward zero.

#include "platform/win/WinTypes.h"

namespace vistrel {

/// The pixel range of the thumb centre along the travel.
struct FaderTravel {
    int start = 0;
    int end = 0;
};

/// Horizontal: end = right - trunc((thumb width + 1) / 2) - left, start =
/// thumb width / 2; vertical alike with the thumb height, bottom and top.
FaderTravel ComputeFaderTravel(bool horizontal, const win::RECT& client, int thumbWidth, int thumbHeight);

/// The thumb centre of `position`: the travel end when maximum = minimum;
/// the minimum sits at the start (left) of a horizontal travel and at the
/// end (bottom) of a vertical one.
int FaderPositionToPixel(bool horizontal, const FaderTravel& travel, int minimum, int maximum, int position);

/// The position a thumb centre inside the travel stands for: the maximum
/// when the travel has no length.
int FaderPixelToPosition(bool horizontal, const FaderTravel& travel, int minimum, int maximum, int pixel);

/// The thumb rectangle: centred across the travel, centred on `thumbPixel`
/// along it, kept inside the client area and at least 8 pixels long.
win::RECT FaderThumbRect(bool horizontal, const win::RECT& client, int thumbPixel, int thumbWidth, int thumbHeight);

}  // namespace vistrel
