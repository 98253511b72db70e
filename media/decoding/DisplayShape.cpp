#include "media/decoding/DisplayShape.h"

extern "C" {
#include <libavutil/display.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace vistrel {

int32_t QuarterTurnOfMatrix(const int32_t* matrix)
{
    if (!matrix)
        return 0;
    double const counterClockwise = av_display_rotation_get(matrix);
    if (std::isnan(counterClockwise))
        return 0;
    // The matrix turns counter-clockwise; showing the picture upright turns
    // it back the other way.
    double theta = -std::round(counterClockwise);
    theta -= 360.0 * std::floor(theta / 360.0 + 0.9 / 360.0);
    for (int32_t quarter : { 0, 90, 180, 270, 360 })
        if (std::fabs(theta - quarter) < 1.0)
            return quarter % 360;
    return 0;
}

int32_t AspectWidth(int32_t storedWidth, const DisplayShape& shape)
{
    if (shape.aspectNum <= 0 || shape.aspectDen <= 0 || shape.aspectNum == shape.aspectDen)
        return storedWidth;
    int64_t const width = std::llround(double(storedWidth) * shape.aspectNum / shape.aspectDen);
    return int32_t(std::clamp<int64_t>(width, 1, INT32_MAX));
}

void ShownSize(int32_t storedWidth, int32_t storedHeight, const DisplayShape& shape, int32_t& width, int32_t& height)
{
    width = AspectWidth(storedWidth, shape);
    height = storedHeight;
    if (shape.turn == 90 || shape.turn == 270)
        std::swap(width, height);
}

void TurnIntoBottomUp(const uint8_t* source, int32_t width, int32_t height, int64_t sourceStride, int32_t turn,
                      uint8_t* destination, int64_t destinationStride) noexcept
{
    bool const sideways = turn == 90 || turn == 270;
    int32_t const shownWidth = sideways ? height : width;
    int32_t const shownHeight = sideways ? width : height;
    for (int32_t y = 0; y < shownHeight; ++y) {
        // Shown row y (from the top) is memory row shownHeight - 1 - y.
        uint8_t* out = destination + destinationStride * (shownHeight - 1 - y);
        for (int32_t x = 0; x < shownWidth; ++x) {
            int32_t sx = x, sy = y;
            switch (turn) {
            case 90: // the shown top row is the stored left column, bottom to top
                sx = y;
                sy = height - 1 - x;
                break;
            case 180:
                sx = width - 1 - x;
                sy = height - 1 - y;
                break;
            case 270: // the shown top row is the stored right column, top to bottom
                sx = width - 1 - y;
                sy = x;
                break;
            default:
                break;
            }
            std::memcpy(out + 3 * x, source + sourceStride * sy + 3 * sx, 3);
        }
    }
}

} // namespace vistrel
