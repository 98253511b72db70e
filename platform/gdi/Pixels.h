#pragma once
// Single pixels of a drawing surface, without the drawing library: what the
// effects' displays that plot points (the enhancer's goniometer) need of a
// device context, so that the effect library links no Qt. Every
// gdi::DeviceContext (an HDC, platform/gdi/Gdi.h) is a PixelTarget.
//
// Thread: the thread that owns the surface.

#include "platform/win/WinTypes.h"

namespace gdi {

class PixelTarget {
public:
    virtual ~PixelTarget() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    /// Nothing outside the surface.
    virtual void SetPixel(int x, int y, win::COLORREF color) = 0;
    /// -1 (CLR_INVALID) outside the surface.
    virtual win::COLORREF GetPixel(int x, int y) const = 0;
};

} // namespace gdi

namespace win {

constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

/// The colour the pixel took (a monochrome surface keeps black or white), or
/// CLR_INVALID outside the surface.
COLORREF SetPixel(gdi::PixelTarget* dc, int x, int y, COLORREF color);
/// CLR_INVALID outside the surface.
COLORREF GetPixel(gdi::PixelTarget* dc, int x, int y);

} // namespace win
