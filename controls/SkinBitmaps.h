#pragma once
// Skin bitmaps of the skin control kit: BMP files read into DIBs, found by
// file name along a ';'-separated search path and shared through a bitmap
// cache, and the primitives that draw them at the kit's drawing zoom.
//
// Drawing flags: bit 0 = x and y are device coordinates and the image is
// drawn 1:1; bit 1 = draw with the colour key whatever the kind.
//
// Thread: the user-interface thread.

#include "platform/gdi/DeviceContext.h"
#include "platform/win/WinTypes.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vistrel {

/// Kinds of a skin bitmap.
constexpr int32_t kSctrlBitmapEmpty = 0;
constexpr int32_t kSctrlBitmapOpaque = 1; ///< file DIB drawn opaque
constexpr int32_t kSctrlBitmapKeyed = 2; ///< file DIB drawn with its colour key
constexpr int32_t kSctrlBitmapAnd = 4; ///< file DIB always stretched with SRCAND

struct SctrlBitmap {
    int32_t kind = kSctrlBitmapEmpty;
    std::string name; ///< the name it was requested by (cache key), at most 259 bytes
    std::vector<uint8_t> dib; ///< header, colour table and pixel bits; empty when none
    std::vector<uint8_t> header; ///< header and colour table as first read
    int32_t backgroundMode = gdi::TRANSPARENT;
    int32_t width = 0;
    int32_t height = 0;
    win::COLORREF colorKey = 0xFF00FF;
    QImage image; ///< the DIB decoded for drawing, made on first use
};

struct SctrlBitmapCache {
    std::vector<std::unique_ptr<SctrlBitmap>> bitmaps; ///< in the order they were added
    int32_t count = 0;
    std::string searchPath; ///< folders separated by ';'
    int32_t filesOpened = 0; ///< files read by this cache (each file once)
};

/// The kit's drawing zoom: 1.0 outside painting; a root sets it while it
/// paints.
struct SctrlDrawZoom {
    double x = 1.0;
    double y = 1.0;
};
SctrlDrawZoom& SctrlZoom();

void SctrlInitBitmapCache(SctrlBitmapCache& cache, const char* searchPath);
/// The cached bitmap of that name, or a new one loaded from the first folder
/// of the search path that has the file; null (nothing cached) when no
/// folder has it. A bitmap that failed to load stays cached, empty.
SctrlBitmap* SctrlFindBitmap(SctrlBitmapCache& cache, const char* name);
std::unique_ptr<SctrlBitmap> SctrlNewBitmap();
/// Reads the BMP file; returns the kind (1) or 0, reporting what failed.
int32_t SctrlLoadBitmapFile(SctrlBitmap& bitmap, const std::string& path);
void SctrlFreeBitmapData(SctrlBitmap& bitmap);
void SctrlFreeBitmap(SctrlBitmapCache& cache, SctrlBitmap* bitmap);
void SctrlFreeBitmapCache(SctrlBitmapCache& cache);
/// Kind 1 becomes 2; a key other than -1 replaces the colour key.
void SctrlSetBitmapTransparent(SctrlBitmap* bitmap, int64_t colorKey);
void SctrlDrawBitmap(SctrlBitmap* bitmap, gdi::DeviceContext& dc, int x, int y, const win::RECT* source, int flags);
void SctrlDrawBitmapPart(SctrlBitmap* bitmap, gdi::DeviceContext& dc, int x, int y, const win::RECT& source, int flags);
void SctrlDrawBitmapSlice(SctrlBitmap* bitmap, gdi::DeviceContext& dc, int x, int y, int x0, int x1, int sourceX0,
                          int sourceX1);
/// A 40-byte header for a 24-bit picture and a cleared buffer of its image
/// size.
std::vector<uint8_t> SctrlInitDib24Header(uint8_t header[40], int width, int height);

}  // namespace vistrel
