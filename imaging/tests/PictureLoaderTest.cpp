/*
 * Tests loading picture files into toolkit bitmaps, and moving pixels and alpha between those
 * bitmaps and packed DIBs. Files written by ImageMagick are loaded and compared with ImageMagick's
 * raw dump of the same file, with TopDownPixels removing row order, padding and colour tables so
 * the bytes can be matched directly. The conversion tests use tiny pictures whose bytes can be
 * followed by hand, and cover row order, the alpha plane and rows padded to 4 bytes. Frame DIBs
 * are released by the tests themselves with FreeFrameDIB.
 */
#include "imaging/PictureLoader.h"

#include "engine/core/Memory.h"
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

// The bitmap's pixel bytes top row first without padding, looked up through
// the colour table for 8 bits.
std::vector<uint8_t> TopDownPixels(const ToolkitBitmap& b)
{
    std::vector<uint8_t> out;
    for (int y = 0; y < b.height; ++y) {
        // A bottom-left bitmap stores its lowest row first, so picture row y is found at height -
        // 1 - y.
        int const stored = b.view == ViewPerspective::TopLeft ? y : b.height - 1 - y;
        const uint8_t* row = b.data.data() + size_t(stored) * b.bytesPerLine;
        for (int x = 0; x < b.width; ++x) {
            // Colour table entries are 4 bytes apart and only the first three are copied, so an
            // 8-bit bitmap yields 3 bytes per pixel and can be compared with a bgr dump.
            if (b.bitsPerPixel == 8)
                out.insert(out.end(), &b.colorTable[4 * row[x]], &b.colorTable[4 * row[x]] + 3);
            else
                out.insert(out.end(), row + x * (b.bitsPerPixel / 8), row + (x + 1) * (b.bitsPerPixel / 8));
        }
    }
    return out;
}

} // namespace

// Pictures ImageMagick writes in the loader's formats load to the bytes
// ImageMagick reads from them, at the depth the file has.
TEST(PictureLoader, LoadsFilesAsImageMagickReadsThem)
{
    ASSERT_TRUE(HaveImageMagick()) << "ImageMagick's convert is needed: scripts/setup installs it";
    // bits is the depth the loader must give, and dump is the raw layout that matches it: bgra
    // keeps alpha for the 32-bit case, bgr serves the rest. The size must be the second entry of
    // options, because the test reads the width from there.
    struct Case {
        const char* name;
        std::vector<std::string> options;
        const char* file;
        const char* writer;
        int bits;
        const char* dump;
    };
    const std::vector<Case> cases = {
        { "PngWithAlpha",
            { "-size", "7x5", "gradient:red-blue", "-alpha", "set", "-channel", "A", "-fx", "i/w",
                "+channel" },
            "a.png", "PNG32:", 32, "bgra" },
        { "PngTrueColour", { "-size", "9x4", "gradient:green-yellow" }, "t.png", "PNG24:", 24, "bgr" },
        { "PngPalette", { "-size", "11x3", "gradient:red-blue", "-colors", "20" }, "p.png", "PNG8:", 8,
            "bgr" },
        { "Gif", { "-size", "11x3", "gradient:red-blue", "-colors", "20" }, "i.gif", "GIF:", 24, "bgr" },
        { "Tiff", { "-size", "5x6", "gradient:white-black", "-type", "TrueColor" }, "t.tif", "TIFF:", 24,
            "bgr" },
        // Read through a four-channel image that is opaque everywhere: no
        // alpha channel comes out of it.
        { "CmykTiff", { "-size", "5x6", "gradient:red-blue", "-colorspace", "CMYK" },
            "c.tif", "TIFF:", 24, "bgr" },
    };
    vistrel::testing::TempDir dir;
    for (const Case& c : cases) {
        std::filesystem::path const file = dir / c.file;
        std::vector<std::string> args = { "convert" };
        args.insert(args.end(), c.options.begin(), c.options.end());
        // The writer prefix fixes the output format and its variant; the file extension alone
        // could not tell PNG8 from PNG32.
        args.insert(args.end(), { "-depth", "8", c.writer + file.string() });
        ASSERT_EQ(vistrel::testing::RunProgram(args), 0) << c.name;
        std::filesystem::path const raw = dir / (std::string(c.name) + ".raw");
        ASSERT_EQ(vistrel::testing::RunProgram(
                      { "convert", file.string(), "-depth", "8", std::string(c.dump) + ":" + raw.string() }),
            0);

        PictureFileInfo info;
        ASSERT_EQ(GetPictureFileInfo(file.string(), info), ToolkitStatus::Success) << c.name;
        // stoi stops at the "x", so "11x3" gives 11.
        EXPECT_EQ(info.width, std::stoi(c.options[1]));

        ToolkitBitmap bitmap;
        ASSERT_EQ(LoadPictureBitmap(file.string(), bitmap), ToolkitStatus::Success) << c.name;
        EXPECT_EQ(bitmap.bitsPerPixel, c.bits) << c.name;
        EXPECT_EQ(bitmap.view, ViewPerspective::TopLeft);
        EXPECT_EQ(TopDownPixels(bitmap), ReadAllBytes(raw)) << c.name;

        // Bottom-left and 24 bits, as the picture projects keep them.
        ASSERT_EQ(SetViewPerspective(bitmap, ViewPerspective::BottomLeft), ToolkitStatus::Success);
        ASSERT_EQ(ConvertBitmapTo24(bitmap), ToolkitStatus::Success);
        std::vector<uint8_t> want = ReadAllBytes(raw);
        // The 24-bit conversion drops alpha without blending it into the colours, so the expected
        // bytes are the dump with each fourth byte left out.
        if (c.bits == 32) {
            std::vector<uint8_t> bgr;
            for (size_t i = 0; i < want.size(); i += 4)
                bgr.insert(bgr.end(), want.begin() + i, want.begin() + i + 3);
            want = bgr;
        }
        EXPECT_EQ(TopDownPixels(bitmap), want) << c.name;
    }
}

TEST(PictureLoader, ReportsFilesNoReaderTakes)
{
    vistrel::testing::TempDir dir;
    std::ofstream(dir / "notes.png") << "plain text, not a picture";
    ToolkitBitmap bitmap;
    // A marker value: a failed load must leave the caller's bitmap as it was, which the last check
    // confirms.
    bitmap.width = 7;
    PictureFileInfo info;
    EXPECT_EQ(GetPictureFileInfo((dir / "missing.png").string(), info), ToolkitStatus::FileNotReadable);
    EXPECT_EQ(LoadPictureBitmap((dir / "missing.png").string(), bitmap), ToolkitStatus::FileNotReadable);
    EXPECT_NE(LoadPictureBitmap((dir / "notes.png").string(), bitmap), ToolkitStatus::Success);
    EXPECT_EQ(bitmap.width, 7);
}

TEST(PictureLoader, AlphaChannelGoesOutAndComesBackWithThePicture)
{
    // Remembers the frame picture memory in use, so the end of the test can show that all of it
    // was given back.
    int32_t const before = MemTypeCounter(kMemFramePicture);
    PackedDIB* picture = AllocClearedFrameDIB(3, 2, 24);
    PackedDIB* plane = AllocClearedFrameDIB(3, 2, 8);
    ASSERT_TRUE(picture && plane);
    // Three 24-bit pixels take 9 bytes, padded to 12, so two rows make 24 bytes.
    for (int i = 0; i < 24; ++i)
        DIBBits(picture)[i] = uint8_t(3 * i + 1);
    // Two rows of three alpha values, bottom row first, each padded to 4 bytes by the trailing 0.
    const uint8_t alpha[8] = { 0, 128, 255, 0, 7, 8, 9, 0 };
    std::memcpy(PackedDIBPixels(plane), alpha, 8);

    ToolkitBitmapPtr bitmap = DIBToLeadBitmap(picture, DIBBits(picture), plane, PackedDIBPixels(plane), true);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->bitsPerPixel, 32);
    EXPECT_EQ(bitmap->data[4 * 1 + 3], 128); // bottom row, second pixel
    // The second stored row starts at 3 x 4 = 12, and its third pixel's alpha comes from plane
    // byte 4 + 2, which is 9.
    EXPECT_EQ(bitmap->data[12 + 4 * 2 + 3], 9);

    std::vector<uint8_t> pixels(24), planeOut(8);
    // The bitmap is moved in and must not be used afterwards; colours and alpha go to the two
    // separate buffers.
    LeadBitmapToDIB(pixels.data(), plane, planeOut.data(), std::move(bitmap));
    for (int y = 0; y < 2; ++y) {
        // Only 9 of the 12 bytes in a row are pixels; the padding need not survive the round trip.
        EXPECT_EQ(0, std::memcmp(pixels.data() + 12 * y, DIBBits(picture) + 12 * y, 9)) << y;
        EXPECT_EQ(0, std::memcmp(planeOut.data() + 4 * y, alpha + 4 * y, 3)) << y;
    }

    // Without the flag the plane is left out and the bitmap stays 24 bits.
    ToolkitBitmapPtr plain = DIBToLeadBitmap(picture, DIBBits(picture), plane, PackedDIBPixels(plane), false);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->bitsPerPixel, 24);
    EXPECT_EQ(DIBToLeadBitmap(plane, PackedDIBPixels(plane), nullptr, nullptr, false), nullptr); // 8 bits
    FreeFrameDIB(picture);
    FreeFrameDIB(plane);
    EXPECT_EQ(MemTypeCounter(kMemFramePicture), before);
}

TEST(PictureLoader, FrameDIBIsBottomUpWhateverTheView)
{
    ToolkitBitmapPtr b = CreateToolkitBitmap(2, 3, 24);
    ASSERT_NE(b, nullptr);
    b->view = ViewPerspective::TopLeft;
    b->data[0] = 11; // top row
    b->data[2 * b->bytesPerLine] = 33; // bottom row
    PackedDIB* dib = LeadBitmapToFrameDIB(*b);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(DIBBitCount(dib), 24);
    EXPECT_EQ(DIBHeight(dib), 3);
    EXPECT_EQ(PackedDIBPixels(dib)[0], 33);
    // Rows of 2 x 3 = 6 bytes are padded to 8, so the third stored row, at byte 16, holds the top
    // of the picture.
    EXPECT_EQ(PackedDIBPixels(dib)[2 * 8], 11);
    FreeFrameDIB(dib);
    EXPECT_EQ(LeadBitmapToFrameDIB(ToolkitBitmap {}), nullptr);
}

TEST(PictureLoader, IsPlaneEmptyLooksAtEveryPixelButNotThePadding)
{
    ToolkitBitmapPtr plane = CreateToolkitBitmap(5, 3, 8); // rows of 8 bytes
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(IsPlaneEmpty(*plane), 1);
    // Byte 7 lies beyond the 5 pixels of the row, so setting it must not make the plane count as
    // used.
    plane->data[2 * 8 + 7] = 1; // padding
    EXPECT_EQ(IsPlaneEmpty(*plane), 1);
    plane->data[2 * 8 + 4] = 1; // last pixel
    EXPECT_EQ(IsPlaneEmpty(*plane), 0);
}

TEST(PictureLoader, BitmapsRefuseBadShapes)
{
    EXPECT_EQ(CreateToolkitBitmap(0, 5, 24), nullptr);
    EXPECT_EQ(CreateToolkitBitmap(32768, 1, 24), nullptr);
    EXPECT_EQ(CreateToolkitBitmap(5, 5, 16), nullptr);
    ToolkitBitmapPtr colour = CreateToolkitBitmap(4, 4, 24);
    ToolkitBitmapPtr smallPlane = CreateToolkitBitmap(3, 4, 8);
    // Stays empty, because the 24-bit bitmap has no alpha to extract, and so also serves as the
    // bad input for the conversion below.
    ToolkitBitmap alpha;
    EXPECT_EQ(SetBitmapAlpha(*colour, *smallPlane), ToolkitStatus::InvalidBitmap);
    EXPECT_EQ(GetBitmapAlpha(*colour, alpha), ToolkitStatus::InvalidBitmap);
    EXPECT_EQ(ConvertBitmapTo24(alpha), ToolkitStatus::InvalidBitmap);
}
