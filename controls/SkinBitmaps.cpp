/*
 * Finds BMP files by name along a search path, keeps each as a DIB in a cache and draws it through
 * a device context. A request goes from the cache list to the folders, then through the loader,
 * which fills the DIB; the first draw decodes that into a QImage kept beside it. Whole, partial
 * and slice drawing share one process-wide zoom. The cache owns its bitmaps, so a pointer from a
 * lookup dies when that bitmap or the cache is freed or the cache is set up again. Loading must
 * come before marking a bitmap transparent, because a load sets the kind back to opaque.
 */
#include "controls/SkinBitmaps.h"

#include "controls/DibHelpers.h"
#include "controls/SkinDibFile.h"
#include "engine/core/Messages.h"
#include "platform/gdi/DibImage.h"
#include "platform/ui/Requesters.h"

#include <cmath>
#include <cstdio>
#include <fstream>

namespace vistrel {

namespace {

// Longest folder plus file name, in bytes, that the search will try.
constexpr size_t kMaxCandidate = 199;
constexpr size_t kMaxName = 259;

// The text of a box cut on a UTF-8 character boundary.
std::string CutText(std::string text, size_t maxBytes)
{
    // Bytes of the form 10xxxxxx continue a character, so the cut moves back until it stands on a
    // first byte. Cutting "abcé" (5 bytes) to 4 finds the second byte of "é" at index 4, steps
    // back to 3 and leaves "abc".
    if (text.size() <= maxBytes)
        return text;
    size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

bool Zoomed1to1() { return SctrlZoom().x > 0.99 && SctrlZoom().y > 0.99; }

const uint8_t* DibBits(const SctrlBitmap& bitmap)
{
    // The pixel bits follow the 40-byte header, the 12 bytes of masks under bit-field compression
    // and 4 bytes per colour: with 256 colours and no masks they start at 40 + 1024 = 1064. The
    // DIB must not be empty.
    win::BITMAPINFOHEADER h = win::LoadBitmapInfoHeader(bitmap.dib.data());
    size_t table = size_t(gdi::DibColorCount(h)) * 4 + (h.biCompression == win::BI_BITFIELDS ? 12 : 0);
    return bitmap.dib.data() + 40 + table;
}

size_t DibBitsBytes(const SctrlBitmap& bitmap) { return bitmap.dib.size() - size_t(DibBits(bitmap) - bitmap.dib.data()); }

const QImage& ImageOf(SctrlBitmap& bitmap)
{
    // Decodes only while the image is null, so whoever replaces the DIB must reset the image too.
    // The result is null without a DIB or when decoding fails.
    if (bitmap.image.isNull() && !bitmap.dib.empty())
        bitmap.image = gdi::DibToImage(bitmap.dib.data(), DibBits(bitmap), DibBitsBytes(bitmap));
    return bitmap.image;
}

// Every source pixel of a 24-bit DIB whose colour is not the key, set one by
// one; the source rectangle's top-left lands on (x, y), rows upright.
void DrawKeyed24(SctrlBitmap& bitmap, gdi::DeviceContext& dc, int x, int y, int sx, int sy, int sw, int sh)
{
    // Reads the raw bits directly, so only uncompressed, bottom-up 24-bit data fits; anything else
    // draws nothing.
    win::BITMAPINFOHEADER h = win::LoadBitmapInfoHeader(bitmap.dib.data());
    if (h.biBitCount != 24 || h.biCompression != win::BI_RGB || h.biHeight < 0)
        return;
    const uint8_t* bits = DibBits(bitmap);
    const int64_t stride = gdi::DibStride(h.biWidth, 24);
    const uint8_t keyRed = win::GetRValue(bitmap.colorKey);
    const uint8_t keyGreen = win::GetGValue(bitmap.colorKey);
    const uint8_t keyBlue = win::GetBValue(bitmap.colorKey);
    for (int row = 0; row < sh; ++row) {
        // Rows and columns outside the bitmap are skipped, so a source rectangle may reach over
        // its edges.
        int sourceRow = sy + row; // from the top
        if (sourceRow < 0 || sourceRow >= h.biHeight)
            continue;
        // The bottom row is stored first: in a picture 10 high, row 0 from the top is stored row
        // 9.
        const uint8_t* line = bits + int64_t(h.biHeight - 1 - sourceRow) * stride;
        for (int col = 0; col < sw; ++col) {
            int sourceCol = sx + col;
            if (sourceCol < 0 || sourceCol >= h.biWidth)
                continue;
            // A pixel is stored as blue, green, red.
            const uint8_t* p = line + sourceCol * 3;
            if (p[0] == keyBlue && p[1] == keyGreen && p[2] == keyRed)
                continue;
            dc.SetPixel(x + col, y + row, win::RGB(p[2], p[1], p[0]));
        }
    }
}

}  // namespace

SctrlDrawZoom& SctrlZoom()
{
    // One zoom for the whole process, handed out by reference so that a painter can set it; the
    // drawing functions copy it at their start.
    static SctrlDrawZoom zoom;
    return zoom;
}

void SctrlInitBitmapCache(SctrlBitmapCache& cache, const char* searchPath)
{
    cache.bitmaps.clear();
    cache.count = 0;
    cache.filesOpened = 0;
    cache.searchPath = searchPath ? searchPath : "";
}

std::unique_ptr<SctrlBitmap> SctrlNewBitmap() { return std::make_unique<SctrlBitmap>(); }

SctrlBitmap* SctrlFindBitmap(SctrlBitmapCache& cache, const char* name)
{
    if (!name)
        return nullptr;
    // Names are compared byte for byte, so another spelling or letter case is a separate entry.
    for (auto& bitmap : cache.bitmaps)
        if (bitmap->name == name)
            return bitmap.get();

    std::string found;
    size_t start = 0;
    const std::string& path = cache.searchPath;
    // With "skins;art" the first pass takes "skins" and moves start to 6, the second takes "art"
    // and sets start to 10, one past the length of 9, which ends the loop. Empty folders between
    // separators are skipped.
    while (start <= path.size() && found.empty()) {
        size_t end = path.find(';', start);
        std::string folder = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? path.size() + 1 : end + 1;
        if (folder.empty())
            continue;
        // A folder written for Windows ends in '\'; ours take '/'.
        std::string candidate = folder;
        if (candidate.back() != '\\' && candidate.back() != '/')
            candidate += '/';
        candidate += name;
        if (candidate.size() > kMaxCandidate)
            continue; // too long for the search: it is skipped, never cut to another name
        if (std::ifstream(candidate, std::ios::binary))
            found = candidate;
    }
    if (found.empty())
        return nullptr;

    // The entry is held by unique_ptr, so its address stays the same while the vector grows. The
    // name is never really cut here, since a longer one would have failed the shorter candidate
    // limit.
    auto bitmap = SctrlNewBitmap();
    bitmap->name = CutText(name, kMaxName);
    SctrlBitmap* raw = bitmap.get();
    cache.bitmaps.push_back(std::move(bitmap));
    // The result is ignored on purpose of the cache rule: a failed file is found by name next
    // time, without being read or reported again, and still counts as opened.
    SctrlLoadBitmapFile(*raw, found);
    ++cache.filesOpened;
    ++cache.count;
    return raw;
}

int32_t SctrlLoadBitmapFile(SctrlBitmap& bitmap, const std::string& path)
{
    // The old data goes first, so a failure below cannot leave the previous picture in place. The
    // colour key and background mode survive a reload.
    SctrlFreeBitmapData(bitmap);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::string text = CutText("Can't open bitmapfile " + path, 127);
        MessageBoxText(text.c_str());
        return 0;
    }
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::vector<uint8_t> info;
    size_t bitsOffset = 0;
    if (!ReadDibInfo(file, info, bitsOffset)) {
        WarningBoxF("%s is not a Legitimate DIB File!", path.c_str());
        return 0;
    }
    // The size is stored as a positive height even for a top-down DIB, whose header height is
    // negative.
    win::BITMAPINFOHEADER h;
    ReadDibHeader(info, h);
    bitmap.header = info;
    bitmap.width = h.biWidth;
    bitmap.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // The palette is made only to find the images it cannot be made for (16
    // and 32 bits without a colour table): nothing here draws through one.
    if (!CreateDibPalette(info)) {
        MessageBoxText("CreatePalette() Failed");
        bitmap.header.clear();
        return 0;
    }
    bitmap.kind = kSctrlBitmapOpaque;
    std::vector<uint8_t> dib;
    // The file is opened a second time here, for the header, table and pixels in one block; the
    // first read served the checks and the stored header.
    if (OpenDibFile(path, dib)) {
        bitmap.dib = std::move(dib);
        return kSctrlBitmapOpaque;
    }
    if (h.biCompression == win::BI_RLE8 || h.biCompression == win::BI_RLE4) {
        MessageBoxText("Could not load RLE!");
        SctrlFreeBitmapData(bitmap);
        return 0;
    }
    return kSctrlBitmapOpaque;
}

void SctrlFreeBitmapData(SctrlBitmap& bitmap)
{
    // The decoded image must go together with the DIB, or the next draw would still show the old
    // picture. Name, size and colour key stay.
    bitmap.dib.clear();
    bitmap.dib.shrink_to_fit();
    bitmap.header.clear();
    bitmap.image = QImage();
    bitmap.kind = kSctrlBitmapEmpty;
}

void SctrlFreeBitmap(SctrlBitmapCache& cache, SctrlBitmap* bitmap)
{
    // Matches by address; a pointer the cache does not hold changes nothing. The return right
    // after erase matters, because erase invalidates the iterator.
    for (auto it = cache.bitmaps.begin(); it != cache.bitmaps.end(); ++it) {
        if (it->get() == bitmap) {
            cache.bitmaps.erase(it);
            --cache.count;
            return;
        }
    }
}

void SctrlFreeBitmapCache(SctrlBitmapCache& cache)
{
    // The search path and the count of opened files stay, so lookups can go on and load afresh.
    cache.bitmaps.clear();
    cache.count = 0;
}

void SctrlSetBitmapTransparent(SctrlBitmap* bitmap, int64_t colorKey)
{
    if (!bitmap)
        return;
    // Only an opaque bitmap changes kind; an empty or AND bitmap keeps its own. The key is 64 bits
    // wide so that -1 cannot collide with any 32-bit colour.
    if (bitmap->kind == kSctrlBitmapOpaque)
        bitmap->kind = kSctrlBitmapKeyed;
    if (colorKey != -1)
        bitmap->colorKey = win::COLORREF(colorKey);
}

void SctrlDrawBitmap(SctrlBitmap* bitmap, gdi::DeviceContext& dc, int x, int y, const win::RECT* source, int flags)
{
    if (!bitmap)
        return;
    // A rectangle whose right edge is 0 counts as none. The hand-over comes before the zoom is
    // applied, so x and y are scaled once only.
    if (source && source->right != 0) {
        SctrlDrawBitmapPart(bitmap, dc, x, y, *source, flags);
        return;
    }
    const SctrlDrawZoom zoom = SctrlZoom();
    if (!(flags & 1)) {
        // Truncation goes toward zero: at zoom 0.5, 5 becomes 2 and -5 becomes -2.
        x = int(std::trunc(x * zoom.x));
        y = int(std::trunc(y * zoom.y));
    }
    if (bitmap->kind != kSctrlBitmapOpaque && bitmap->kind != kSctrlBitmapKeyed && bitmap->kind != kSctrlBitmapAnd)
        return;
    // The device context gets the background mode even when there are no pixels to draw.
    dc.SetBkMode(bitmap->backgroundMode);
    if (bitmap->dib.empty())
        return;
    const QImage& image = ImageOf(*bitmap);
    if (image.isNull())
        return;
    // The keyed path is tested first, so it also wins over the device-coordinate flag.
    if ((bitmap->kind == kSctrlBitmapKeyed || (flags & 2)) && Zoomed1to1()) {
        DrawKeyed24(*bitmap, dc, x, y, 0, 0, bitmap->width, bitmap->height);
    } else if (flags & 1) {
        dc.DrawImage(QRect(x, y, image.width(), image.height()), image, image.rect(), gdi::SRCCOPY);
    } else if (bitmap->kind == kSctrlBitmapAnd) {
        QRect target(x, y, int(bitmap->width * zoom.x), int(bitmap->height * zoom.y));
        dc.DrawImage(target, image, image.rect(), gdi::SRCAND);
    } else {
        int width = int(std::trunc(bitmap->width * zoom.x));
        int height = int(std::trunc(bitmap->height * zoom.y));
        // A very small zoom can truncate a side to 0, which leaves nothing to scale.
        if (width <= 0 || height <= 0)
            return;
        // Scaling is done here with smoothing, so the device context then copies pixel for pixel.
        // A width of 101 at zoom 0.5 gives 50.
        QImage scaled = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        dc.DrawImage(QRect(x, y, width, height), scaled, scaled.rect(), gdi::SRCCOPY);
    }
}

void SctrlDrawBitmapPart(SctrlBitmap* bitmap, gdi::DeviceContext& dc, int x, int y, const win::RECT& source, int flags)
{
    if (!bitmap)
        return;
    // Right and bottom are exclusive, and the source rectangle is in bitmap pixels, never zoomed.
    const int sw = source.right - source.left;
    const int sh = source.bottom - source.top;
    const SctrlDrawZoom zoom = SctrlZoom();
    if (!(flags & 1)) {
        x = int(std::trunc(x * zoom.x));
        y = int(std::trunc(y * zoom.y));
    }
    // Unlike whole drawing, a part of an AND bitmap is not drawn.
    if (bitmap->kind != kSctrlBitmapOpaque && bitmap->kind != kSctrlBitmapKeyed)
        return;
    dc.SetBkMode(bitmap->backgroundMode);
    if (bitmap->dib.empty() || sw <= 0 || sh <= 0)
        return;
    const QImage& image = ImageOf(*bitmap);
    if (image.isNull())
        return;
    if ((bitmap->kind == kSctrlBitmapKeyed || (flags & 2)) && Zoomed1to1()) {
        DrawKeyed24(*bitmap, dc, x, y, source.left, source.top, sw, sh);
    } else if (flags & 1) {
        dc.DrawImage(QRect(x, y, sw, sh), image, QRect(source.left, source.top, sw, sh), gdi::SRCCOPY);
    } else {
        QRect target(x, y, int(sw * zoom.x), int(sh * zoom.y));
        if (!target.isEmpty())
            dc.DrawImage(target, image, QRect(source.left, source.top, sw, sh), gdi::SRCCOPY);
    }
}

void SctrlDrawBitmapSlice(SctrlBitmap* bitmap, gdi::DeviceContext& dc, int x, int y, int x0, int x1, int sourceX0,
                          int sourceX1)
{
    if (!bitmap || bitmap->kind != kSctrlBitmapOpaque || bitmap->dib.empty())
        return;
    const SctrlDrawZoom zoom = SctrlZoom();
    const QImage& image = ImageOf(*bitmap);
    // Only the difference of x0 and x1 counts, as the width before zoom; the position comes from
    // x. With x0 10, x1 110 and zoom 0.5 the source columns are stretched over 50 pixels, at the
    // full bitmap height.
    QRect target(int(std::trunc(x * zoom.x)), int(std::trunc(y * zoom.y)), int(std::trunc((x1 - x0) * zoom.x)),
                 int(std::trunc(bitmap->height * zoom.y)));
    if (image.isNull() || target.isEmpty() || sourceX1 <= sourceX0)
        return;
    dc.DrawImage(target, image, QRect(sourceX0, 0, sourceX1 - sourceX0, bitmap->height), gdi::SRCCOPY);
}

std::vector<uint8_t> SctrlInitDib24Header(uint8_t header[40], int width, int height)
{
    win::BITMAPINFOHEADER h;
    h.biWidth = width;
    h.biHeight = height;
    h.biBitCount = 24;
    // Rows are padded to 4 bytes: 5 by 3 pixels take 16 bytes a row, 48 in all. The product is
    // formed in 64 bits, and a negative height gives an empty buffer.
    int64_t size = int64_t(height) * gdi::DibStride(width, 24);
    h.biSizeImage = uint32_t(size < 0 ? 0 : size);
    win::StoreBitmapInfoHeader(h, header);
    return std::vector<uint8_t>(h.biSizeImage, 0);
}

}  // namespace vistrel
