/*
 * Carries the Windows-named drawing calls over to gdi::DeviceContext: the functions check their
 * arguments, answer failure with null, false, 0 or CLR_INVALID, and pass the drawing on. A bitmap
 * reaches a context through SelectObject, where MemoryContext::Select points the context at the
 * bitmap's image and records itself in the bitmap. That back pointer ties the two together: a
 * bitmap sits in at most one context, and DeleteObject refuses it until another is selected or the
 * context is deleted. SetDIBits writes into a bitmap's image directly, without a context.
 */
#include "platform/gdi/Gdi.h"

#include "platform/ByteOrder.h"
#include "platform/gdi/DibImage.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace win {

using vistrel::LoadLe16;
using vistrel::LoadLe32;

class MemoryContext;

class GdiBitmap {
public:
    QImage image;
    bool monochrome = false;
    bool bottomUp = false; ///< a DIB section: image rows are the picture's rows bottom first
    // Pixel storage of a DIB section, empty for other bitmaps. The image points into it without
    // owning it, so the vector must not be resized once the image is made.
    std::vector<uint8_t> dibRows;
    MemoryContext* selectedInto = nullptr;
};

namespace {

    std::unique_ptr<GdiBitmap> FirstBitmap()
    {
        auto b = std::make_unique<GdiBitmap>();
        b->image = QImage(1, 1, QImage::Format_RGB32);
        b->image.fill(Qt::black);
        b->monochrome = true;
        return b;
    }

    // Holds a memory context's first bitmap, made before the context.
    struct FirstBitmapHolder {
        std::unique_ptr<GdiBitmap> first = FirstBitmap();
    };

    bool KnownRop(DWORD rop)
    {
        return rop == SRCCOPY || rop == SRCPAINT || rop == SRCAND || rop == SRCINVERT || rop == NOTSRCCOPY
            || rop == DSTINVERT;
    }

    // Bytes of pixel data a header describes.
    size_t DibBitsBytes(const uint8_t* info)
    {
        BITMAPINFOHEADER const h = LoadBitmapInfoHeader(info);
        // Run-length coded rows have no fixed length, so the size has to come from the header.
        if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4)
            return h.biSizeImage;
        // Widened before the negation, because the lowest 32-bit height has no positive
        // counterpart in 32 bits. A 24-bit picture 5 wide with height -2 has rows of 16 bytes (15
        // padded to 4), so 32 bytes in all.
        int64_t const rows = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
        return size_t(std::max<int64_t>(0, gdi::DibStride(h.biWidth, h.biBitCount) * rows));
    }

    std::recursive_mutex s_drawDibLock;

} // namespace

/// A memory context: draws into the bitmap selected into it.
class MemoryContext : private FirstBitmapHolder, public gdi::DeviceContext {
public:
    // FirstBitmapHolder comes before DeviceContext in the base list, so first->image exists when
    // the DeviceContext constructor takes it, and is freed only after the context part is gone.
    MemoryContext()
        : DeviceContext(first->image)
    {
        Select(first.get());
    }
    ~MemoryContext() override
    {
        // Finish runs while the bitmap is still attached; clearing the back pointer afterwards
        // lets DeleteObject accept the bitmap.
        Finish();
        if (selected)
            selected->selectedInto = nullptr;
    }

    HBITMAP Select(HBITMAP bitmap)
    {
        HBITMAP const old = selected;
        // The old bitmap is let go before the new one is marked. When both are the same bitmap,
        // the other order would leave it selected with a null back pointer.
        if (old)
            old->selectedInto = nullptr;
        selected = bitmap;
        bitmap->selectedInto = this;
        Retarget(bitmap->image, bitmap->monochrome, bitmap->bottomUp);
        return old;
    }

    HBITMAP selected = nullptr;
};

HDC CreateImageDC(QImage* target)
{
    if (!target || target->isNull())
        return nullptr;
    // The conversion replaces the caller's own image, so pointers to its former pixels no longer
    // hold.
    if (target->format() != QImage::Format_RGB32 && target->format() != QImage::Format_ARGB32)
        *target = target->convertToFormat(QImage::Format_RGB32);
    HDC dc = new gdi::DeviceContext(*target);
    dc->SetStretchBltMode(COLORONCOLOR);
    return dc;
}

HDC CreateCompatibleDC(HDC)
{
    auto* dc = new MemoryContext;
    dc->SetStretchBltMode(COLORONCOLOR);
    return dc;
}

BOOL DeleteDC(HDC dc)
{
    if (!dc)
        return FALSE;
    delete dc;
    return TRUE;
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height)
{
    if (width < 1 || height < 1)
        return nullptr;
    auto* b = new GdiBitmap;
    b->image = QImage(width, height, QImage::Format_RGB32);
    if (b->image.isNull()) {
        delete b;
        return nullptr;
    }
    b->image.fill(Qt::black);
    return b;
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void*)
{
    if (planes != 1 || bitCount != 1)
        return nullptr;
    // Stored with 32 bits a pixel like a colour bitmap; the flag alone marks it monochrome, and
    // Select passes it on to the context.
    HBITMAP b = CreateCompatibleBitmap(nullptr, width, height);
    if (b)
        b->monochrome = true;
    return b;
}

HBITMAP CreateDIBSection(HDC, const uint8_t* info, UINT, void** bits)
{
    if (!info || LoadLe16(info + 14) != 24)
        return nullptr;
    int32_t const width = int32_t(LoadLe32(info + 4));
    int32_t const height = int32_t(LoadLe32(info + 8));
    if (width < 1 || height < 1 || width > 32767 || height > 32767)
        return nullptr;
    auto* b = new GdiBitmap;
    // The stride is 64-bit because the largest size let through needs 98304 * 32767 bytes, about
    // 3.2 billion, more than a 32-bit int holds.
    int64_t const stride = gdi::DibStride(width, 24);
    b->dibRows.assign(size_t(stride * height), 0);
    b->image = QImage(b->dibRows.data(), width, height, qsizetype(stride), QImage::Format_BGR888);
    b->bottomUp = true;
    if (bits)
        *bits = b->dibRows.data();
    return b;
}

HBITMAP SelectObject(HDC dc, HBITMAP bitmap)
{
    // A context from CreateImageDC fails this cast and gives null. Selecting the bitmap the
    // context already holds is allowed and returns that same bitmap.
    auto* memory = dynamic_cast<MemoryContext*>(dc);
    if (!memory || !bitmap || (bitmap->selectedInto && bitmap->selectedInto != memory))
        return nullptr;
    return memory->Select(bitmap);
}

BOOL DeleteObject(HBITMAP bitmap)
{
    if (!bitmap || bitmap->selectedInto)
        return FALSE;
    delete bitmap;
    return TRUE;
}

bool GetBitmapSize(HBITMAP bitmap, int& width, int& height)
{
    if (!bitmap)
        return false;
    width = bitmap->image.width();
    height = bitmap->image.height();
    return true;
}

COLORREF SetBkColor(HDC dc, COLORREF color) { return dc ? dc->SetBkColor(color) : CLR_INVALID; }

COLORREF SetTextColor(HDC dc, COLORREF color) { return dc ? dc->SetTextColor(color) : CLR_INVALID; }

int SetStretchBltMode(HDC dc, int mode) { return dc ? dc->SetStretchBltMode(mode) : 0; }

int SetMapMode(HDC dc, int mode) { return dc && mode == MM_TEXT ? MM_TEXT : 0; }

int GetMapMode(HDC dc) { return dc ? MM_TEXT : 0; }

int GetClipBox(HDC dc, RECT* rect)
{
    if (!dc || !rect)
        return 0;
    *rect = { 0, 0, dc->Width(), dc->Height() };
    return 2; // SIMPLEREGION
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color)
{
    if (!dc || x < 0 || y < 0 || x >= dc->Width() || y >= dc->Height())
        return CLR_INVALID;
    dc->SetPixel(x, y, color);
    return dc->GetPixel(x, y);
}

COLORREF GetPixel(HDC dc, int x, int y) { return dc ? dc->GetPixel(x, y) : CLR_INVALID; }

BOOL StretchBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
    int sourceWidth, int sourceHeight, DWORD rop)
{
    if (!destination || (!source && rop != DSTINVERT) || !KnownRop(rop) || width <= 0 || height <= 0)
        return FALSE;
    // DSTINVERT may come without a source; the destination then fills the reference parameter.
    return destination->StretchBlt(x, y, width, height, source ? *source : *destination, sourceX, sourceY,
               sourceWidth, sourceHeight, rop)
        ? TRUE
        : FALSE;
}

BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop)
{
    return StretchBlt(destination, x, y, width, height, source, sourceX, sourceY, width, height, rop);
}

int StretchDIBits(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
    int sourceHeight, const void* bits, const uint8_t* info, UINT, DWORD rop)
{
    if (!dc || !info || !bits || LoadLe32(info) < 40 || !KnownRop(rop) || width <= 0 || height <= 0)
        return 0;
    return dc->StretchDIBits(x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight,
        static_cast<const uint8_t*>(bits), DibBitsBytes(info), info, rop);
}

int SetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const uint8_t* info, UINT)
{
    if (!bitmap || !info || !bits || LoadLe32(info) < 40)
        return 0;
    QImage const picture = gdi::DibToImage(info, static_cast<const uint8_t*>(bits), DibBitsBytes(info));
    if (picture.isNull())
        return 0;
    QImage& image = bitmap->image;
    int const end = int(std::min<int64_t>(int64_t(start) + lines, std::min(picture.height(), image.height())));
    int const columns = std::min(picture.width(), image.width());
    // Rows counted from the bottom, in the picture and in the bitmap.
    for (int row = int(start); row < end; ++row) {
        int const from = picture.height() - 1 - row;
        // A DIB section's image already has its bottom row first, so the row number is used
        // unflipped.
        int const to = bitmap->bottomUp ? row : image.height() - 1 - row;
        for (int column = 0; column < columns; ++column) {
            // Alpha is masked off first, or opaque black would count as non-zero and turn white in
            // a monochrome bitmap.
            QRgb value = picture.pixel(column, from) & 0xFFFFFF;
            if (bitmap->monochrome)
                value = value ? 0xFFFFFF : 0;
            image.setPixel(column, to, 0xFF000000u | value);
        }
    }
    return std::max(0, end - int(start));
}

// No function here takes this lock; callers hold it around their drawing. Being recursive, it can
// be taken again by the thread that has it.
std::recursive_mutex& DrawDibLock() { return s_drawDibLock; }

BOOL DrawDibDraw(HDC dc, int x, int y, int width, int height, const uint8_t* info, const void* bits)
{
    if (!info)
        return FALSE;
    int32_t const w = int32_t(LoadLe32(info + 4));
    // A top-down picture has a negative height, while the source rectangle needs the count of
    // rows.
    int32_t const h = std::abs(int32_t(LoadLe32(info + 8)));
    return StretchDIBits(dc, x, y, width, height, 0, 0, w, h, bits, info, DIB_RGB_COLORS, SRCCOPY) > 0;
}

} // namespace win
