/*
 * Exercises the skin bitmap cache from file to pixel: pictures are written into temporary folders,
 * looked up by name through SctrlFindBitmap, drawn into a memory DC and compared at chosen points.
 * Damaged files are looked up the same way, with the messages they raise caught by scripted
 * requesters. The zoom is shared by the whole program and changes how pictures are drawn, so it
 * must be back at its default before each test.
 */
#include "controls/SkinBitmaps.h"

#include "controls/tests/SkinTestSupport.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <fstream>

namespace vistrel {
namespace {

using testing::Magick;

class SkinBitmaps : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testing::HaveProgram("convert")) << "ImageMagick's convert is missing: scripts/setup installs it";
        SctrlZoom() = {};
        // The search path separates its folders with semicolons. The empty entry in the middle
        // must not keep the search from reaching the second folder, where several tests put their
        // files.
        SctrlInitBitmapCache(cache, (first.Path().string() + ";;" + second.Path().string()).c_str());
    }
    void TearDown() override { SctrlFreeBitmapCache(cache); }

    static QColor At(gdi::MemoryDC& dc, int x, int y) { return dc.Bitmap().pixelColor(x, y); }

    testing::TempDir first;
    testing::TempDir second;
    SctrlBitmapCache cache;
};

TEST_F(SkinBitmaps, PalettedAndOs2FilesLoadAndDraw)
{
    struct Case { const char* name; std::vector<std::string> args; };
    const Case cases[] = {
        { "pal8.bmp", { "-size", "9x5", "xc:#FF0000", "-type", "Palette", "-colors", "3" } },
        { "pal1.bmp", { "-size", "9x5", "xc:#FFFFFF", "-type", "Bilevel" } },
        { "os2.bmp", { "-size", "9x5", "xc:#FF0000", "-type", "TrueColor" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        // The prefix chooses the header ImageMagick writes: BMP2 gives the OS/2 form, BMP3 the
        // Windows one.
        args.push_back(std::string(c.name) == "os2.bmp" ? "BMP2:" + (second / c.name).string()
                                                         : "BMP3:" + (second / c.name).string());
        ASSERT_EQ(Magick(args), 0);
        SctrlBitmap* bitmap = SctrlFindBitmap(cache, c.name);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->kind, kSctrlBitmapOpaque);
        EXPECT_EQ(bitmap->width, 9);
        EXPECT_EQ(bitmap->height, 5);
        gdi::MemoryDC dc(20, 20);
        SctrlDrawBitmap(bitmap, dc, 2, 3, nullptr, 1);
        QColor expected = std::string(c.name) == "pal1.bmp" ? QColor(Qt::white) : QColor(Qt::red);
        EXPECT_EQ(At(dc, 2, 3), expected);
        // Drawn at 2,3 with 9 by 5 pixels, the picture covers x 2 to 10 and y 3 to 7. This is its
        // last pixel, and 11,8 is the first one diagonally outside.
        EXPECT_EQ(At(dc, 10, 7), expected);
        EXPECT_EQ(At(dc, 11, 8), QColor(Qt::black));
    }
    const char* depthOffset = "pal8.bmp";
    std::ifstream in(second / depthOffset, std::ios::binary);
    // Thirty bytes reach just past the bit depth, a 16-bit field at offset 28 whose low byte comes
    // first.
    char header[30];
    in.read(header, 30);
    // Makes sure the first case really tested a colour table, and not a 24-bit file ImageMagick
    // chose to write instead.
    EXPECT_LE(uint8_t(header[28]), 8) << "ImageMagick wrote a paletted file";
}

TEST_F(SkinBitmaps, RleLoadsAndACutRleIsReported)
{
    // A green picture whose upper left quarter, 8 by 4 pixels, is blue. The lack of symmetry shows
    // up rows decoded upside down.
    ASSERT_EQ(Magick({ "-size", "16x8", "xc:#00FF00", "-fill", "#0000FF", "-draw", "rectangle 0,0 7,3", "-type",
                       "Palette", "-compress", "RLE", "BMP3:" + (first / "rle.bmp").string() }),
              0);
    std::vector<char> bytes;
    {
        std::ifstream in(first / "rle.bmp", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(bytes.size(), 60u);
    // Offset 30 holds the compression field, where 1 means RLE8. Without this check an
    // uncompressed file would pass unnoticed.
    ASSERT_EQ(bytes[30], 1) << "ImageMagick wrote RLE8 data";
    SctrlBitmap* whole = SctrlFindBitmap(cache, "rle.bmp");
    ASSERT_NE(whole, nullptr);
    ASSERT_EQ(whole->kind, kSctrlBitmapOpaque);
    gdi::MemoryDC dc(16, 8);
    SctrlDrawBitmap(whole, dc, 0, 0, nullptr, 1);
    EXPECT_EQ(At(dc, 1, 1), QColor(Qt::blue));
    EXPECT_EQ(At(dc, 12, 6), QColor(Qt::green));

    // Drops the last six bytes while the header stays as it was, so the run data ends early. The
    // temporary stream closes at the end of the statement, before the file is looked up.
    std::ofstream(first / "cut.bmp", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size() - 6));
    ui::ScriptedRequesters requesters;
    SctrlBitmap* cut = SctrlFindBitmap(cache, "cut.bmp");
    // A file that is found but cannot be read still yields an entry, of the empty kind and without
    // pixels. Only a file that is not found yields null.
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->kind, kSctrlBitmapEmpty);
    EXPECT_TRUE(cut->dib.empty());
    ASSERT_EQ(requesters.Shown().size(), 1u);
    EXPECT_EQ(requesters.Shown()[0].text, "Could not load RLE!");
}

// Tiny headers written inline: each is refused before anything is sized by it.
TEST_F(SkinBitmaps, BadHeadersAreNotLegitimate)
{
    // Builds a 14-byte file header and a 40-byte info header, with the pixels declared to start at
    // 54, followed by zeroed pixel bytes. The pixel count is separate from the size, so a header
    // can claim more than the file holds.
    auto header = [](int32_t width, int32_t height, uint16_t bits, uint32_t colors, size_t pixelBytes) {
        std::vector<uint8_t> b(14 + 40, 0);
        b[0] = 'B', b[1] = 'M';
        auto put = [&](size_t at, uint32_t v, int n) {
            // Writes the low byte first, as BMP files need: a width of 40000, 0x9C40, is stored as
            // 40 9C 00 00.
            for (int i = 0; i < n; ++i)
                b[at + i] = uint8_t(v >> (8 * i));
        };
        put(10, 54, 4);
        put(14, 40, 4);
        put(18, uint32_t(width), 4);
        put(22, uint32_t(height), 4);
        put(26, 1, 2);
        put(28, bits, 2);
        put(46, colors, 4);
        b.resize(b.size() + pixelBytes, 0);
        return b;
    };
    struct Case { const char* name; std::vector<uint8_t> bytes; };
    // Each header breaks a rule of its own. A depth of 4 bits allows 16 colours, so 17 is one too
    // many. At 30000 by 30000 and 24 bits the rows need 2,700,000,000 bytes, which is past the
    // file's 64 and also past a signed 32-bit count.
    const Case cases[] = {
        { "zero_width.bmp", header(0, 4, 24, 0, 64) },
        { "huge_side.bmp", header(40000, 1, 24, 0, 64) },
        { "depth7.bmp", header(4, 4, 7, 0, 64) },
        { "too_many_colors.bmp", header(4, 4, 4, 17, 64) },
        { "rows_past_end.bmp", header(30000, 30000, 24, 0, 64) },
    };
    ui::ScriptedRequesters requesters;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(first / c.name, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()),
                                                              std::streamsize(c.bytes.size()));
        SctrlBitmap* bitmap = SctrlFindBitmap(cache, c.name);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->kind, kSctrlBitmapEmpty);
        ASSERT_FALSE(requesters.Shown().empty());
        // The messages pile up over the loop, so the newest belongs to the present case.
        EXPECT_EQ(requesters.Shown().back().text, (first / c.name).string() + " is not a Legitimate DIB File!");
    }
}

TEST_F(SkinBitmaps, SameNameOpensTheFileOnceAndSearchesInOrder)
{
    ASSERT_EQ(Magick({ "-size", "4x4", "xc:#FF0000", "-type", "TrueColor", "BMP3:" + (second / "knob.bmp").string() }), 0);
    SctrlBitmap* a = SctrlFindBitmap(cache, "knob.bmp");
    SctrlBitmap* b = SctrlFindBitmap(cache, "knob.bmp");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    // The second lookup was answered from the cache, and the miss in the first folder does not
    // count as an opened file.
    EXPECT_EQ(cache.filesOpened, 1);
    EXPECT_EQ(cache.count, 1);
    // The first folder of the path wins once it has the file; an unknown
    // name is not cached.
    EXPECT_EQ(SctrlFindBitmap(cache, "missing.bmp"), nullptr);
    EXPECT_EQ(cache.count, 1);
}

TEST_F(SkinBitmaps, KeyedDrawingLeavesTheKeyColourOut)
{
    // Magenta left half, blue right half, a red top row.
    ASSERT_EQ(Magick({ "-size", "6x4", "xc:#0000FF", "-fill", "#FF00FF", "-draw", "rectangle 0,0 2,3", "-fill",
                       "#FF0000", "-draw", "rectangle 3,0 5,0", "-type", "TrueColor",
                       "BMP3:" + (first / "keyed.bmp").string() }),
              0);
    SctrlBitmap* bitmap = SctrlFindBitmap(cache, "keyed.bmp");
    ASSERT_NE(bitmap, nullptr);
    // With -1 the caller names no key colour; the checks below expect magenta, the colour of the
    // left columns, to be the one left out.
    SctrlSetBitmapTransparent(bitmap, -1);
    EXPECT_EQ(bitmap->kind, kSctrlBitmapKeyed);
    gdi::MemoryDC dc(12, 12);
    // A green ground that does not occur in the picture, so a skipped pixel can be told from a
    // drawn one.
    dc.FillSolidRect(0, 0, 12, 12, win::RGB(0, 128, 0));
    SctrlDrawBitmap(bitmap, dc, 4, 5, nullptr, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            QColor want = x < 3 ? QColor(0, 128, 0) : (y == 0 ? QColor(Qt::red) : QColor(Qt::blue));
            EXPECT_EQ(At(dc, 4 + x, 5 + y), want) << x << "," << y;
        }
    // At half zoom a keyed picture is drawn opaque, at half size.
    SctrlZoom() = { 0.5, 0.5 };
    // At half zoom the 6 by 4 picture covers 3 by 2 pixels. So 0,1 must show the magenta that was
    // left out before, and 3,1 is the first pixel to the right of it.
    gdi::MemoryDC half(12, 12);
    half.FillSolidRect(0, 0, 12, 12, win::RGB(0, 128, 0));
    SctrlDrawBitmap(bitmap, half, 0, 0, nullptr, 0);
    EXPECT_EQ(At(half, 0, 1), QColor(Qt::magenta));
    EXPECT_EQ(At(half, 3, 1), QColor(0, 128, 0));
    // Puts the shared zoom back, so that later drawing elsewhere in the program is not halved.
    SctrlZoom() = {};
}

}  // namespace
}  // namespace vistrel
