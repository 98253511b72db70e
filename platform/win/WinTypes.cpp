/*
 * Converts the bitmap header between its struct and its 40 stored bytes, each function using the
 * same offsets as the other.
 */
#include "platform/win/WinTypes.h"

#include "platform/ByteOrder.h"

namespace win {

// Fields are written one at a time at fixed offsets, so neither struct padding nor the host's byte
// order reaches the output.
void StoreBitmapInfoHeader(const BITMAPINFOHEADER& h, uint8_t out[kBitmapInfoHeaderBytes])
{
    using namespace vistrel;
    StoreLe32(out + 0, h.biSize);
    StoreLe32(out + 4, uint32_t(h.biWidth));
    // The cast keeps the bits of a negative height: -2 becomes 0xFFFFFFFE, is stored as FE FF FF
    // FF and loads as -2 again.
    StoreLe32(out + 8, uint32_t(h.biHeight));
    StoreLe16(out + 12, h.biPlanes);
    StoreLe16(out + 14, h.biBitCount);
    StoreLe32(out + 16, h.biCompression);
    StoreLe32(out + 20, h.biSizeImage);
    StoreLe32(out + 24, uint32_t(h.biXPelsPerMeter));
    StoreLe32(out + 28, uint32_t(h.biYPelsPerMeter));
    StoreLe32(out + 32, h.biClrUsed);
    StoreLe32(out + 36, h.biClrImportant);
}

BITMAPINFOHEADER LoadBitmapInfoHeader(const uint8_t in[kBitmapInfoHeaderBytes])
{
    using namespace vistrel;
    BITMAPINFOHEADER h;
    h.biSize = LoadLe32(in + 0);
    h.biWidth = LONG(LoadLe32(in + 4));
    h.biHeight = LONG(LoadLe32(in + 8));
    h.biPlanes = LoadLe16(in + 12);
    h.biBitCount = LoadLe16(in + 14);
    h.biCompression = LoadLe32(in + 16);
    h.biSizeImage = LoadLe32(in + 20);
    h.biXPelsPerMeter = LONG(LoadLe32(in + 24));
    h.biYPelsPerMeter = LONG(LoadLe32(in + 28));
    h.biClrUsed = LoadLe32(in + 32);
    h.biClrImportant = LoadLe32(in + 36);
    return h;
}

} // namespace win
