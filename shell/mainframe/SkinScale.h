#pragma once
// Scaling a skin rectangle from skin-picture coordinates to the screen.
//
// Thread: any.

#include "platform/win/WinTypes.h"

namespace shell {

/// Writes the rectangle with every corner scaled and rounded: left and right
/// as trunc(value x scaleX + 0.5), top and bottom as trunc(value x scaleY +
/// 0.5). Nothing without an output rectangle.
void ScaleSkinRect(int left, int top, int right, int bottom, win::RECT* out, double scaleX, double scaleY);

} // namespace shell
