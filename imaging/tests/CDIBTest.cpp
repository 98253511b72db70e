/*
 * Checks the CDIB picture class and the GDI helpers beside it against pixels known in advance:
 * ImageMagick's reading of files it wrote itself, or small pictures whose bytes are set by hand.
 * Drawing goes through device contexts laid over QImages, so the result can be read back pixel by
 * pixel. Stored picture rows run bottom-up while image rows run top-down, so the expected
 * positions are flipped between the two. The images are declared before the contexts over them and
 * outlive them.
 */
#include "imaging/CDIB.h"

#include "PictureTestSupport.h"
#include "engine/core/EngineState.h"
#include "engine/core/FileIO.h"
#include "engine/core/Memory.h"
#include "imaging/BmpConvert.h"
#include "platform/ByteOrder.h"
#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <span>

using namespace vistrel;
using namespace vistrel::testing;

namespace {

// Makes a 24-bit picture of one colour, given in the blue, green, red order of the stored bytes.
// Rows are found by stride and not by width * 3, because they are padded: a width of 1 takes 4
// bytes.
CDIB Solid(int width, int height, uint8_t b, uint8_t g, uint8_t r)
{
    CDIB dib;
    dib.Create(width, height, 24, 0);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            uint8_t* p = dib.Pixels() + row * dib.GetStride() + 3 * column;
            p[0] = b, p[1] = g, p[2] = r;
        }
    return dib;
}

} // namespace

// BMP files ImageMagick writes (OS/2 core header, every BMP3 depth, a
// top-down one) read through ReadBMP, from a file position after other bytes,
// to ImageMagick's own reading.
TEST(CDIB, ReadBmpGivesImageMagicksPixels)
{
    ASSERT_TRUE(HaveTools({ "convert" })) << "ImageMagick missing: scripts/setup installs it";
    TempDir dir;
    std::string const source = (dir / "s.png").string();
    ASSERT_TRUE(RunTool({ "convert", "-size", "11x6", "-seed", "9", "plasma:", source }));
    struct Case {
        // The part up to the colon picks ImageMagick's writer and the rest is the file name; the
        // loop splits them to put the directory in between.
        const char* file;
        std::vector<std::string> options;
        int bits;
    };
    std::vector<Case> const cases {
        { "BMP2:os2.bmp", { "-type", "Palette", "-colors", "2" }, 8 },
        { "BMP3:b1.bmp", { "-type", "Bilevel" }, 1 },
        { "BMP3:b4.bmp", { "-type", "Palette", "-colors", "9" }, 4 },
        { "BMP3:b8.bmp", { "-type", "Palette", "-colors", "100" }, 8 },
        { "BMP3:b24.bmp", { "-type", "TrueColor" }, 24 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string const spec = c.file;
        std::string const name = spec.substr(spec.find(':') + 1);
        std::vector<std::string> args { "convert", source, "-compress", "None" };
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(spec.substr(0, spec.find(':') + 1) + (dir / name).string());
        ASSERT_TRUE(RunTool(args));
        // The reference comes from the bare file, while ReadBMP gets the same bytes behind a
        // prefix.
        std::vector<uint8_t> const expected = MagickBgr(dir / name, dir / "dump.bgr");
        // Five bytes of something else before the bitmap file.
        std::vector<uint8_t> bytes { 1, 2, 3, 4, 5 };
        std::vector<uint8_t> const file = ReadAllBytes(dir / name);
        bytes.insert(bytes.end(), file.begin(), file.end());
        WriteAllBytes(dir / "inner.bin", bytes);

        std::string path = (dir / "inner.bin").string();
        win::HMMIO handle = MioOpen(path, win::MMIO_READ, false);
        ASSERT_NE(handle, nullptr);
        // Puts the position on the bitmap's file header; ReadBMP has to start there and not at
        // byte 0.
        MioSeek(handle, 5, 1);
        CDIB dib;
        ASSERT_EQ(dib.ReadBMP(handle), 1);
        MioClose(handle);
        EXPECT_EQ(dib.GetWidth(), 11);
        EXPECT_EQ(dib.GetHeight(), 6);
        EXPECT_EQ(Bgr(dib), expected);
        if (spec.starts_with("BMP2")) {
            // OS/2 table entries become blue, green, red, 0.
            EXPECT_EQ(dib.GetNumColors(), 2);
        }
    }

    // A header claiming huge sides leaves the object empty.
    std::vector<uint8_t> huge = ReadAllBytes(dir / "b24.bmp");
    // Only the width is overwritten: it lies at byte 18, after the 14-byte file header and the
    // 4-byte header size. With 6 rows of 30000 * 3 bytes the header now claims 540000 bytes of
    // pixels, far more than the file holds.
    int32_t const side = 30000;
    std::memcpy(huge.data() + 18, &side, 4);
    WriteAllBytes(dir / "huge.bmp", huge);
    std::string path = (dir / "huge.bmp").string();
    win::HMMIO handle = MioOpen(path, win::MMIO_READ, false);
    CDIB dib;
    EXPECT_EQ(dib.ReadBMP(handle), 0);
    EXPECT_EQ(dib.Block(), nullptr);
    MioClose(handle);
}

// The memory counter is read before the inner block and again after it, so the pictures made
// inside, also those changed by Append and Resize, must have given back their bytes by then.
TEST(CDIB, SizesStackingAndColours)
{
    int32_t const before = MemTypeCounter(kMemDibObject);
    {
        CDIB one;
        ASSERT_EQ(one.Create(1, 1, 24, 0), 1);
        // One 24-bit pixel fills a padded row of 4 bytes; the other 44 are what the block holds
        // besides pixels, with no colour table.
        EXPECT_EQ(one.GetTotalSize(), 48);
        EXPECT_EQ(MemTypeCounter(kMemDibObject) - before, 48);

        CDIB white = Solid(2, 1, 255, 255, 255);
        // The channel mean of white is 255, and 255 / 2 gives 127 in integers.
        white.ConvertColors(2);
        EXPECT_EQ(Bgr(white), (std::vector<uint8_t>(6, 127)));
        CDIB mixed = Solid(1, 1, 10, 20, 61);
        // (10 + 20 + 61) / 3 is 30.33, stored as 30 in all three channels.
        mixed.ConvertColors(1);
        EXPECT_EQ(Bgr(mixed), (std::vector<uint8_t>(3, 30)));

        // Stacking: the appended picture is the bottom part.
        CDIB top = Solid(2, 1, 1, 1, 1);
        CDIB bottom = Solid(2, 2, 2, 2, 2);
        ASSERT_EQ(top.Append(&bottom), 1);
        EXPECT_EQ(top.GetHeight(), 3);
        // Rows are listed from the top without padding: 6 bytes of the one-row picture, then 12 of
        // the two-row one.
        EXPECT_EQ(Bgr(top), (std::vector<uint8_t> { 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2 }));
        // A different width is refused, and the target keeps its three rows.
        CDIB narrow = Solid(1, 1, 3, 3, 3);
        EXPECT_EQ(top.Append(&narrow), 0);
        EXPECT_EQ(top.GetHeight(), 3);

        CDIB copy(top);
        EXPECT_EQ(Bgr(copy), Bgr(top));
        EXPECT_EQ(copy.Resize(4, 6), 1);
        EXPECT_EQ(copy.GetWidth(), 4);
    }
    EXPECT_EQ(MemTypeCounter(kMemDibObject), before);
}

// Drawing into a device context over an image: 1:1, keyed pixel by pixel,
// and through a device-dependent bitmap with a transparent colour.
TEST(CDIB, DrawsIntoDeviceContexts)
{
    CSystemDrawCapabilities caps;
    caps.Init();
    EXPECT_EQ(caps.HasAlphaBlend(), 0); // no Msimg32.dll here
    EXPECT_EQ(caps.HasTransparentBlt(), 0);

    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 200));
    win::HDC dc = win::CreateImageDC(&image);
    ASSERT_NE(dc, nullptr);

    // 2 x 2: bottom row red, key (green); top row key, white.
    CDIB dib;
    ASSERT_EQ(dib.Create(2, 2, 24, 0), 1);
    // Bytes are blue, green, red, and the first row is the bottom one. Copying 6 bytes leaves the
    // padding of the 8-byte stride alone.
    uint8_t const rows[2][6] = { { 0, 0, 255, 0, 255, 0 }, { 0, 255, 0, 255, 255, 255 } };
    for (int r = 0; r < 2; ++r)
        std::memcpy(dib.Pixels() + r * dib.GetStride(), rows[r], 6);
    win::COLORREF const key = win::RGB(0, 255, 0);

    dib.DrawKeyed(dc, 5, 0, 0, 0, -1, -1, key); // partly outside the image: the rest is cut
    image.fill(qRgb(0, 0, 200));
    // Two columns starting at column 1 would need column 2, but the picture ends at 1; the call
    // draws nothing rather than the part that exists.
    dib.DrawKeyed(dc, 0, 0, 1, 0, 2, 2, key); // past the picture's right edge: nothing
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 200));
    dib.DrawKeyed(dc, 0, 0, 0, 0, -1, -1, key);
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 200)); // key: left alone
    EXPECT_EQ(image.pixel(1, 0), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(0, 1), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(1, 1), qRgb(0, 0, 200));

    // The same pattern as the keyed drawing, moved to (2, 2): key pixels keep the blue ground.
    dib.DrawTransparent(dc, 2, 2, key);
    EXPECT_EQ(image.pixel(2, 2), qRgb(0, 0, 200));
    EXPECT_EQ(image.pixel(3, 2), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(2, 3), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(3, 3), qRgb(0, 0, 200));

    image.fill(qRgb(0, 0, 0));
    // Draw takes no key, so the green pixels arrive too.
    dib.Draw(dc, 4, 1);
    EXPECT_EQ(image.pixel(4, 1), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(5, 2), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(4, 2), qRgb(255, 0, 0));
    // Grey is the channel mean: pure red gives 255 / 3 = 85 and white stays 255.
    dib.DrawGrey(dc, 0, 0);
    EXPECT_EQ(image.pixel(1, 0), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(0, 1), qRgb(85, 85, 85));
    // Doubling maps target column 3 to source column 1, the white pixel of the top row. The draws
    // since the last fill left that place black, so white there comes from the stretch.
    dib.DrawScaled(dc, 0, 0, 4, 4, 0, 0, 2, 2);
    EXPECT_EQ(image.pixel(3, 0), qRgb(255, 255, 255));
    win::DeleteDC(dc);
}

// DrawResized scales the whole picture into the rectangle; other depths draw
// nothing.
TEST(CDIB, DrawResizedFillsTheRectangle)
{
    CDIB dib = Solid(4, 2, 0, 0, 255);
    for (int row = 0; row < 2; ++row)
        for (int column = 2; column < 4; ++column) {
            uint8_t* p = dib.Pixels() + row * dib.GetStride() + 3 * column;
            p[0] = 255, p[2] = 0;
        }
    QImage image(12, 8, QImage::Format_RGB32);
    image.fill(qRgb(0, 200, 0));
    win::HDC dc = win::CreateImageDC(&image);
    // Covers columns 1 to 8 and rows 1 to 4, with red turning to blue between columns 4 and 5. The
    // samples keep away from that seam, and (0, 0) and (9, 5) lie just outside the rectangle.
    dib.DrawResized(dc, 1, 1, 8, 4);
    EXPECT_EQ(image.pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(2, 4), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(8, 1), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(8, 4), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 200, 0));
    EXPECT_EQ(image.pixel(9, 5), qRgb(0, 200, 0));

    CDIB grey;
    ASSERT_EQ(grey.Create(2, 2, 8, 256), 1);
    image.fill(qRgb(0, 200, 0));
    grey.DrawResized(dc, 0, 0, 4, 4);
    EXPECT_EQ(image.pixel(1, 1), qRgb(0, 200, 0));
    win::DeleteDC(dc);
}

// A copied area of a context, blitted back 1:1 and stretched, and turned
// into a DIB section whose rows are the area's pixels bottom-up.
TEST(CDIB, GdiBitmapOperations)
{
    // Red encodes the column and green the row, so no two pixels are alike and a shifted or
    // flipped copy shows.
    QImage image(6, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            image.setPixel(x, y, qRgb(40 * x, 60 * y, 7));
    win::HDC dc = win::CreateImageDC(&image);

    // Left equals right, so the area has no width and gives null. A null rectangle, in contrast,
    // stands for the whole context.
    win::RECT const empty { 2, 2, 2, 3 };
    EXPECT_EQ(CopyDCRectToBitmap(dc, &empty), nullptr);
    win::HBITMAP whole = CopyDCRectToBitmap(dc, nullptr);
    int w = 0, h = 0;
    ASSERT_TRUE(win::GetBitmapSize(whole, w, h));
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 4);
    DeleteGdiObject(whole);
    DeleteGdiObject(nullptr);

    // Right and bottom are exclusive, which makes the area 3 x 2 pixels.
    win::RECT const area { 2, 1, 5, 3 };
    win::HBITMAP bitmap = CopyDCRectToBitmap(dc, &area);
    ASSERT_NE(bitmap, nullptr);

    QImage target(8, 6, QImage::Format_RGB32);
    target.fill(qRgb(1, 2, 3));
    win::HDC out = win::CreateImageDC(&target);
    struct Case {
        win::RECT destination;
        int scale;
    };
    // At scale 2 each source pixel must cover a 2 x 2 square unblended: target (3, 1) shows area
    // pixel (1, 0), which is image pixel (3, 1).
    for (const Case& c : { Case { { 1, 1, 4, 3 }, 1 }, Case { { 0, 0, 6, 4 }, 2 } }) {
        target.fill(qRgb(1, 2, 3));
        EXPECT_NE(BlitBitmapToDC(out, c.destination, bitmap, win::RECT { 0, 0, 3, 2 }), 0);
        for (int y = 0; y < 2 * c.scale; ++y)
            for (int x = 0; x < 3 * c.scale; ++x)
                EXPECT_EQ(target.pixel(c.destination.left + x, c.destination.top + y),
                    image.pixel(area.left + x / c.scale, area.top + y / c.scale))
                    << x << "," << y << " scale " << c.scale;
        EXPECT_EQ(target.pixel(7, 5), qRgb(1, 2, 3));
    }

    // Room for the standard 40-byte bitmap header, which the conversion fills in.
    uint8_t info[40] = {};
    void* bits = nullptr;
    win::HBITMAP section = BitmapToDIBSection(bitmap, info, &bits);
    ASSERT_NE(section, nullptr);
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(DIBWidth(info), 3);
    EXPECT_EQ(DIBHeight(info), 2);
    EXPECT_EQ(DIBBitCount(info), 24);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // A row of 3 pixels takes 9 bytes padded to 12, so the top row, y = 0, starts at byte
            // 12 and the bottom row at byte 0.
            const uint8_t* p = static_cast<const uint8_t*>(bits) + (1 - y) * DIBRowStride(3, 24) + 3 * x;
            QRgb const want = image.pixel(area.left + x, area.top + y);
            EXPECT_EQ(qRgb(p[2], p[1], p[0]), want) << x << "," << y;
        }
    EXPECT_EQ(BitmapToDIBSection(nullptr, info, &bits), nullptr);
    // Comes after the loop above because bits points at the section's own pixels.
    DeleteGdiObject(section);
    DeleteGdiObject(bitmap);
    win::DeleteDC(out);
    win::DeleteDC(dc);
}
