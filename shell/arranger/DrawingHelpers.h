#pragma once
// Small drawing helpers of the arrangement: colour mixing, text cut to fit,
// colour-keyed pictures and the label font.
//
// Thread: the user-interface thread.

#include "platform/gdi/DeviceContext.h"
#include "platform/win/WinTypes.h"

#include <QImage>

#include <string>

namespace vistrel {

/// Colour key of skin pictures: magenta pixels are transparent.
constexpr win::COLORREF kKeyColour = 0xFF00FF;

/// Per channel `percent` of `a` and the rest of `b`, truncated.
win::COLORREF MixColors(win::COLORREF a, win::COLORREF b, int percent);
/// Draws `text` in `rect` with `format`, cut from its end until it fits the
/// rectangle's width; nothing when not even one character fits.
void DrawTextFitted(gdi::DeviceContext& dc, const std::string& text, const win::RECT& rect, win::UINT format);
/// Draws `picture` at (x, y) leaving out the pixels of colour `key`.
void DrawKeyedPicture(gdi::DeviceContext& dc, int x, int y, const QImage& picture, win::COLORREF key);
/// The font of object labels: Arial (its stand-in), 10 pixels.
const QFont& ObjectLabelFont();

} // namespace vistrel
