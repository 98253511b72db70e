#pragma once
// Single pixels of a drawing surface, without the drawing library: what the
// effects' displays that plot points (the enhancer's goniometer) need of a
// device context, so that the effect library links no Qt. The drawing part
// of this layer gives a device context as one (platform/gdi/DcPixels.h).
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
