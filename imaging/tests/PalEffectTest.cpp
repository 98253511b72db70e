// The palette effect: reading its table picture, the row lookup by
// brightness, and a photo recoloured against ImageMagick's -fx.

#include "imaging/PalEffect.h"

#include "imaging/tests/PictureTestSupport.h"
#include "platform/ProgramFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

namespace vistrel {
namespace {

using namespace vistrel::testing;

// Checks CPalEffect, which replaces a pixel with a colour from a 768 x 260 table picture, choosing
// the column by the pixel's brightness. The fixture writes a new TestPalette.bmp into the program
// folder's Bitmaps before each test and removes it afterwards, so a test may overwrite the file.
// Tests load the table by its bare name, pick a row with SetRow, then recolour a buffer in place
// with Apply. The results are compared with TablePixel or with ImageMagick's own lookup.
class PalEffectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(HaveTools({ "convert" }));
        std::filesystem::create_directories(ProgramFolder() / "Bitmaps");
        table = ProgramFolder() / "Bitmaps" / "TestPalette.bmp";
        // A colourful table of the right size, stored as a 24-bit BMP.
        ASSERT_TRUE(RunTool({ "convert", "rose:", "-resize", "768x260!", "-type", "TrueColor", "bmp3:" + table.string() }));
    }
    void TearDown() override { std::filesystem::remove(table); }
    std::filesystem::path table;
};

TEST_F(PalEffectTest, BlackTakesTheRowsLastPixelAndWhiteItsThird)
{
    CPalEffect effect("TestPalette");
    ASSERT_TRUE(effect.Loaded());
    effect.SetRow(17);
    std::array<uint8_t, 8> pixels { 0, 0, 0, 255, 255, 255, 0xAA, 0xBB }; // two pixels and padding
    effect.Apply(pixels.data(), 8, 2, 1);
    // The column is 767 - (R + G + B): black gives 767 - 0 = 767 and white gives 767 - 765 = 2, so
    // columns 0 and 1 are out of reach.
    const uint8_t* last = effect.TablePixel(17, 767);
    const uint8_t* third = effect.TablePixel(17, 2);
    EXPECT_EQ((std::array<int, 3> { pixels[0], pixels[1], pixels[2] }), (std::array<int, 3> { last[0], last[1], last[2] }));
    EXPECT_EQ((std::array<int, 3> { pixels[3], pixels[4], pixels[5] }), (std::array<int, 3> { third[0], third[1], third[2] }));
    // The two pixels fill 6 of the row's 8 bytes; Apply must step over the rest.
    EXPECT_EQ(pixels[6], 0xAA);
    // Row 0 is the file's first stored row: the bottom row of the picture.
    std::vector<uint8_t> const bgr = MagickBgr(table, ProgramFolder() / "table.bgr");
    ASSERT_EQ(bgr.size(), 768u * 260 * 3);
    // The dump runs top-down without padding, so the last of its 260 rows starts at byte 259 x
    // 2304. The size check above keeps this pointer inside the buffer.
    const uint8_t* bottomLeft = bgr.data() + 259 * 768 * 3;
    EXPECT_EQ(effect.TablePixel(0, 0)[0], bottomLeft[0]);
    EXPECT_EQ(effect.TablePixel(0, 0)[2], bottomLeft[2]);
}

TEST_F(PalEffectTest, ATableOfTheWrongSizeIsRefusedAndChangesNothing)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    // Each case breaks one property: the width, the height, or the 24-bit depth by storing palette
    // indices. The "!" makes ImageMagick take the size literally instead of keeping the aspect
    // ratio.
    for (const Case& c : { Case { "767 wide", { "-resize", "767x260!", "-type", "TrueColor" } },
             Case { "261 high", { "-resize", "768x261!", "-type", "TrueColor" } },
             Case { "8 bits", { "-resize", "768x260!", "-colors", "16", "-type", "Palette" } } }) {
        std::vector<std::string> args { "convert", "rose:" };
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("bmp3:" + table.string());
        ASSERT_TRUE(RunTool(args)) << c.name;
        CPalEffect effect("TestPalette");
        EXPECT_FALSE(effect.Loaded()) << c.name;
        std::array<uint8_t, 3> pixel { 10, 20, 30 };
        effect.Apply(pixel.data(), 4, 1, 1);
        EXPECT_EQ(pixel, (std::array<uint8_t, 3> { 10, 20, 30 })) << c.name;
    }
    CPalEffect missing("NoSuchTable");
    EXPECT_FALSE(missing.Loaded());
}

TEST_F(PalEffectTest, RowOfTheParameterCoversRowsZeroTo159)
{
    // The parameter is shifted by 32768 before scaling, and results outside the range are held at
    // its ends: -40000 would give a negative row and 99999 one above 159.
    EXPECT_EQ(CPalEffect::RowForParameter(-32768), 0);
    EXPECT_EQ(CPalEffect::RowForParameter(-40000), 0);
    // The fraction is cut off, not rounded, so 79.5 gives row 79.
    EXPECT_EQ(CPalEffect::RowForParameter(0), 79); // 32768 x 0.0024261... = 79.5
    EXPECT_EQ(CPalEffect::RowForParameter(32767), 159); // 65535 x 0.0024261... = 159.0
    EXPECT_EQ(CPalEffect::RowForParameter(99999), 159);
}

TEST_F(PalEffectTest, PhotoRecolouredAsImageMagickLooksUpTheTable)
{
    TempDir dir;
    std::vector<uint8_t> photo = MagickBgr("rose:", dir / "rose.bgr");
    ASSERT_EQ(photo.size(), 70u * 46 * 3);
    CPalEffect effect("TestPalette");
    ASSERT_TRUE(effect.Loaded());
    int32_t const row = 100;
    effect.SetRow(row);
    // The dump has no row padding, so the stride is exactly 70 x 3 = 210 bytes.
    effect.Apply(photo.data(), 70 * 3, 70, 46);
    // The same lookup by ImageMagick: column 767 - (R + G + B) of picture
    // row 259 - 100 (the table's rows are stored bottom-up).
    ASSERT_TRUE(RunTool({ "convert", "rose:", table.string(), "-interpolate", "integer", "-fx",
        "v.p{767 - round(255 * (u.r + u.g + u.b)), " + std::to_string(259 - row) + "}", "-depth", "8",
        "bgr:" + (dir / "expected.bgr").string() }));
    std::vector<uint8_t> const expected = ReadAllBytes(dir / "expected.bgr");
    ASSERT_EQ(expected.size(), photo.size());
    int worst = 0;
    for (size_t i = 0; i < photo.size(); ++i)
        worst = std::max(worst, std::abs(int(photo[i]) - int(expected[i])));
    EXPECT_EQ(worst, 0);
}

TEST_F(PalEffectTest, TheGlobalInstanceReadsPaletteBmp)
{
    std::filesystem::copy_file(table, ProgramFolder() / "Bitmaps" / "Palette.bmp",
        std::filesystem::copy_options::overwrite_existing);
    CreateGlobalPalEffect();
    ASSERT_NE(GlobalPalEffect(), nullptr);
    EXPECT_TRUE(GlobalPalEffect()->Loaded());
    CPalEffect* first = GlobalPalEffect();
    // A second call keeps the existing instance, so pointers handed out earlier stay valid.
    CreateGlobalPalEffect();
    EXPECT_EQ(GlobalPalEffect(), first);
    DeleteGlobalPalEffect();
    EXPECT_EQ(GlobalPalEffect(), nullptr);
    // TearDown removes only TestPalette.bmp, so this copy has to go here.
    std::filesystem::remove(ProgramFolder() / "Bitmaps" / "Palette.bmp");
}

} // namespace
} // namespace vistrel
