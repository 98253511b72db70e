#include "platform/gdi/Gdi.h"

#include "platform/ByteOrder.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace win {

using vistrel::LoadLe16;
using vistrel::LoadLe32;

class GdiBitmap {
public:
    QImage image;
    bool monochrome = false;
    bool bottomUp = false; ///< a DIB section: image rows are the picture's rows bottom first
    std::vector<uint8_t> dibRows;
    DeviceContext* selectedInto = nullptr;
};

class DeviceContext {
public:
    QImage* target = nullptr; ///< an image context's image
    HBITMAP selected = nullptr;
    std::unique_ptr<GdiBitmap> initial; ///< a memory context's first bitmap
    COLORREF background = RGB(255, 255, 255);
    COLORREF text = RGB(0, 0, 0);
    int stretchMode = COLORONCOLOR;
    int mapMode = MM_TEXT;
};

namespace {

    // What a context draws into.
    struct Surface {
        QImage* image = nullptr;
        bool monochrome = false;
        bool bottomUp = false;
        int width() const { return image ? image->width() : 0; }
        int height() const { return image ? image->height() : 0; }
    };

    Surface SurfaceOf(HDC dc)
    {
        if (!dc)
            return {};
        if (dc->target)
            return { dc->target, false, false };
        if (dc->selected)
            return { &dc->selected->image, dc->selected->monochrome, dc->selected->bottomUp };
        return {};
    }

    // Pixels as 0x00RRGGBB.
    uint32_t Get(const Surface& s, int x, int y)
    {
        return s.image->pixel(x, s.bottomUp ? s.height() - 1 - y : y) & 0xFFFFFF;
    }
    void Put(const Surface& s, int x, int y, uint32_t rgb)
    {
        if (s.monochrome)
            rgb = rgb ? 0xFFFFFF : 0;
        s.image->setPixel(x, s.bottomUp ? s.height() - 1 - y : y, 0xFF000000u | rgb);
    }

    uint32_t ToRgb(COLORREF c) { return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c); }
    COLORREF FromRgb(uint32_t rgb) { return RGB(BYTE(rgb >> 16), BYTE(rgb >> 8), BYTE(rgb)); }

    uint32_t Combine(DWORD rop, uint32_t d, uint32_t s)
    {
        switch (rop) {
        case SRCPAINT:
            return d | s;
        case SRCAND:
            return d & s;
        case SRCINVERT:
            return d ^ s;
        case NOTSRCCOPY:
            return ~s & 0xFFFFFF;
        case DSTINVERT:
            return ~d & 0xFFFFFF;
        default:
            return s;
        }
    }

    bool KnownRop(DWORD rop)
    {
        return rop == SRCCOPY || rop == SRCPAINT || rop == SRCAND || rop == SRCINVERT || rop == NOTSRCCOPY
            || rop == DSTINVERT;
    }

    // A source pixel as the destination sees it: the Windows rules between
    // colour and monochrome images.
    uint32_t Translate(uint32_t s, bool sourceMono, HDC source, bool destinationMono, HDC destination)
    {
        if (sourceMono && !destinationMono)
            return s ? ToRgb(destination->background) : ToRgb(destination->text);
        if (!sourceMono && destinationMono)
            return s == ToRgb(source->background) ? 0xFFFFFF : 0;
        return s;
    }

    // The pixels of a device-independent picture: reads one pixel as 0x00RRGGBB.
    struct DibReader {
        int32_t width = 0, height = 0, bits = 0;
        bool topDown = false;
        int64_t stride = 0;
        const uint8_t* table = nullptr;
        uint32_t tableEntries = 0;
        const uint8_t* rows = nullptr;

        bool Open(const uint8_t* info, const void* pixels)
        {
            if (!info || !pixels || LoadLe32(info) < 40)
                return false;
            width = int32_t(LoadLe32(info + 4));
            int32_t const h = int32_t(LoadLe32(info + 8));
            bits = LoadLe16(info + 14);
            uint32_t const compression = LoadLe32(info + 16);
            if (width <= 0 || h == 0 || h == INT32_MIN || compression != 0)
                return false;
            if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
                return false;
            topDown = h < 0;
            height = std::abs(h);
            stride = (int64_t(width) * bits + 31) / 32 * 4;
            tableEntries = LoadLe32(info + 32);
            if (bits <= 8 && tableEntries == 0)
                tableEntries = 1u << bits;
            table = info + LoadLe32(info);
            rows = static_cast<const uint8_t*>(pixels);
            return true;
        }

        // Row `y` counted from the bottom.
        uint32_t Pixel(int x, int y) const
        {
            const uint8_t* row = rows + (topDown ? height - 1 - y : y) * stride;
            uint32_t index = 0;
            switch (bits) {
            case 1:
                index = (row[x >> 3] >> (7 - (x & 7))) & 1;
                break;
            case 4:
                index = (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
                break;
            case 8:
                index = row[x];
                break;
            case 16: {
                uint32_t const v = LoadLe16(row + 2 * x);
                return ((v >> 10) & 31) << 19 | ((v >> 5) & 31) << 11 | (v & 31) << 3;
            }
            case 24:
                return uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x];
            default:
                return uint32_t(row[4 * x + 2]) << 16 | uint32_t(row[4 * x + 1]) << 8 | row[4 * x];
            }
            if (index >= tableEntries)
                return 0;
            const uint8_t* e = table + 4 * size_t(index);
            return uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
        }
    };

    std::recursive_mutex s_drawDibLock;

} // namespace

HDC CreateImageDC(QImage* target)
{
    if (!target || target->isNull())
        return nullptr;
    if (target->format() != QImage::Format_RGB32 && target->format() != QImage::Format_ARGB32)
        *target = target->convertToFormat(QImage::Format_RGB32);
    auto* dc = new DeviceContext;
    dc->target = target;
    return dc;
}

HDC CreateCompatibleDC(HDC)
{
    auto* dc = new DeviceContext;
    dc->initial = std::make_unique<GdiBitmap>();
    dc->initial->image = QImage(1, 1, QImage::Format_RGB32);
    dc->initial->image.fill(Qt::black);
    dc->initial->monochrome = true;
    dc->selected = dc->initial.get();
    dc->selected->selectedInto = dc;
    return dc;
}

BOOL DeleteDC(HDC dc)
{
    if (!dc)
        return FALSE;
    if (dc->selected)
        dc->selected->selectedInto = nullptr;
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
    int64_t const stride = (int64_t(width) * 24 + 31) / 32 * 4;
    b->dibRows.assign(size_t(stride * height), 0);
    b->image = QImage(b->dibRows.data(), width, height, qsizetype(stride), QImage::Format_BGR888);
    b->bottomUp = true;
    if (bits)
        *bits = b->dibRows.data();
    return b;
}

HBITMAP SelectObject(HDC dc, HBITMAP bitmap)
{
    if (!dc || !bitmap || dc->target || (bitmap->selectedInto && bitmap->selectedInto != dc))
        return nullptr;
    HBITMAP const old = dc->selected;
    if (old)
        old->selectedInto = nullptr;
    dc->selected = bitmap;
    bitmap->selectedInto = dc;
    return old;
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

COLORREF SetBkColor(HDC dc, COLORREF color)
{
    if (!dc)
        return CLR_INVALID;
    return std::exchange(dc->background, color);
}

COLORREF SetTextColor(HDC dc, COLORREF color)
{
    if (!dc)
        return CLR_INVALID;
    return std::exchange(dc->text, color);
}

int SetStretchBltMode(HDC dc, int mode) { return dc ? std::exchange(dc->stretchMode, mode) : 0; }

int SetMapMode(HDC dc, int mode) { return dc && mode == MM_TEXT ? std::exchange(dc->mapMode, mode) : 0; }

int GetMapMode(HDC dc) { return dc ? dc->mapMode : 0; }

int GetClipBox(HDC dc, RECT* rect)
{
    Surface const s = SurfaceOf(dc);
    if (!s.image || !rect)
        return 0;
    *rect = { 0, 0, s.width(), s.height() };
    return 2; // SIMPLEREGION
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color)
{
    Surface const s = SurfaceOf(dc);
    if (!s.image || x < 0 || y < 0 || x >= s.width() || y >= s.height())
        return CLR_INVALID;
    Put(s, x, y, ToRgb(color));
    return FromRgb(Get(s, x, y));
}

COLORREF GetPixel(HDC dc, int x, int y)
{
    Surface const s = SurfaceOf(dc);
    if (!s.image || x < 0 || y < 0 || x >= s.width() || y >= s.height())
        return CLR_INVALID;
    return FromRgb(Get(s, x, y));
}

BOOL StretchBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
    int sourceWidth, int sourceHeight, DWORD rop)
{
    Surface const d = SurfaceOf(destination);
    Surface const s = rop == DSTINVERT ? d : SurfaceOf(source);
    if (!d.image || !s.image || !KnownRop(rop) || width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0)
        return FALSE;
    for (int j = std::max(0, -y); j < height && y + j < d.height(); ++j) {
        int const sy = sourceY + int(int64_t(j) * sourceHeight / height);
        if (sy < 0 || sy >= s.height())
            continue;
        for (int i = std::max(0, -x); i < width && x + i < d.width(); ++i) {
            int const sx = sourceX + int(int64_t(i) * sourceWidth / width);
            if (sx < 0 || sx >= s.width())
                continue;
            uint32_t const sp
                = rop == DSTINVERT ? 0 : Translate(Get(s, sx, sy), s.monochrome, source, d.monochrome, destination);
            Put(d, x + i, y + j, Combine(rop, Get(d, x + i, y + j), sp));
        }
    }
    return TRUE;
}

BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop)
{
    return StretchBlt(destination, x, y, width, height, source, sourceX, sourceY, width, height, rop);
}

int StretchDIBits(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
    int sourceHeight, const void* bits, const uint8_t* info, UINT, DWORD rop)
{
    Surface const d = SurfaceOf(dc);
    DibReader dib;
    if (!d.image || !dib.Open(info, bits) || !KnownRop(rop) || width <= 0 || height <= 0 || sourceWidth <= 0
        || sourceHeight <= 0)
        return 0;
    // The source rectangle, top-down, cut to the picture.
    int const left = std::max(sourceX, 0);
    int const right = std::min(sourceX + sourceWidth, dib.width);
    int const bottom = std::max(sourceY, 0);
    int const top = std::min(sourceY + sourceHeight, dib.height);
    if (left >= right || bottom >= top)
        return 0;
    QImage part(right - left, top - bottom, QImage::Format_RGB32);
    for (int row = 0; row < part.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(part.scanLine(row));
        int const dibRow = top - 1 - row;
        for (int column = 0; column < part.width(); ++column)
            line[column] = 0xFF000000u | dib.Pixel(left + column, dibRow);
    }
    // The part of the destination the cut source covers.
    QRect const target(x + int(int64_t(left - sourceX) * width / sourceWidth),
        y + int(int64_t(sourceY + sourceHeight - top) * height / sourceHeight),
        int(int64_t(right - left) * width / sourceWidth), int(int64_t(top - bottom) * height / sourceHeight));
    if (rop == SRCCOPY && !d.monochrome && !d.bottomUp) {
        QPainter painter(d.image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(target, part);
        return part.height();
    }
    for (int j = std::max(0, -target.y()); j < target.height() && target.y() + j < d.height(); ++j) {
        int const sy = int(int64_t(j) * part.height() / target.height());
        for (int i = std::max(0, -target.x()); i < target.width() && target.x() + i < d.width(); ++i) {
            int const sx = int(int64_t(i) * part.width() / target.width());
            uint32_t sp = part.pixel(sx, sy) & 0xFFFFFF;
            if (d.monochrome)
                sp = sp == ToRgb(dc->background) ? 0xFFFFFF : 0;
            Put(d, target.x() + i, target.y() + j, Combine(rop, Get(d, target.x() + i, target.y() + j), sp));
        }
    }
    return part.height();
}

int SetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const uint8_t* info, UINT)
{
    DibReader dib;
    if (!bitmap || !dib.Open(info, bits))
        return 0;
    Surface const s { &bitmap->image, bitmap->monochrome, bitmap->bottomUp };
    int const end = int(std::min<int64_t>(int64_t(start) + lines, std::min(dib.height, s.height())));
    int const columns = std::min(dib.width, s.width());
    for (int row = int(start); row < end; ++row)
        for (int column = 0; column < columns; ++column)
            Put(s, column, s.height() - 1 - row, dib.Pixel(column, row));
    return std::max(0, end - int(start));
}

std::recursive_mutex& DrawDibLock() { return s_drawDibLock; }

BOOL DrawDibDraw(HDC dc, int x, int y, int width, int height, const uint8_t* info, const void* bits)
{
    if (!info)
        return FALSE;
    int32_t const w = int32_t(LoadLe32(info + 4));
    int32_t const h = std::abs(int32_t(LoadLe32(info + 8)));
    return StretchDIBits(dc, x, y, width, height, 0, 0, w, h, bits, info, DIB_RGB_COLORS, SRCCOPY) > 0;
}

} // namespace win
