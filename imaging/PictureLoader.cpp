/*
 * Reads picture files through Qt into bitmaps of 8, 24 or 32 bits, changes their row order and
 * depth, and carries pixels and alpha between those bitmaps and packed pictures. ShapeBitmap sets
 * the size, row length and zeroed data of the bitmaps made here, so the copying code can rely on
 * one row layout. Pixels taken from a packed picture start bottom-up and those from a file
 * top-down; the view field records which, and code that pairs or copies rows has to consult it.
 * Conversions build their result in a local bitmap and move it over the caller's at the end, so a
 * size failure leaves the caller's bitmap intact.
 */
#include "imaging/PictureLoader.h"

#include "imaging/BmpConvert.h"
#include "platform/ByteOrder.h"

#include <QImage>
#include <QImageReader>
#include <QString>

#include <algorithm>
#include <cstring>

namespace vistrel {

namespace {

    bool SideOk(int64_t side) { return side >= 1 && side <= kMaxDIBSide; }

    // The size rule of every bitmap: 4-byte rows, below 2 GiB in all.
    bool ShapeBitmap(ToolkitBitmap& b, int32_t width, int32_t height, int32_t bitsPerPixel)
    {
        // All checks come before the first write, so a refused size leaves the bitmap as it was; a
        // fresh one then still has empty data, which the other functions treat as invalid.
        if (!SideOk(width) || !SideOk(height))
            return false;
        int64_t const stride = DIBRowStride(width, bitsPerPixel);
        // The product is 64-bit because two permitted sides can still be too much together: 32767
        // x 32767 at 32 bits is 131068 x 32767 = 4,294,705,156 bytes, above the limit of
        // 2,147,483,647.
        if (stride * height > INT32_MAX)
            return false;
        b.width = width;
        b.height = height;
        b.bitsPerPixel = bitsPerPixel;
        b.bytesPerLine = int32_t(stride);
        // Zero filling also clears the row padding, and new alpha bytes start at 0. View,
        // resolution and colour table are not touched, which lets a caller reshape a copy and keep
        // them.
        b.data.assign(size_t(stride * height), 0);
        return true;
    }

    void SetGreyTable(ToolkitBitmap& b)
    {
        // Entry i becomes i, i, i, 0, so index 200 stands for the grey 200, 200, 200; the memset
        // covers three bytes and leaves the fourth at 0.
        b.colorTable.assign(256 * 4, 0);
        for (int i = 0; i < 256; ++i)
            std::memset(&b.colorTable[4 * size_t(i)], i, 3);
    }

    // Counts rows in stored order, whatever the view, and does no range check: y must lie in
    // 0..height-1.
    uint8_t* Row(ToolkitBitmap& b, int32_t y) { return b.data.data() + int64_t(y) * b.bytesPerLine; }
    const uint8_t* Row(const ToolkitBitmap& b, int32_t y)
    {
        return b.data.data() + int64_t(y) * b.bytesPerLine;
    }

    // The stored row that holds picture row `bottomUpRow` (0 = bottom).
    int32_t StoredRow(const ToolkitBitmap& b, int32_t bottomUpRow)
    {
        // In a top-down bitmap of 100 rows, picture row 0 (the bottom) is stored row 99.
        return b.view == ViewPerspective::BottomLeft ? bottomUpRow : b.height - 1 - bottomUpRow;
    }

    // Wraps the plane's rows as an 8-bit bitmap in the default bottom-left view. The source must
    // hold height rows padded to 4 bytes, since the whole data size is copied. A size that
    // ShapeBitmap refuses gives a bitmap without data, which SetBitmapAlpha then rejects.
    ToolkitBitmap PlaneBitmap(const uint8_t* planeHeader, const uint8_t* planePixels)
    {
        ToolkitBitmap plane;
        if (!ShapeBitmap(plane, DIBWidth(planeHeader), DIBHeight(planeHeader), 8))
            return plane;
        SetGreyTable(plane);
        std::memcpy(plane.data.data(), planePixels, plane.data.size());
        return plane;
    }

    int32_t DepthOfFormat(QImage::Format format)
    {
        if (format == QImage::Format_Mono || format == QImage::Format_MonoLSB)
            return 1;
        if (format == QImage::Format_Indexed8)
            return 8;
        // Formats that carry a fourth byte but ignore it, such as RGB32, do not count as having
        // alpha and fall through to 24.
        if (QImage::toPixelFormat(format).alphaUsage() == QPixelFormat::UsesAlpha)
            return 32;
        return 24;
    }

    // Converting to ARGB32 first lets one test serve every source format, including indexed
    // pictures whose transparency sits in the colour table. The scan stops at the first pixel with
    // alpha below 255.
    bool IsUniformlyOpaque(const QImage& image)
    {
        QImage const argb = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < argb.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            for (int x = 0; x < argb.width(); ++x)
                if (qAlpha(line[x]) != 255)
                    return false;
        }
        return true;
    }

} // namespace

ToolkitBitmapPtr CreateToolkitBitmap(int32_t width, int32_t height, int32_t bitsPerPixel)
{
    if (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32)
        return nullptr;
    auto b = std::make_unique<ToolkitBitmap>();
    if (!ShapeBitmap(*b, width, height, bitsPerPixel))
        return nullptr;
    if (bitsPerPixel == 8)
        SetGreyTable(*b);
    return b;
}

ToolkitStatus GetPictureFileInfo(const std::string& path, PictureFileInfo& out)
{
    QImageReader reader(QString::fromStdString(path));
    if (!reader.canRead())
        return ToolkitStatus::FileNotReadable;
    // Both values normally come from the file's header; the picture is decoded only when the
    // reader cannot tell one of them.
    QSize size = reader.size();
    QImage::Format format = reader.imageFormat();
    if (!size.isValid() || format == QImage::Format_Invalid) {
        // Some readers only know these after decoding.
        QImage image;
        if (!reader.read(&image))
            return ToolkitStatus::DecodeFailed;
        size = image.size();
        format = image.format();
    }
    // The result is filled in only here, after the last failure exit, so a failed call leaves it
    // unchanged.
    out.format = reader.format().toLower().toStdString();
    out.bitsPerPixel = DepthOfFormat(format);
    out.width = size.width();
    out.height = size.height();
    return ToolkitStatus::Success;
}

ToolkitStatus LoadPictureBitmap(const std::string& path, ToolkitBitmap& out)
{
    QImageReader reader(QString::fromStdString(path));
    if (!reader.canRead())
        return ToolkitStatus::FileNotReadable;
    QImage image;
    if (!reader.read(&image))
        return ToolkitStatus::DecodeFailed;

    // The alpha tests come before the indexed test, so an indexed picture with transparent colours
    // becomes 32 bits and only one without them keeps its table. Whatever matches no special case,
    // greyscale formats included, becomes 24 bits.
    int32_t bits = 24;
    // Some readers hand out a picture without transparency (CMYK TIFF, for
    // one) in a format with an alpha channel; it keeps no alpha.
    if (image.hasAlphaChannel() && IsUniformlyOpaque(image)) {
        // BGR888 stores blue, green, red in memory, the byte order of a 24-bit bitmap, so its rows
        // can be copied as they are.
        image = image.convertToFormat(QImage::Format_BGR888);
    } else if (image.hasAlphaChannel()) {
        // Not premultiplied: the colour bytes stay as the file has them.
        image = image.convertToFormat(QImage::Format_ARGB32);
        bits = 32;
    } else if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono
        || image.format() == QImage::Format_MonoLSB) {
        // One-bit pictures are widened to a byte per pixel here, so they share the 8-bit path and
        // its colour table.
        image = image.convertToFormat(QImage::Format_Indexed8);
        bits = 8;
    } else {
        image = image.convertToFormat(QImage::Format_BGR888);
    }
    // Qt returns a null image when a conversion fails, for instance for lack of memory.
    if (image.isNull())
        return ToolkitStatus::DecodeFailed;

    ToolkitBitmap b;
    if (!ShapeBitmap(b, image.width(), image.height(), bits))
        return ToolkitStatus::TooLarge;
    b.view = ViewPerspective::TopLeft;
    b.xResolution = image.dotsPerMeterX();
    b.yResolution = image.dotsPerMeterY();
    // Only the pixel bytes are copied, so the padding keeps its zeros: a row 5 pixels wide at 24
    // bits copies 15 bytes of a 16-byte row.
    size_t const rowBytes = size_t(b.width) * size_t(bits / 8);
    for (int32_t y = 0; y < b.height; ++y) {
        const uint8_t* line = image.constScanLine(y);
        if (bits == 32) {
            // ARGB32 words are stored little-endian: blue, green, red, alpha.
            uint8_t* d = Row(b, y);
            for (int32_t x = 0; x < b.width; ++x) {
                uint32_t const argb = reinterpret_cast<const QRgb*>(line)[x];
                // Storing byte by byte order rather than copying the word keeps the layout
                // independent of the machine: 0x80FF0000 becomes 00 00 FF 80.
                StoreLe32(d + 4 * x, argb);
            }
        } else {
            std::memcpy(Row(b, y), line, rowBytes);
        }
    }
    if (bits == 8) {
        // The table is filled to 256 entries even when the picture has fewer, so any byte value
        // can be looked up; entries beyond the picture's own are black.
        b.colorTable.assign(256 * 4, 0);
        QList<QRgb> const table = image.colorTable();
        for (qsizetype i = 0; i < std::min<qsizetype>(table.size(), 256); ++i) {
            uint8_t* e = &b.colorTable[4 * size_t(i)];
            e[0] = uint8_t(qBlue(table[i]));
            e[1] = uint8_t(qGreen(table[i]));
            e[2] = uint8_t(qRed(table[i]));
        }
    }
    out = std::move(b);
    return ToolkitStatus::Success;
}

ToolkitStatus SetViewPerspective(ToolkitBitmap& bitmap, ViewPerspective view)
{
    if (bitmap.data.empty())
        return ToolkitStatus::InvalidBitmap;
    if (bitmap.view != view) {
        // The rows are exchanged in place from the outside in, so the picture looks the same under
        // the new view. With 5 rows, 0 and 4 then 1 and 3 change places, and row 2 stays.
        for (int32_t top = 0, bottom = bitmap.height - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(Row(bitmap, top), Row(bitmap, top) + bitmap.bytesPerLine, Row(bitmap, bottom));
        bitmap.view = view;
    }
    return ToolkitStatus::Success;
}

ToolkitStatus ConvertBitmapTo24(ToolkitBitmap& bitmap)
{
    if (bitmap.data.empty())
        return ToolkitStatus::InvalidBitmap;
    if (bitmap.bitsPerPixel == 24)
        return ToolkitStatus::Success;
    if (bitmap.bitsPerPixel != 8 && bitmap.bitsPerPixel != 32)
        return ToolkitStatus::InvalidBitmap;
    // Starting from a copy carries the view and resolution over; ShapeBitmap then replaces the
    // size fields and the data. Because the view is the same, rows can be matched by stored index.
    ToolkitBitmap c = bitmap;
    if (!ShapeBitmap(c, bitmap.width, bitmap.height, 24))
        return ToolkitStatus::TooLarge;
    c.colorTable.clear();
    for (int32_t y = 0; y < bitmap.height; ++y) {
        const uint8_t* s = Row(bitmap, y);
        uint8_t* d = Row(c, y);
        for (int32_t x = 0; x < bitmap.width; ++x, d += 3) {
            // An 8-bit pixel is looked up in the table, which must hold 256 four-byte entries; a
            // 32-bit pixel is read directly. Either way the first three bytes are blue, green, red
            // and the fourth is skipped.
            const uint8_t* p = bitmap.bitsPerPixel == 8 ? &bitmap.colorTable[4 * size_t(s[x])] : s + 4 * x;
            d[0] = p[0];
            d[1] = p[1];
            d[2] = p[2];
        }
    }
    bitmap = std::move(c);
    return ToolkitStatus::Success;
}

ToolkitStatus GetBitmapAlpha(const ToolkitBitmap& bitmap, ToolkitBitmap& alpha)
{
    if (bitmap.data.empty() || bitmap.bitsPerPixel != 32)
        return ToolkitStatus::InvalidBitmap;
    ToolkitBitmap a;
    if (!ShapeBitmap(a, bitmap.width, bitmap.height, 8))
        return ToolkitStatus::TooLarge;
    SetGreyTable(a);
    // With the view copied, stored row y of the alpha bitmap belongs to stored row y of the
    // source, and no flip is needed.
    a.view = bitmap.view;
    for (int32_t y = 0; y < bitmap.height; ++y) {
        const uint8_t* s = Row(bitmap, y);
        uint8_t* d = Row(a, y);
        for (int32_t x = 0; x < bitmap.width; ++x)
            d[x] = s[4 * x + 3];
    }
    alpha = std::move(a);
    return ToolkitStatus::Success;
}

ToolkitStatus SetBitmapAlpha(ToolkitBitmap& bitmap, const ToolkitBitmap& alpha)
{
    if (bitmap.data.empty() || alpha.data.empty() || alpha.bitsPerPixel != 8 || alpha.width != bitmap.width
        || alpha.height != bitmap.height || (bitmap.bitsPerPixel != 24 && bitmap.bitsPerPixel != 32))
        return ToolkitStatus::InvalidBitmap;
    if (bitmap.bitsPerPixel == 24) {
        ToolkitBitmap c = bitmap;
        // A 24-bit bitmap within the size limit can exceed it at 32 bits: 26000 x 26000 grows from
        // 2,028,000,000 to 2,704,000,000 bytes. The call then returns TooLarge with the bitmap
        // still at 24 bits.
        if (!ShapeBitmap(c, bitmap.width, bitmap.height, 32))
            return ToolkitStatus::TooLarge;
        for (int32_t y = 0; y < bitmap.height; ++y) {
            const uint8_t* s = Row(bitmap, y);
            uint8_t* d = Row(c, y);
            for (int32_t x = 0; x < bitmap.width; ++x, s += 3, d += 4)
                std::memcpy(d, s, 3);
        }
        bitmap = std::move(c);
    }
    for (int32_t y = 0; y < bitmap.height; ++y) {
        // When the views differ the alpha rows are read in reverse: with 10 rows, row 0 of the
        // bitmap takes alpha row 9.
        int32_t const alphaRow = alpha.view == bitmap.view ? y : bitmap.height - 1 - y;
        const uint8_t* a = Row(alpha, alphaRow);
        uint8_t* d = Row(bitmap, y);
        for (int32_t x = 0; x < bitmap.width; ++x)
            d[4 * x + 3] = a[x];
    }
    return ToolkitStatus::Success;
}

ToolkitBitmapPtr DIBToLeadBitmap(const uint8_t* pictureHeader, const uint8_t* picturePixels,
    const uint8_t* planeHeader, const uint8_t* planePixels, bool withAlpha)
{
    if (!pictureHeader || !picturePixels)
        return nullptr;
    int32_t const bits = DIBBitCount(pictureHeader);
    if (bits != 24 && bits != 32)
        return nullptr;
    auto b = std::make_unique<ToolkitBitmap>();
    if (!ShapeBitmap(*b, DIBWidth(pictureHeader), DIBHeight(pictureHeader), bits))
        return nullptr;
    // Offsets 24 and 28 of a BITMAPINFOHEADER hold the horizontal and vertical pixels per metre.
    b->xResolution = int32_t(LoadLe32(pictureHeader + 24));
    b->yResolution = int32_t(LoadLe32(pictureHeader + 28));
    // The new bitmap's default bottom-left view matches the packed rows, so one block copy is
    // enough. The source must hold the full padded size.
    std::memcpy(b->data.data(), picturePixels, b->data.size());
    if (withAlpha && planeHeader && planePixels) {
        ToolkitBitmap const plane = PlaneBitmap(planeHeader, planePixels);
        // A plane whose size differs from the picture's fails here, and the whole call gives null
        // rather than a bitmap without its alpha.
        if (SetBitmapAlpha(*b, plane) != ToolkitStatus::Success)
            return nullptr;
    }
    return b;
}

void LeadBitmapToDIB(
    uint8_t* destinationPixels, const uint8_t* planeHeader, uint8_t* planePixels, ToolkitBitmapPtr bitmap)
{
    if (!bitmap || bitmap->data.empty())
        return;
    // The flip comes first so that the alpha plane and the colour rows both go out bottom-up.
    if (SetViewPerspective(*bitmap, ViewPerspective::BottomLeft) != ToolkitStatus::Success)
        return;
    // Alpha has to be taken out before the conversion, which drops it. Without both plane
    // arguments a 32-bit bitmap stays as it is, and the destination then receives four bytes per
    // pixel.
    if (bitmap->bitsPerPixel == 32 && planeHeader && planePixels) {
        ToolkitBitmap alpha;
        if (GetBitmapAlpha(*bitmap, alpha) == ToolkitStatus::Success)
            std::memcpy(planePixels, alpha.data.data(), alpha.data.size());
        if (ConvertBitmapTo24(*bitmap) != ToolkitStatus::Success)
            return;
    }
    std::memcpy(destinationPixels, bitmap->data.data(), bitmap->data.size());
}

PackedDIB* LeadBitmapToFrameDIB(const ToolkitBitmap& bitmap)
{
    if (bitmap.data.empty())
        return nullptr;
    PackedDIB* dib = nullptr;
    if (!AllocFrameDIB(dib, bitmap.width, bitmap.height, bitmap.bitsPerPixel))
        return nullptr;
    StoreLe32(dib + 24, uint32_t(bitmap.xResolution));
    StoreLe32(dib + 28, uint32_t(bitmap.yResolution));
    uint8_t* pixels = PackedDIBPixels(dib);
    // Rows are reordered while copying because the source is const and cannot be flipped in place.
    for (int32_t y = 0; y < bitmap.height; ++y)
        std::memcpy(pixels + int64_t(y) * bitmap.bytesPerLine, Row(bitmap, StoredRow(bitmap, y)),
            size_t(bitmap.bytesPerLine));
    return dib;
}

int32_t IsPlaneEmpty(const ToolkitBitmap& plane)
{
    // A bitmap with less data than its size calls for counts as empty, which also keeps the loop
    // below from reading past the end. A negative height is taken as 0.
    if (plane.data.size() < size_t(plane.bytesPerLine) * size_t(std::max(plane.height, 0)))
        return 1;
    for (int32_t y = 0; y < plane.height; ++y) {
        const uint8_t* row = Row(plane, y);
        // Only the width bytes are tested, so padding cannot make a plane count as filled.
        if (std::any_of(row, row + plane.width, [](uint8_t v) { return v != 0; }))
            return 0;
    }
    return 1;
}

} // namespace vistrel
