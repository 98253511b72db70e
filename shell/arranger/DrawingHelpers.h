#pragma once
// Small drawing helpers of the arrangement: colour mixing, text cut to fit,
// colour-keyed pictures, the label and ruler fonts, off-screen images with a
// count of the memory they hold, and small utilities (bounded string copy,
// comparison with tolerance, a string array kept in case-insensitive order).
//
// Thread: the user-interface thread.

#include "editing/SortStringArray.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/win/WinTypes.h"

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {

struct ProjektInfo;

/// Colour key of skin pictures: magenta pixels are transparent.
constexpr win::COLORREF kKeyColour = 0xFF00FF;

/// Per channel (a x percent + b x (100 - percent)) / 100 in integers, capped
/// at 255; the top byte of the result is 0.
win::COLORREF MixColors(win::COLORREF a, win::COLORREF b, int percent);
/// Draws `text` in `rect` with `format`, cut from its end until it fits the
/// rectangle's width; nothing when not even one character fits.
void DrawTextFitted(gdi::DeviceContext& dc, const std::string& text, const win::RECT& rect, win::UINT format);
/// Draws `picture` at (x, y) leaving out the pixels of colour `key`.
void DrawKeyedPicture(gdi::DeviceContext& dc, int x, int y, const QImage& picture, win::COLORREF key);
/// The font of object labels: Arial (its stand-in), 10 pixels.
const QFont& ObjectLabelFont();
/// The font of ruler labels, range names and ruler button captions: Arial
/// (its stand-in), 11 pixels.
const QFont& RulerTextFont();
/// Width of `text` in the ruler font.
int GetAppFontTextWidth(const std::string& text);
/// Width of `text` in the same font on the arranger window of `project`. The
/// width depends on the font alone, so a project without a window (or no
/// project) measures the same as one with a window.
int GetProjektTextWidth(const ProjektInfo* project, const std::string& text);

/// Draws `text` cut from its end until it is narrower than `width`, in
/// `colour` (black unless given) with a transparent background at (x + 1,
/// y + 1) (right-aligned at x + 1 with `rightAligned`). Returns the width
/// drawn (0 when nothing fits) and the text height through `height`.
int DrawFittedLabel(gdi::DeviceContext& dc, int x, int y, const std::string& text, int width, bool rightAligned,
    int* height = nullptr, win::COLORREF colour = 0);
/// The rectangle (right and bottom exclusive) filled and outlined in `colour`.
void FillColoredRect(gdi::DeviceContext& dc, int left, int top, int right, int bottom, win::COLORREF colour);

/// Bytes held by off-screen images made here: width x height x 4 each.
int64_t BitmapMemoryTotal();
/// Replaces `holder` by a cleared image of the size (counted); false when the
/// size is not positive or memory is short (the holder stays empty).
bool CreateOffscreen(QImage& holder, int width, int height);
/// Frees the image of `holder` (uncounted); true also for an empty holder.
bool FreeOffscreen(QImage& holder);
/// Copies the view's width x height from (0, 0) of `source` to the view's
/// left and top in `target`.
void BlitViewFromOffscreen(gdi::DeviceContext& target, const QImage& source, int left, int top, int width,
    int height);

/// Copies `source` into `destination` (room for `n` characters with the
/// terminator): whole when shorter than n, else its first n - 1 characters.
/// Returns `destination`.
char* CopyStringN(char* destination, const char* source, size_t n);
/// |a - b| < tolerance.
bool IsNearlyEqual(double a, double b, double tolerance);


} // namespace vistrel
