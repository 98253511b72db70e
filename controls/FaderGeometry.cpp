/*
 * Converts between fader positions and thumb-centre pixels. ComputeFaderTravel gives the range
 * that both conversions take, and the resulting pixel places the rectangle in FaderThumbRect.
 * Pixels count from the client's left or top edge, and a vertical fader has its maximum at the
 * top.
 */
#include "controls/FaderGeometry.h"

#include <algorithm>

namespace vistrel {

FaderTravel ComputeFaderTravel(bool horizontal, const win::RECT& client, int thumbWidth, int thumbHeight)
{
    // A 200-pixel client with a 30-pixel thumb gives a travel of 15 to 185.
    if (horizontal)
        return { thumbWidth / 2, client.right - int((thumbWidth + 1) * 0.5) - client.left };
    return { thumbHeight / 2, client.bottom - int((thumbHeight + 1) * 0.5) - client.top };
}

int FaderPositionToPixel(bool horizontal, const FaderTravel& travel, int minimum, int maximum, int position)
{
    if (maximum == minimum)
        return travel.end;
    double perUnit = double(travel.end - travel.start) / double(maximum - minimum);
    double units = horizontal ? double(position - minimum) : double(maximum - position);
    return int(perUnit * units + travel.start);
}

int FaderPixelToPosition(bool horizontal, const FaderTravel& travel, int minimum, int maximum, int pixel)
{
    if (travel.end == travel.start)
        return maximum;
    // Both directions truncate, so a round trip can lose a unit: on a horizontal travel of 15 to
    // 185 with a range of 0 to 100, position 33 lies at pixel 71, which reads back as 32.
    double share = double(pixel - travel.start) / double(travel.end - travel.start);
    double range = double(maximum - minimum);
    return horizontal ? int(share * range + minimum) : int(maximum - share * range);
}

win::RECT FaderThumbRect(bool horizontal, const win::RECT& r, int thumbPixel, int thumbWidth, int thumbHeight)
{
    win::RECT t {};
    if (horizontal) {
        int offset = ((r.bottom - thumbHeight) - r.top) / 2;
        t.top = r.top + offset;
        t.bottom = r.bottom - offset;
        t.left = r.left + thumbPixel - thumbWidth / 2;
        t.right = t.left + thumbWidth;
        // The start is held back first so that 8 pixels still fit behind it; a client shorter than
        // 8 leaves a shorter thumb.
        t.left = std::max(0, std::min(r.right - 8, t.left));
        t.right = std::min(r.right, std::max(t.left + 8, t.right));
    } else {
        int offset = ((r.right - thumbWidth) - r.left) / 2;
        t.left = r.left + offset;
        t.right = r.right - offset;
        t.top = r.top + thumbPixel - thumbHeight / 2;
        t.bottom = t.top + thumbHeight;
        t.top = std::max(0, std::min(r.bottom - 8, t.top));
        t.bottom = std::min(r.bottom, std::max(t.top + 8, t.bottom));
    }
    return t;
}

}  // namespace vistrel
