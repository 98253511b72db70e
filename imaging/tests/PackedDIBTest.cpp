/*
 * Checks the packed bitmap code from the memory layout upwards: row strides, headers and
 * allocation, then copying, filling and blending, and finally conversion to 24 bits and the
 * reading of BMP files. Most tests run a table of small cases whose expected bytes can be worked
 * out by hand. The conversion tests also have ImageMagick write bitmaps, pass them through
 * ReadBmpFile and ConvertDIBTo24, and compare the result with ImageMagick's own reading. Memory
 * counters are compared before and after where allocation matters, since they are shared by the
 * whole process.
 */
#include "imaging/PackedDIB.h"

#include "engine/core/Memory.h"
#include "imaging/BmpConvert.h"
#include "imaging/BmpFile.h"
#include "platform/ByteOrder.h"
#include "imaging/tests/PictureTestSupport.h"
#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace vistrel;
using vistrel::testing::HaveImageMagick;
using vistrel::testing::ReadAllBytes;
using vistrel::testing::TopDownBgr;

namespace {

// Owns a frame picture for the length of a test.
struct FramePtr {
    PackedDIB* dib = nullptr;
    // Freeing null is allowed, so an unfilled FramePtr is fine. Don't copy one: both copies would
    // free the same picture.
    ~FramePtr() { FreeFrameDIB(dib); }
};

// Rows are counted as stored, so row 0 is the bottom of the picture. A column equal to the width
// addresses the first byte after the pixels, which is padding when the row has any.
uint8_t* PixelAt(PackedDIB* dib, int row, int column)
{
    return DIBBits(dib) + row * DIBRowStride(DIBWidth(dib), 24) + 3 * column;
}

// ImageMagick's own reading of `bmp`: top row first, 3 bytes per pixel.
std::vector<uint8_t> ImageMagickBgr(const std::filesystem::path& bmp, const std::filesystem::path& raw)
{
    EXPECT_EQ(
        vistrel::testing::RunProgram({ "convert", bmp.string(), "-depth", "8", "bgr:" + raw.string() }), 0);
    return ReadAllBytes(raw);
}

} // namespace

// A row is rounded up to whole bytes and then to a multiple of four. Width 5 at 24 bits needs 15
// bytes and takes 16; width 33 at 1 bit needs 5 and takes 8. The widest case needs 98301 bytes and
// takes 98304.
TEST(PackedDIB, RowStrideIsPaddedToFourBytes)
{
    struct Case {
        int width;
        int bits;
        int64_t stride;
    };
    const Case cases[] = {
        { 1, 24, 4 },
        { 4, 24, 12 },
        { 5, 24, 16 },
        { 1, 8, 4 },
        { 5, 8, 8 },
        { 7, 1, 4 },
        { 33, 1, 8 },
        { 9, 4, 8 },
        { 3, 32, 12 },
        { 32767, 24, 98304 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(DIBRowStride(c.width, c.bits), c.stride) << c.width << " x " << c.bits;
}

TEST(PackedDIB, AllocationFillsHeaderAndFreeingBalancesTheCounter)
{
    int32_t const before = MemTypeCounter(kMemFramePicture);
    PackedDIB* dib = nullptr;
    int32_t const size = AllocFrameDIB(dib, 5, 3, 24);
    ASSERT_NE(dib, nullptr);
    // A 40-byte header, then three rows of 16 bytes each: 88 in all. The same number must show up
    // in the memory counter.
    EXPECT_EQ(size, 40 + 16 * 3);
    EXPECT_EQ(MemTypeCounter(kMemFramePicture), before + size);
    EXPECT_EQ(LoadLe32(dib), 40u);
    EXPECT_EQ(DIBWidth(dib), 5);
    EXPECT_EQ(DIBHeight(dib), 3);
    // The plane count, which the BMP format fixes at 1.
    EXPECT_EQ(LoadLe16(dib + 12), 1);
    EXPECT_EQ(DIBBitCount(dib), 24);
    EXPECT_EQ(DIBSizeImage(dib), 48u);
    // The number of colours used stays zero, as a 24-bit picture has no colour table.
    EXPECT_EQ(LoadLe32(dib + 32), 0u);
    FreeFrameDIB(dib);
    FreeFrameDIB(nullptr);
    EXPECT_EQ(MemTypeCounter(kMemFramePicture), before);
}

TEST(PackedDIB, PictureTooLargeForTheAllocatorIsRefused)
{
    int32_t const before = MemTypeCounter(kMemFramePicture);
    // A pointer that is not null beforehand proves that a refused allocation sets it to null, so a
    // caller cannot go on with a stale one.
    PackedDIB* dib = reinterpret_cast<PackedDIB*>(1);
    // 98304 bytes per row times 32767 rows is 3221127168, more than the int32_t result can hold.
    EXPECT_EQ(AllocFrameDIB(dib, 32767, 32767, 24), 0); // 3.2 GB
    EXPECT_EQ(dib, nullptr);
    EXPECT_EQ(AllocFrameDIB(dib, -1, 5, 24), 0);
    EXPECT_EQ(MemTypeCounter(kMemFramePicture), before);
}

TEST(PackedDIB, ClearedAndClonedPicturesHoldTheExpectedPixels)
{
    // Width 3 at 8 bits gives rows of 4 bytes, so the pixels take 8.
    FramePtr plane { AllocClearedFrameDIB(3, 2, 8) };
    ASSERT_NE(plane.dib, nullptr);
    for (uint32_t i = 0; i < DIBSizeImage(plane.dib); ++i)
        EXPECT_EQ(PackedDIBPixels(plane.dib)[i], 0);
    // Marks row 1, column 1, so that the clone can be told from a freshly cleared picture.
    PackedDIBPixels(plane.dib)[5] = 9;
    FramePtr copy;
    // The size is header plus pixels, 48 bytes, with no room for a colour table. That is why
    // planes are addressed with PackedDIBPixels here: for a plain 8-bit header DIBBits may count
    // 256 table entries first.
    EXPECT_EQ(CloneFrameDIB(copy.dib, plane.dib), 40 + 8);
    ASSERT_NE(copy.dib, nullptr);
    EXPECT_EQ(0, std::memcmp(copy.dib, plane.dib, 48));
    PackedDIB* none = nullptr;
    EXPECT_EQ(CloneFrameDIB(none, nullptr), 0);
}

// The pixels start after the 40-byte header and whatever follows it. A colour table takes 4 bytes
// per entry: 16 colours give 40 + 64 = 104, and 256 give 1064. With compression 3 there are three
// 4-byte masks instead, which gives 52 without any colours.
TEST(PackedDIB, HeaderQueries)
{
    uint8_t header[40] = {};
    EXPECT_TRUE(InitDIB24Header(header, 3, 2));
    EXPECT_FALSE(InitDIB24Header(nullptr, 3, 2));
    EXPECT_EQ(DIBSizeImage(header), 24u);
    struct Case {
        uint16_t bits;
        uint32_t used;
        uint32_t compression;
        uint32_t colors;
        size_t bitsOffset;
    };
    const Case cases[] = {
        { 1, 0, 0, 2, 48 },
        { 4, 0, 0, 16, 104 },
        { 8, 0, 0, 256, 1064 },
        { 8, 3, 0, 3, 52 },
        { 16, 0, 3, 0, 52 },
        { 24, 0, 0, 0, 40 },
        { 32, 0, 3, 0, 52 },
    };
    for (const Case& c : cases) {
        // One header serves all cases, so each case has to set the three fields that matter: depth
        // at 14, colours used at 32 and compression at 16.
        StoreLe16(header + 14, c.bits);
        StoreLe32(header + 32, c.used);
        StoreLe32(header + 16, c.compression);
        EXPECT_EQ(DIBNumColors(header), c.colors) << c.bits;
        EXPECT_EQ(size_t(DIBBits(header) - header), c.bitsOffset) << c.bits;
    }
    EXPECT_EQ(DIBNumColors(nullptr), 0u);
    EXPECT_EQ(DIBBits(static_cast<const uint8_t*>(nullptr)), nullptr);
}

// The field is moved to the top of the byte and the low bits stay zero. A full 5-bit field is 31 x
// 8 = 248 and a full 6-bit one 63 x 4 = 252, so white does not reach 255. An empty mask gives 0
// instead of shifting without end.
TEST(PackedDIB, MaskComponentTakesTheTopEightBitsOfTheField)
{
    struct Case {
        uint32_t value;
        uint32_t mask;
        uint8_t want;
    };
    const Case cases[] = {
        { 0x7FFF, 0x7C00, 248 },
        { 0x7FFF, 0x03E0, 248 },
        { 0x7FFF, 0x001F, 248 },
        { 0x0421, 0x001F, 8 },
        { 0xFFFF, 0xF800, 248 },
        { 0xFFFF, 0x07E0, 252 },
        { 0x123456, 0xFF0000, 0x12 },
        { 0x123456, 0x0000FF, 0x56 },
        { 0xFFFFFFFF, 0, 0 },
        { 0xFFFFFFFF, 0x80000000, 128 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MaskComponent(c.value, c.mask), c.want) << std::hex << c.value << " & " << c.mask;
}

TEST(PackedDIB, FillWritesEveryPixelAndLeavesThePadding)
{
    FramePtr p { AllocClearedFrameDIB(3, 2, 24) }; // 9 bytes + 3 padding per row
    ASSERT_NE(p.dib, nullptr);
    EXPECT_EQ(FillDIB24Color(p.dib, win::RGB(1, 2, 3)), 2);
    for (int y = 0; y < 2; ++y) {
        // Bytes are stored blue first, so red 1, green 2, blue 3 reads back as 3, 2, 1.
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(std::vector<uint8_t>(PixelAt(p.dib, y, x), PixelAt(p.dib, y, x) + 3),
                (std::vector<uint8_t> { 3, 2, 1 }));
        // Column 3 is byte 9 of the row, the first of its three padding bytes.
        EXPECT_EQ(PixelAt(p.dib, y, 3)[0], 0);
    }
}

TEST(PackedDIB, CopyDIBRectCopiesOnlyThePartInsideBothPictures)
{
    FramePtr dst { AllocClearedFrameDIB(4, 3, 24) };
    FramePtr src { AllocClearedFrameDIB(3, 3, 24) };
    ASSERT_TRUE(dst.dib && src.dib);
    FillDIB24(src.dib, 7, 7, 7);
    // Asks for 3 x 3 at destination column 2: only columns 2 and 3, and
    // source rows 1..2 (two rows) fit.
    CopyDIBRect(dst.dib, 0, 2, src.dib, 1, 0, 3, 3);
    // Stored rows 0 and 1 receive source rows 1 and 2. The third row asked for does not exist in
    // the source, so row 2 stays zero.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(PixelAt(dst.dib, y, x)[0], (y < 2 && x >= 2) ? 7 : 0) << y << "," << x;
    EXPECT_EQ(PixelAt(dst.dib, 0, 4)[0], 0); // padding untouched

    FramePtr rows { AllocClearedFrameDIB(2, 2, 24) };
    ASSERT_NE(rows.dib, nullptr);
    // This form takes the pixel pointers apart from the headers, so pixels need not follow their
    // header in memory.
    CopyDIB24Rows(rows.dib, DIBBits(rows.dib), src.dib, DIBBits(src.dib), 1, 1, 0, 1, 2, 1);
    EXPECT_EQ(PixelAt(rows.dib, 1, 1)[2], 7);
    EXPECT_EQ(PixelAt(rows.dib, 0, 0)[2], 0);
}

// A block moved within one picture arrives whole, whichever way its rows
// and columns overlap their old place.
TEST(PackedDIB, CopyDIBRectWithinOnePictureKeepsTheBlock)
{
    // Rows are numbered from the bottom, so Up in a case name means towards a higher row number.
    struct Case {
        const char* name;
        int fromRow, fromColumn, toRow, toColumn;
    };
    const Case cases[] = {
        { "UpOneRow", 0, 0, 1, 0 },
        { "UpTwoRows", 0, 1, 2, 1 },
        { "DownOneRow", 1, 0, 0, 0 },
        { "RightOneColumn", 0, 0, 0, 1 },
        { "LeftOneColumn", 0, 1, 0, 0 },
        { "UpAndRight", 0, 0, 1, 1 },
        { "DownAndLeft", 1, 1, 0, 0 },
    };
    int const width = 5, height = 6, rows = 4, columns = 3;
    for (const Case& c : cases) {
        FramePtr p { AllocClearedFrameDIB(width, height, 24) };
        ASSERT_NE(p.dib, nullptr);
        // Gives each pixel byte of the picture its own value. A row uses 15 values and rows are 30
        // apart; the largest is 1 + 150 + 12 + 2 = 165, so nothing wraps.
        auto const value = [](int y, int x, int b) { return uint8_t(1 + 30 * y + 3 * x + b); };
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int b = 0; b < 3; ++b)
                    PixelAt(p.dib, y, x)[b] = value(y, x, b);
        // The block stays inside the picture in every case, so nothing is clipped. Copying the
        // lowest row first when moving up by one would overwrite row 1 before it is read, and the
        // same row would then repeat all the way up.
        CopyDIBRect(p.dib, c.toRow, c.toColumn, p.dib, c.fromRow, c.fromColumn, rows, columns);
        // The old place may have been overwritten by now, so the expected bytes are calculated
        // again rather than read from the picture.
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x)
                for (int b = 0; b < 3; ++b)
                    ASSERT_EQ(PixelAt(p.dib, c.toRow + y, c.toColumn + x)[b], value(c.fromRow + y, c.fromColumn + x, b))
                        << c.name << ": row " << y << ", column " << x;
    }
}

// The mask byte sets how far the pixel moves towards the colour, and invert swaps the two ends of
// its range. Mask 128 takes 0 towards 255 as far as 128. At full mask the move is exact upwards,
// 100 to 200, but stops one short downwards, 200 to 101.
TEST(PackedDIB, PaintColorThroughMaskBlendsByTheMaskByte)
{
    struct Case {
        const char* name;
        uint8_t mask;
        bool invert;
        uint8_t pixel;
        uint8_t color;
        uint8_t want;
    };
    const Case cases[] = {
        { "TransparentKeeps", 0, false, 200, 100, 200 },
        { "OpaqueDarkerColourStopsOneAbove", 255, false, 200, 100, 101 },
        { "OpaqueBrighterColourIsExact", 255, false, 100, 200, 200 },
        { "HalfWayRounds", 128, false, 0, 255, 128 },
        { "InvertedZeroIsOpaque", 0, true, 100, 200, 200 },
        { "InvertedFullKeeps", 255, true, 200, 100, 200 },
    };
    for (const Case& c : cases) {
        FramePtr dst { AllocClearedFrameDIB(2, 1, 24) };
        FramePtr mask { AllocClearedFrameDIB(2, 1, 24) };
        ASSERT_TRUE(dst.dib && mask.dib);
        FillDIB24(dst.dib, c.pixel, c.pixel, c.pixel);
        // The value goes into one channel of the mask and the others stay zero. Bytes 0 and 2 of
        // the painted pixel must both follow it, so a single mask byte rules the whole pixel.
        FillDIB24(mask.dib, c.mask, 0, 0);
        // A 5 x 5 block is asked for at column 1 of a picture two pixels wide and one high, so
        // clipping leaves a single pixel.
        PaintColorThroughMask(
            dst.dib, 0, 1, mask.dib, 0, 0, 5, 5, win::RGB(c.color, c.color, c.color), c.invert);
        EXPECT_EQ(PixelAt(dst.dib, 0, 1)[0], c.want) << c.name;
        EXPECT_EQ(PixelAt(dst.dib, 0, 1)[2], c.want) << c.name;
        EXPECT_EQ(PixelAt(dst.dib, 0, 0)[0], c.pixel) << c.name; // left of the block
    }
}

TEST(PackedDIB, AlphaPlanesSurviveTheGreyAndInterleavedRoundTrips)
{
    int32_t const before12 = MemTypeCounter(kMemConversion);
    FramePtr picture { AllocClearedFrameDIB(3, 2, 24) };
    FramePtr plane { AllocClearedFrameDIB(3, 2, 8) };
    ASSERT_TRUE(picture.dib && plane.dib);
    // Fills both 12-byte rows, padding included, with values from 10 to 33.
    for (int i = 0; i < 24; ++i)
        DIBBits(picture.dib)[i] = uint8_t(10 + i);
    // Bytes 3 and 7 are padding and stay zero, so that all 8 bytes can be compared later. The
    // pixels become 0, 50, 100 and 200, 250, 44, the last being 300 wrapped to a byte.
    for (int i = 0; i < 8; ++i)
        PackedDIBPixels(plane.dib)[i] = uint8_t(i < 3 || (i >= 4 && i < 7) ? 50 * i : 0);

    PackedDIB* grey = GreyPlaneToDIB24(plane.dib, PackedDIBPixels(plane.dib));
    ASSERT_NE(grey, nullptr);
    // Plane rows are 4 bytes long, so row 1, column 2 is byte 6 of the plane.
    EXPECT_EQ(PixelAt(grey, 1, 2)[1], PackedDIBPixels(plane.dib)[4 + 2]);
    FramePtr back { AllocClearedFrameDIB(3, 2, 8) };
    DIB24ToGreyPlane(grey, DIBBits(grey), back.dib, PackedDIBPixels(back.dib));
    EXPECT_EQ(0, std::memcmp(PackedDIBPixels(back.dib), PackedDIBPixels(plane.dib), 8));
    // Pictures from the two conversions are given back with FreeDIB32, which is why they are not
    // held in a FramePtr.
    FreeDIB32(grey);

    PackedDIB* interleaved
        = MakeDIB32WithAlpha(picture.dib, DIBBits(picture.dib), plane.dib, PackedDIBPixels(plane.dib));
    ASSERT_NE(interleaved, nullptr);
    EXPECT_EQ(DIBBitCount(interleaved), 32);
    EXPECT_EQ(DIBSizeImage(interleaved), 24u);
    FramePtr picture2 { AllocClearedFrameDIB(3, 2, 24) };
    FramePtr plane2 { AllocClearedFrameDIB(3, 2, 8) };
    SplitDIB32Alpha(interleaved, DIBBits(interleaved), DIBBits(picture2.dib), PackedDIBPixels(plane2.dib));
    FreeDIB32(interleaved);
    // Only pixel bytes are compared, 9 and 3 per row. A 32-bit row of three pixels is 12 bytes
    // with no padding, so the padding values of the originals do not travel through it.
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(0, std::memcmp(PixelAt(picture2.dib, y, 0), PixelAt(picture.dib, y, 0), 9));
        EXPECT_EQ(0, std::memcmp(PackedDIBPixels(plane2.dib) + 4 * y, PackedDIBPixels(plane.dib) + 4 * y, 3));
    }
    // Both conversion buffers must be back, otherwise the counter stays above its starting value.
    EXPECT_EQ(MemTypeCounter(kMemConversion), before12);
}

// Bitmaps written by ImageMagick at every depth read back to the same bytes
// ImageMagick itself reads from them.
TEST(ConvertDIBTo24, MatchesImageMagicksOwnReadingAtEveryDepth)
{
    ASSERT_TRUE(HaveImageMagick()) << "ImageMagick's convert is needed: scripts/setup installs it";
    struct Case {
        const char* name;
        std::vector<std::string> options;
        int bits;
    };
    const std::vector<Case> cases = {
        { "OneBit", { "-size", "13x5", "gradient:red-blue", "-type", "bilevel" }, 1 },
        { "FourBits", { "-size", "7x5", "gradient:red-blue", "-colors", "16" }, 4 },
        { "EightBits", { "-size", "37x19", "gradient:red-blue", "-type", "Palette" }, 8 },
        { "TwentyFourBits", { "-size", "7x5", "gradient:red-blue", "-type", "TrueColor" }, 24 },
        { "ThirtyTwoBits",
            { "-size", "7x5", "gradient:red-blue", "-alpha", "set", "-channel", "A", "-evaluate", "set",
                "50%", "+channel", "-define", "bmp3:alpha=true" },
            32 },
        { "OS2CoreHeader", { "-size", "7x5", "gradient:yellow-blue", "-colors", "16" }, 4 },
    };
    vistrel::testing::TempDir dir;
    for (const Case& c : cases) {
        std::filesystem::path const bmp = dir / (std::string(c.name) + ".bmp");
        std::vector<std::string> args = { "convert" };
        args.insert(args.end(), c.options.begin(), c.options.end());
        // Run-length coding is turned off because ReadBmp refuses compressed files. The case name
        // chooses between the two kinds of header.
        args.insert(
            args.end(), { "-compress", "none", std::string(c.name) == "OS2CoreHeader" ? "BMP2:" : "BMP3:" });
        args.back() += bmp.string();
        ASSERT_EQ(vistrel::testing::RunProgram(args), 0) << c.name;

        BmpPicture picture;
        ASSERT_EQ(ReadBmpFile(bmp, picture), BmpStatus::Ok) << c.name;
        // Reading keeps the depth of the file; the widening to 24 bits happens in ConvertDIBTo24.
        EXPECT_EQ(DIBBitCount(picture.header.data()), c.bits) << c.name;
        FramePtr converted { ConvertDIBTo24(picture.header, picture.pixels) };
        ASSERT_NE(converted.dib, nullptr) << c.name;
        EXPECT_EQ(TopDownBgr(converted.dib), ImageMagickBgr(bmp, dir / (std::string(c.name) + ".raw")))
            << c.name;
    }
}

TEST(ConvertDIBTo24, TopDownRowsAreFlippedToBottomUp)
{
    ASSERT_TRUE(HaveImageMagick()) << "ImageMagick's convert is needed: scripts/setup installs it";
    vistrel::testing::TempDir dir;
    ASSERT_EQ(vistrel::testing::RunProgram({ "convert", "-size", "5x4", "gradient:red-blue", "-type",
                  "TrueColor", "BMP3:" + (dir / "up.bmp").string() }),
        0);
    // The same picture stored top row first, with a negative height.
    std::vector<uint8_t> file = ReadAllBytes(dir / "up.bmp");
    // The file header stores where the pixels begin at byte 10, and the height is at byte 22.
    uint32_t const offset = LoadLe32(&file[10]);
    StoreLe32(&file[22], uint32_t(-4));
    size_t const stride = size_t(DIBRowStride(5, 24));
    // The rows are copied out first, since the loop reads them in reverse while it overwrites the
    // file's own.
    std::vector<uint8_t> rows(file.begin() + offset, file.end());
    for (size_t y = 0; y < 4; ++y)
        std::copy_n(rows.begin() + (3 - y) * stride, stride, file.begin() + offset + y * stride);
    // The stream is a temporary, so it is closed at the end of this statement and the file is
    // complete before it is read.
    std::ofstream(dir / "down.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));

    BmpPicture picture;
    ASSERT_EQ(ReadBmpFile(dir / "down.bmp", picture), BmpStatus::Ok);
    FramePtr converted { ConvertDIBTo24(picture.header, picture.pixels) };
    ASSERT_NE(converted.dib, nullptr);
    // The negative height must come back positive, because the rows are now stored bottom-up like
    // those of other pictures.
    EXPECT_EQ(DIBHeight(converted.dib), 4);
    EXPECT_EQ(TopDownBgr(converted.dib), ImageMagickBgr(dir / "down.bmp", dir / "down.raw"));
    EXPECT_EQ(TopDownBgr(converted.dib), ImageMagickBgr(dir / "up.bmp", dir / "up.raw"));
}

TEST(ConvertDIBTo24, SixteenBitFieldsGiveTheValueTimesEight)
{
    // One row of four 5-5-5 pixels: white, red, blue, the lowest grey.
    uint8_t header[40] = {};
    // Filled in as a 24-bit header and then changed to 16 bits. Compression stays 0, so there are
    // no masks and the words are read as 5-5-5.
    InitDIB24Header(header, 4, 1);
    StoreLe16(header + 14, 16);
    uint8_t pixels[8];
    const uint16_t words[4] = { 0x7FFF, 0x7C00, 0x001F, 0x0421 };
    for (int i = 0; i < 4; ++i)
        StoreLe16(pixels + 2 * i, words[i]);
    FramePtr converted { ConvertDIBTo24(header, pixels) };
    ASSERT_NE(converted.dib, nullptr);
    // In blue, green, red order: 0x7C00 holds red 31, hence 0, 0, 248, and 0x0421 holds 1 in each
    // field, hence 8, 8, 8.
    EXPECT_EQ(
        TopDownBgr(converted.dib), (std::vector<uint8_t> { 248, 248, 248, 0, 0, 248, 248, 0, 0, 8, 8, 8 }));

    ASSERT_TRUE(HaveImageMagick()) << "ImageMagick's convert is needed: scripts/setup installs it";
    // ImageMagick marks its 5-5-5 bitmaps as bit fields without storing the
    // masks; they read as 5-5-5.
    vistrel::testing::TempDir dir;
    ASSERT_EQ(vistrel::testing::RunProgram({ "convert", "-size", "3x2", "xc:white", "-define",
                  "bmp:subtype=RGB555", "BMP3:" + (dir / "w.bmp").string() }),
        0);
    BmpPicture picture;
    ASSERT_EQ(ReadBmpFile(dir / "w.bmp", picture), BmpStatus::Ok);
    EXPECT_EQ(DIBBitCount(picture.header.data()), 16);
    FramePtr white { ConvertDIBTo24(picture.header, picture.pixels) };
    ASSERT_NE(white.dib, nullptr);
    // Two rows of three white pixels make 18 bytes, each 31 x 8 = 248.
    EXPECT_EQ(TopDownBgr(white.dib), std::vector<uint8_t>(18, 248));
}

// ImageMagick's 5-6-5 bitmaps carry their masks in a version-5 header.
// ImageMagick widens a field by scaling (x 255 / 31); we take the field
// times 8 (times 4 for the 6-bit green), so its reading gives back each
// field exactly.
TEST(ConvertDIBTo24, SixteenBitsWithMasksInTheHeaderAreFiveSixFive)
{
    ASSERT_TRUE(HaveImageMagick()) << "ImageMagick's convert is needed: scripts/setup installs it";
    vistrel::testing::TempDir dir;
    std::filesystem::path const bmp = dir / "565.bmp";
    ASSERT_EQ(vistrel::testing::RunProgram({ "convert", "-size", "16x8", "gradient:#00FF80-#FF2040", "-define",
                  "bmp:subtype=RGB565", "BMP:" + bmp.string() }),
        0);
    // The header size follows the 14-byte file header. Checking for 124 makes sure the file really
    // tests masks kept inside a longer header.
    ASSERT_EQ(LoadLe32(&ReadAllBytes(bmp)[14]), 124u) << "ImageMagick wrote another header";
    BmpPicture picture;
    ASSERT_EQ(ReadBmpFile(bmp, picture), BmpStatus::Ok);
    // Whatever header the file had, the reader hands on one of 40 bytes.
    EXPECT_EQ(LoadLe32(picture.header.data()), 40u);
    FramePtr converted { ConvertDIBTo24(picture.header, picture.pixels) };
    ASSERT_NE(converted.dib, nullptr);
    std::vector<uint8_t> want = ImageMagickBgr(bmp, dir / "565.raw");
    ASSERT_EQ(want.size(), size_t(16 * 8 * 3));
    for (size_t i = 0; i < want.size(); ++i) {
        int const levels = i % 3 == 1 ? 63 : 31;
        // Turns ImageMagick's scaled value back into the field, rounding to the nearest. Blue 132
        // gives (132 x 31 + 127) / 255 = 16, and 16 x 8 = 128 is what our conversion should write.
        // Every third byte, starting with the second, is green with 63 levels.
        int const field = (want[i] * levels + 127) / 255;
        want[i] = uint8_t(field * (256 / (levels + 1)));
    }
    EXPECT_EQ(TopDownBgr(converted.dib), want);
}

TEST(ConvertDIBTo24, IntoRefusesASmallDestination)
{
    uint8_t header[40] = {};
    InitDIB24Header(header, 2, 2);
    std::vector<uint8_t> pixels(16, 5);
    std::vector<uint8_t> destination(40 + 16);
    // Two rows of 8 bytes and the header need 56 bytes. With one byte less the result is 0,
    // otherwise it is the size written.
    EXPECT_EQ(ConvertDIBTo24Into(std::span(destination).first(55), header, pixels), 0);
    EXPECT_EQ(ConvertDIBTo24Into(destination, header, pixels), 56);
    EXPECT_EQ(destination[40], 5);
}

TEST(ConvertRowTo24, ConvertsEachDepthInPlace)
{
    // Entries in red, green, blue order, as the row conversion takes them.
    const uint8_t table[] = { 10, 20, 30, 0, 40, 50, 60, 0, 70, 80, 90, 0 };
    struct Case {
        const char* name;
        int bits;
        std::vector<uint8_t> row;
        std::vector<uint8_t> want;
    };
    // Pixels are taken from the high bits down: 0x40 starts with bits 0 and 1, so entries 0 and 1
    // follow, and 0x21 gives entries 2 and 1 before the next byte gives 0. Sixteen-bit words have
    // their low byte first, and at 32 bits the fourth byte is dropped.
    const Case cases[] = {
        { "OneBit", 1, { 0x40 }, { 30, 20, 10, 60, 50, 40 } },
        { "FourBitsOddWidth", 4, { 0x21, 0x00 }, { 90, 80, 70, 60, 50, 40, 30, 20, 10 } },
        { "EightBitsIndexPastTableIsBlack", 8, { 2, 9 }, { 90, 80, 70, 0, 0, 0 } },
        { "SixteenBits", 16, { 0xFF, 0x7F, 0x1F, 0x00 }, { 248, 248, 248, 248, 0, 0 } },
        { "ThirtyTwoBits", 32, { 1, 2, 3, 4, 5, 6, 7, 8 }, { 1, 2, 3, 5, 6, 7 } },
    };
    for (const Case& c : cases) {
        int const width = int(c.want.size() / 3);
        // Input and output share this buffer, so it must hold the longer of the two. One byte of
        // 1-bit pixels grows to six here.
        std::vector<uint8_t> row(std::max(c.row.size(), c.want.size()));
        std::copy(c.row.begin(), c.row.end(), row.begin());
        ASSERT_TRUE(ConvertRowTo24(row.data(), width, c.bits, table, 3)) << c.name;
        EXPECT_EQ(std::vector<uint8_t>(row.begin(), row.begin() + 3 * width), c.want) << c.name;
    }
    uint8_t row[8] = {};
    // A depth of 2 bits is refused, and so is an 8-bit row without a colour table.
    EXPECT_FALSE(ConvertRowTo24(row, 2, 2, table, 3));
    EXPECT_FALSE(ConvertRowTo24(row, 2, 8, nullptr, 0));
}

// Damaged and unsupported files are refused before any pixel is read.
TEST(ReadBmp, RefusesDamagedAndUnsupportedFiles)
{
    // A valid 2 x 2 24-bit file to damage: 14 + 40 header bytes, rows of 8.
    std::vector<uint8_t> good(14 + 40 + 16, 0);
    good[0] = 'B';
    good[1] = 'M';
    // The pixels start right after both headers, 14 + 40 = 54.
    StoreLe32(&good[10], 54);
    InitDIB24Header(&good[14], 2, 2);
    BmpPicture probe;
    // The undamaged file must be accepted, or the refusals below would prove nothing.
    ASSERT_EQ(ReadBmp(good, probe), BmpStatus::Ok);

    // Each case changes one field, shortens the file or leaves it whole. Keeping 40 bytes leaves
    // 26 of the 40 info bytes; a claimed header of 124 bytes exceeds the 56 that remain; and a
    // depth of 8 calls for a 1024-byte table that the file cannot hold.
    struct Case {
        const char* name;
        size_t at;
        uint32_t value;
        int width;
        size_t keep;
        BmpStatus want;
    };
    // width: 4 = store a 32-bit value, 2 = 16-bit; keep: truncate the file.
    const Case cases[] = {
        { "ShortFileHeader", 0, 0, 0, 13, BmpStatus::ShortFileHeader },
        { "NotBM", 0, 'X', 2, 0, BmpStatus::NotBmp },
        { "ShortInfoHeader", 0, 0, 0, 40, BmpStatus::ShortInfoHeader },
        { "OS2SecondHeader", 14, 64, 4, 0, BmpStatus::BadHeaderSize },
        { "VersionFiveHeaderCutShort", 14, 124, 4, 0, BmpStatus::ShortInfoHeader },
        { "RunLength", 30, 1, 4, 0, BmpStatus::Compressed },
        { "BitFieldsAt24Bits", 30, 3, 4, 0, BmpStatus::Compressed },
        { "ZeroWidth", 18, 0, 4, 0, BmpStatus::BadSize },
        { "HugeHeight", 22, 40000, 4, 0, BmpStatus::BadSize },
        { "HugeNegativeHeight", 22, uint32_t(-40000), 4, 0, BmpStatus::BadSize },
        { "TwoBitsPerPixel", 28, 2, 2, 0, BmpStatus::UnsupportedDepth },
        { "PixelsCutShort", 0, 0, 0, 14 + 40 + 15, BmpStatus::ShortPixels },
        { "PixelOffsetPastEnd", 10, 0x7FFFFFFF, 4, 0, BmpStatus::ShortPixels },
        { "ColourTableCutShort", 28, 8, 2, 0, BmpStatus::ShortColorTable },
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = good;
        if (c.width == 4)
            StoreLe32(&file[c.at], c.value);
        else if (c.width == 2)
            StoreLe16(&file[c.at], uint16_t(c.value));
        // Zero means that the length stays as it is.
        if (c.keep)
            file.resize(c.keep);
        BmpPicture out;
        // These marker bytes must survive: a refused file leaves the caller's header unchanged.
        out.header = { 1, 2, 3 };
        EXPECT_EQ(ReadBmp(file, out), c.want) << c.name;
        EXPECT_EQ(out.header, (std::vector<uint8_t> { 1, 2, 3 })) << c.name;
    }
    BmpPicture out;
    EXPECT_EQ(ReadBmpFile("/nonexistent/x.bmp", out), BmpStatus::NoFile);
}
