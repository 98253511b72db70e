#pragma once
// The geometric picture transforms of the mirror effects: flips, half
// mirrors and the four-quadrant kaleidoscope, on a packed picture's rows
// (numbered bottom-up in memory order) and, when given, in the same way on
// its 8-bit alpha plane. h / 2 and w / 2 are integer halves.
//
// Thread: any, on pictures the caller owns; nothing here allocates. A null
// picture or null pixels do nothing.

#include <cstdint>

namespace vistrel {

/// Exchanges row i and row h - 1 - i for i < h / 2.
void FlipPictureVertical(const uint8_t* header, uint8_t* pixels, const uint8_t* planeHeader = nullptr,
    uint8_t* planePixels = nullptr);

/// Exchanges pixel j and pixel w - 1 - j of every row for j < w / 2.
void MirrorPictureHorizontal(const uint8_t* header, uint8_t* pixels, const uint8_t* planeHeader = nullptr,
    uint8_t* planePixels = nullptr);

/// `top`: row i := row h - 1 - i for i < h / 2 (the bottom half mirrors the
/// top half); otherwise row h - 1 - i := row i.
void MirrorHalfVertical(const uint8_t* header, uint8_t* pixels, bool top, const uint8_t* planeHeader = nullptr,
    uint8_t* planePixels = nullptr);

/// `left`: pixel w - 1 - j := pixel j for j < w / 2 (the right half mirrors
/// the left half); otherwise pixel j := pixel w - 1 - j.
void MirrorHalfHorizontal(const uint8_t* header, uint8_t* pixels, bool left, const uint8_t* planeHeader = nullptr,
    uint8_t* planePixels = nullptr);

/// Repeats the quadrant chosen by `left` and `top` mirrored in all four:
/// the horizontal half mirror on the source half's rows, then the vertical
/// half mirror of the whole picture.
void Kaleidoscope(const uint8_t* header, uint8_t* pixels, bool left, bool top, const uint8_t* planeHeader = nullptr,
    uint8_t* planePixels = nullptr);

} // namespace vistrel
