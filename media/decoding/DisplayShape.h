#pragma once
// How a stored video picture is shown: the width its pixels' aspect gives
// it (a 1440 x 1080 picture of 4:3 pixels shows 1920 x 1080) and the turn
// its display matrix asks for (a phone held upright stores its picture on
// its side and says so in the matrix). The turn follows FFmpeg's own
// player: the matrix's angle rounded to a quarter turn, other angles left
// unturned.

#include <cstdint>

namespace vistrel {

struct DisplayShape {
    int32_t turn = 0; ///< clockwise quarter turns to show the picture: 0, 90, 180 or 270 degrees
    int32_t aspectNum = 1; ///< the pixels' width : height
    int32_t aspectDen = 1;
};

/// The clockwise turn (0, 90, 180 or 270 degrees) that shows a picture
/// stored with the 3 x 3 display matrix `matrix` (FFmpeg's 16.16 layout)
/// upright; 0 for a null matrix or an angle that is no quarter turn.
int32_t QuarterTurnOfMatrix(const int32_t* matrix);

/// The stored width scaled by the pixel aspect (at least 1); the stored
/// width itself for an aspect of 0 or 1.
int32_t AspectWidth(int32_t storedWidth, const DisplayShape& shape);

/// The shown size of a stored `storedWidth` x `storedHeight` picture: the
/// aspect width and the height, swapped by a quarter or three-quarter turn.
void ShownSize(int32_t storedWidth, int32_t storedHeight, const DisplayShape& shape, int32_t& width, int32_t& height);

/// Copies the top-down 24-bit picture `source` (`width` x `height`, rows of
/// `sourceStride` bytes) turned clockwise by `turn` degrees into the rows of
/// a bottom-up 24-bit picture (`destination`, rows of `destinationStride`
/// bytes, of the turned size).
void TurnIntoBottomUp(const uint8_t* source, int32_t width, int32_t height, int64_t sourceStride, int32_t turn,
                      uint8_t* destination, int64_t destinationStride) noexcept;

} // namespace vistrel
