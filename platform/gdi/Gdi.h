#pragma once
// The HDC-style functions of the GDI layer, with the Windows names the
// drawing code ported from there uses: a thin layer over the one device
// context (platform/gdi/DeviceContext.h), which does all the drawing, the
// raster operations and the colour/monochrome rules.
//
// An HDC is a gdi::DeviceContext. One made by CreateImageDC draws into the
// image it is given (a window's backing image); one made by
// CreateCompatibleDC is a memory context drawing into the bitmap selected
// into it, and starts with a 1 x 1 monochrome bitmap as on Windows. Bitmaps
// are QImages: colour ones 32 bits per pixel, monochrome ones hold only
// black and white, DIB sections wrap their own bottom-up 24-bit rows so that
// the caller's pixel pointer and the image are the same memory.
//
// Only the MM_TEXT mapping mode exists (logical units are pixels).
// Thread: a context and its bitmaps belong to one thread at a time.

#include "platform/gdi/DeviceContext.h"
#include "platform/win/WinTypes.h"

#include <QImage>

#include <cstdint>
#include <mutex>
#include <vector>

namespace win {

class GdiBitmap;
using HBITMAP = GdiBitmap*;
using HDC = gdi::DeviceContext*;

/// Raster operations.
using gdi::DSTINVERT;
using gdi::NOTSRCCOPY;
using gdi::SRCAND;
using gdi::SRCCOPY;
using gdi::SRCINVERT;
using gdi::SRCPAINT;
/// Stretch mode, colour usage and mapping mode.
using gdi::COLORONCOLOR;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr int MM_TEXT = 1;
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

/// A context drawing into `target` (not owned; it must outlive the context).
/// The image is converted to a 32-bit format first when it has another.
HDC CreateImageDC(QImage* target);
/// A memory context (with the screen's properties whatever `reference` is).
HDC CreateCompatibleDC(HDC reference);
/// Releases a context; its selected bitmap is not deleted.
BOOL DeleteDC(HDC dc);

/// A colour bitmap of `width` x `height`, black. Null for a side below 1.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
/// A monochrome bitmap (1 plane, 1 bit), black; other depths give null.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits);
/// A 24-bit bitmap whose pixel rows (bottom-up, padded to 4) are `*bits`.
/// Only 24-bit headers of positive size are taken.
HBITMAP CreateDIBSection(HDC dc, const uint8_t* bitmapInfoHeader, UINT usage, void** bits);
/// Selects `bitmap` into a memory context and gives the one selected before.
HBITMAP SelectObject(HDC dc, HBITMAP bitmap);
/// Deletes a bitmap; FALSE for null or for one selected into a context.
BOOL DeleteObject(HBITMAP bitmap);
/// Width and height of a bitmap; false for null.
bool GetBitmapSize(HBITMAP bitmap, int& width, int& height);

COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF SetTextColor(HDC dc, COLORREF color);
int SetStretchBltMode(HDC dc, int mode);
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
/// The context's whole image as its clip box; 0 (NULLREGION would be 1)
/// without an image.
int GetClipBox(HDC dc, RECT* rect);

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
/// CLR_INVALID outside the image.
COLORREF GetPixel(HDC dc, int x, int y);

/// Copies a block between contexts with a raster operation (SRCCOPY,
/// SRCPAINT, SRCAND, SRCINVERT, NOTSRCCOPY or DSTINVERT; FALSE for others);
/// parts outside either image are left out.
BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop);
/// BitBlt with stretching, in the context's stretch mode (nearest pixel
/// unless HALFTONE).
BOOL StretchBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
    int sourceWidth, int sourceHeight, DWORD rop);
/// Draws a device-independent picture (40-byte header followed by its colour
/// table; 1, 4, 8, 16 (5-5-5), 24 or 32 bits, rows bottom-up, or top-down for
/// a negative height). The source rectangle's y counts from the picture's
/// bottom row, as on Windows. Gives the rows drawn, 0 on failure.
int StretchDIBits(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
    int sourceHeight, const void* bits, const uint8_t* bitmapInfo, UINT usage, DWORD rop);
/// Sets rows `start` .. `start + lines` (from the bottom) of the bitmap from
/// the picture. Gives the rows set.
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const uint8_t* bitmapInfo, UINT usage);

/// The lock the drawing of pictures into shared windows is done under.
std::recursive_mutex& DrawDibLock();

/// Draws a picture 1:1 at (x, y) scaled to `width` x `height` (DrawDib's
/// draw: StretchDIBits with SRCCOPY of the whole picture).
BOOL DrawDibDraw(HDC dc, int x, int y, int width, int height, const uint8_t* bitmapInfo, const void* bits);

} // namespace win
