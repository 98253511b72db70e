/*
 * Reads and writes single pixels through the PixelTarget interface, giving CLR_INVALID for a null
 * surface and the colour read back after a write.
 */
#include "platform/gdi/Pixels.h"

namespace win {

COLORREF SetPixel(gdi::PixelTarget* dc, int x, int y, COLORREF color)
{
    if (!dc || x < 0 || y < 0 || x >= dc->Width() || y >= dc->Height())
        return CLR_INVALID;
    dc->SetPixel(x, y, color);
    return dc->GetPixel(x, y);
}

COLORREF GetPixel(gdi::PixelTarget* dc, int x, int y) { return dc ? dc->GetPixel(x, y) : CLR_INVALID; }

} // namespace win
