// The palette effect's colour table as the program installs it: drawn by
// the skin generator, copied from the shipped pictures into the program
// folder, read by the effect and by ImageMagick.

#include "controls/SkinFiles.h"
#include "controls/tests/SkinTestSupport.h"
#include "imaging/PalEffect.h"
#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <string>

namespace vistrel {
namespace {

using testing::ProgramHome;

int Sum(const uint8_t* bgr) { return bgr[0] + bgr[1] + bgr[2]; }
double Luminance(const uint8_t* bgr) { return 0.114 * bgr[0] + 0.587 * bgr[1] + 0.299 * bgr[2]; }

TEST(ShippedPalette, IsInstalledAndReadsAsTheEffectsTable)
{
    ProgramHome home;
    ASSERT_TRUE(InstallShippedBitmap("Palette.bmp"));
    std::filesystem::path const file = home.Path() / "Bitmaps" / "Palette.bmp";
    ASSERT_TRUE(std::filesystem::is_regular_file(file));
    EXPECT_EQ(std::filesystem::file_size(file), 54u + 768u * 3u * 260u);

    CPalEffect palette("Palette");
    ASSERT_TRUE(palette.Loaded());
    for (int row = 0; row < 160; ++row)
        ASSERT_GT(Luminance(palette.TablePixel(row, 2)), Luminance(palette.TablePixel(row, 767)) + 30)
            << "row " << row << " runs from light (white's colour) to dark (black's)";
    for (int row = 160; row < 260; ++row) {
        ASSERT_EQ(Sum(palette.TablePixel(row, 767)), 0) << "still areas stay black, row " << row;
        ASSERT_EQ(Sum(palette.TablePixel(row, 2)), 765) << "the largest change glows white, row " << row;
    }
    // Rows differ from one another: the palette value changes the colours.
    EXPECT_NE(std::memcmp(palette.TablePixel(0, 400), palette.TablePixel(80, 400), 3), 0);

    // ImageMagick reads the same file: a 24-bit BMP, table row 0 its bottom
    // row, colours in the effect's order.
    ASSERT_TRUE(testing::HaveProgram("convert")) << "ImageMagick's convert is missing: scripts/setup installs it";
    std::string out;
    ASSERT_EQ(testing::RunProgram({ "identify", "-format", "%m %w %h %[bit-depth]", file.string() }, &out), 0);
    EXPECT_EQ(out, "BMP3 768 260 8");
    for (auto [row, column] : { std::array { 0, 767 }, { 0, 300 }, { 159, 10 }, { 200, 500 } }) {
        ASSERT_EQ(testing::RunProgram({ "convert", file.string(), "-format",
                      "%[fx:int(255*p{" + std::to_string(column) + "," + std::to_string(259 - row)
                          + "}.b+0.5)] %[fx:int(255*p{" + std::to_string(column) + "," + std::to_string(259 - row)
                          + "}.g+0.5)] %[fx:int(255*p{" + std::to_string(column) + "," + std::to_string(259 - row)
                          + "}.r+0.5)]",
                      "info:" },
                      &out),
            0);
        const uint8_t* p = palette.TablePixel(row, column);
        EXPECT_EQ(out, std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]))
            << row << "," << column;
    }
}

TEST(ShippedPalette, AUsersOwnTableIsLeftAlone)
{
    ProgramHome home;
    std::filesystem::create_directories(home.Path() / "Bitmaps");
    std::filesystem::path const file = home.Path() / "Bitmaps" / "Palette.bmp";
    std::ofstream(file) << "mine";
    EXPECT_TRUE(InstallShippedBitmap("Palette.bmp"));
    EXPECT_EQ(std::filesystem::file_size(file), 4u);
    EXPECT_FALSE(InstallShippedBitmap("NoSuchTable.bmp"));
    EXPECT_FALSE(std::filesystem::exists(home.Path() / "Bitmaps" / "NoSuchTable.bmp"));
}

} // namespace
} // namespace vistrel
