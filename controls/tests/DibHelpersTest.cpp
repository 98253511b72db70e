#include "controls/DibHelpers.h"

#include "controls/SkinBitmaps.h"
#include "controls/SkinDibFile.h"
#include "controls/tests/SkinTestSupport.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace vistrel {
namespace {

using testing::Magick;

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// The header and colour table of a BMP file that ImageMagick wrote.
std::vector<uint8_t> InfoOf(const std::filesystem::path& path)
{
    std::vector<uint8_t> info;
    size_t bitsOffset = 0;
    EXPECT_TRUE(ReadDibInfo(ReadBytes(path), info, bitsOffset)) << path;
    return info;
}

class DibHelpers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testing::HaveProgram("convert")) << "ImageMagick's convert is missing: scripts/setup installs it";
    }
    testing::TempDir dir;
};

// ImageMagick writes the image size and colour count it means; the block as
// ReadDibHeader sees it has them cleared, as many writers leave them.
TEST_F(DibHelpers, ReadDibHeaderFillsInWhatAWriterLeftZero)
{
    struct Case { const char* name; std::vector<std::string> args; int bits; uint32_t colours; uint32_t imageBytes; };
    const Case cases[] = {
        // 13 pixels: 13 x 24 = 312 bits, 320 in whole words = 40 bytes per row.
        { "rgb24.bmp", { "-size", "13x5", "xc:#123456", "-type", "TrueColor" }, 24, 0, 40 * 5 },
        // 13 x 8 = 104 bits = 13 bytes, 16 per row.
        // More than 16 colours (one per row): 8 bits, 13 bytes, 16 per row.
        { "pal8.bmp", { "-size", "13x20", "gradient:red-blue", "-type", "Palette" }, 8, 256, 16 * 20 },
        // Up to 16 colours: 4 bits, 52 bits = 7 bytes, 8 per row.
        { "pal4.bmp", { "-size", "13x5", "gradient:red-blue", "-type", "Palette" }, 4, 16, 8 * 5 },
        // 13 bits, one word per row.
        { "mono.bmp", { "-size", "13x5", "xc:#FFFFFF", "-type", "Bilevel" }, 1, 2, 4 * 5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        args.push_back("BMP3:" + (dir / c.name).string());
        ASSERT_EQ(Magick(args), 0);
        std::vector<uint8_t> file = ReadBytes(dir / c.name);
        ASSERT_GE(file.size(), 54u);
        std::vector<uint8_t> block(file.begin() + 14, file.end());
        ASSERT_EQ(block[14], c.bits) << "ImageMagick wrote the depth asked for";
        win::BITMAPINFOHEADER written;
        ASSERT_EQ(ReadDibHeader(block, written), 1);
        EXPECT_EQ(written.biWidth, 13);
        EXPECT_GT(written.biHeight, 0);
        std::fill(block.begin() + 20, block.begin() + 24, 0);  // image size
        std::fill(block.begin() + 32, block.begin() + 36, 0);  // colours used
        win::BITMAPINFOHEADER h;
        ASSERT_EQ(ReadDibHeader(block, h), 1);
        EXPECT_EQ(h.biSizeImage, c.imageBytes);
        EXPECT_EQ(h.biClrUsed, c.colours);
        EXPECT_EQ(h.biBitCount, c.bits);
    }
    win::BITMAPINFOHEADER untouched;
    untouched.biWidth = 77;
    EXPECT_EQ(ReadDibHeader({}, untouched), 0);
    EXPECT_EQ(ReadDibHeader(std::vector<uint8_t>(39), untouched), 0);
    EXPECT_EQ(untouched.biWidth, 77);
}

TEST_F(DibHelpers, PaletteOfATableTakesItsColours)
{
    ASSERT_EQ(Magick({ "-size", "2x1", "xc:#102030", "-fill", "#C0B0A0", "-draw", "point 1,0", "-type", "Palette",
                       "BMP3:" + (dir / "two.bmp").string() }),
              0);
    std::vector<uint8_t> info = InfoOf(dir / "two.bmp");
    std::optional<LogPalette> palette = CreateDibPalette(info);
    ASSERT_TRUE(palette);
    EXPECT_EQ(palette->version, 0x300);
    win::BITMAPINFOHEADER h;
    ReadDibHeader(info, h);
    ASSERT_EQ(palette->entries.size(), h.biClrUsed);
    bool first = false, second = false;
    for (const PaletteEntry& e : palette->entries) {
        first |= e.red == 0x10 && e.green == 0x20 && e.blue == 0x30;
        second |= e.red == 0xC0 && e.green == 0xB0 && e.blue == 0xA0;
        EXPECT_EQ(e.flags, 0);
    }
    EXPECT_TRUE(first && second) << "the picture's two colours are in the palette, red first";
}

TEST_F(DibHelpers, TrueColourGetsTheColourCubeAndDeeperImagesNone)
{
    ASSERT_EQ(Magick({ "-size", "3x3", "xc:#FF0000", "-type", "TrueColor", "BMP3:" + (dir / "rgb.bmp").string() }), 0);
    std::optional<LogPalette> cube = CreateDibPalette(InfoOf(dir / "rgb.bmp"));
    ASSERT_TRUE(cube);
    ASSERT_EQ(cube->entries.size(), 256u);
    struct Entry { size_t index; uint8_t red, green, blue; };
    const Entry expected[] = {
        { 0, 0, 0, 0 }, { 1, 32, 0, 0 }, { 7, 224, 0, 0 }, { 8, 0, 32, 0 },
        { 63, 224, 224, 0 }, { 64, 0, 0, 64 }, { 255, 224, 224, 192 },
    };
    for (const Entry& e : expected) {
        SCOPED_TRACE(e.index);
        EXPECT_EQ(cube->entries[e.index].red, e.red);
        EXPECT_EQ(cube->entries[e.index].green, e.green);
        EXPECT_EQ(cube->entries[e.index].blue, e.blue);
    }
    ASSERT_EQ(Magick({ "-size", "3x3", "xc:#FF0000", "-alpha", "on", "-define", "bmp3:alpha=true",
                       "BMP3:" + (dir / "argb.bmp").string() }),
              0);
    std::vector<uint8_t> deep = InfoOf(dir / "argb.bmp");
    ASSERT_EQ(deep[14], 32) << "ImageMagick wrote 32 bits";
    EXPECT_FALSE(CreateDibPalette(deep));
}

TEST_F(DibHelpers, WarningBoxShowsTheFormattedTextCutWithTheWarningIcon)
{
    ui::ScriptedRequesters requesters;
    WarningBoxF("%s is not a Legitimate DIB File!", "/skin/knob.bmp");
    WarningBoxF("%s", std::string(200, 'x').c_str());
    ASSERT_EQ(requesters.Shown().size(), 2u);
    EXPECT_EQ(requesters.Shown()[0].text, "/skin/knob.bmp is not a Legitimate DIB File!");
    EXPECT_EQ(requesters.Shown()[0].caption, "");
    EXPECT_EQ(requesters.Shown()[0].type & 0xF0, ui::MB_ICONWARNING);
    EXPECT_EQ(requesters.Shown()[1].text, std::string(127, 'x'));
}

// A skin bitmap whose palette cannot be made (32 bits, no table) is
// reported and stays empty; the load of a 24-bit one goes on.
TEST_F(DibHelpers, SkinBitmapWithoutPaletteIsReported)
{
    ASSERT_EQ(Magick({ "-size", "3x3", "xc:#FF0000", "-alpha", "on", "-define", "bmp3:alpha=true",
                       "BMP3:" + (dir / "argb.bmp").string() }),
              0);
    ui::ScriptedRequesters requesters;
    auto bitmap = SctrlNewBitmap();
    EXPECT_EQ(SctrlLoadBitmapFile(*bitmap, (dir / "argb.bmp").string()), 0);
    EXPECT_EQ(bitmap->kind, kSctrlBitmapEmpty);
    ASSERT_EQ(requesters.Shown().size(), 1u);
    EXPECT_EQ(requesters.Shown()[0].text, "CreatePalette() Failed");
}

}  // namespace
}  // namespace vistrel
