#pragma once
// A device context as the pixel surface of platform/gdi/Pixels.h, for the
// displays that hand one to code drawing without the drawing library.
//
// Thread: the thread that owns the context.

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Pixels.h"

namespace gdi {

class DcPixels final : public PixelTarget {
public:
    /// `dc` must outlive this.
    explicit DcPixels(win::HDC dc)
        : m_dc(dc)
    {
    }

    int Width() const override { return m_dc->Width(); }
    int Height() const override { return m_dc->Height(); }
    void SetPixel(int x, int y, win::COLORREF color) override { win::SetPixel(m_dc, x, y, color); }
    win::COLORREF GetPixel(int x, int y) const override { return win::GetPixel(m_dc, x, y); }

private:
    win::HDC m_dc;
};

} // namespace gdi
