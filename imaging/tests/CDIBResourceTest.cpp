// Bitmap resources made from BMP files ImageMagick writes (the bytes after
// the file header, as a program module holds them), loaded into a CDIB and
// compared with ImageMagick's own reading; and drawing on the screen.

#include "imaging/CDIB.h"

#include "PictureTestSupport.h"
#include "imaging/BmpConvert.h"
#include "platform/ByteOrder.h"
#include "platform/ui/ScreenSurface.h"
#include "resources/BitmapResources.h"

#include <gtest/gtest.h>

#include <QImage>

#include <span>

using namespace vistrel;
using namespace vistrel::testing;

namespace {

// A BMP file of ImageMagick's as a resource: everything after the 14-byte
// file header.
std::vector<uint8_t> ResourceOf(const std::filesystem::path& bmp)
{
    std::vector<uint8_t> const file = ReadAllBytes(bmp);
    return file.size() > 14 ? std::vector<uint8_t>(file.begin() + 14, file.end()) : std::vector<uint8_t> {};
}

class BitmapResource : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(HaveTools({ "convert" })) << "ImageMagick missing: scripts/setup installs it";
        source = (dir / "s.png").string();
        ASSERT_TRUE(RunTool({ "convert", "-size", "13x7", "-seed", "4", "plasma:", source }));
    }
    void TearDown() override
    {
        for (const char* name : { "#478", "Palette", "Core", "Short", "Rle" })
            res::RemoveBitmapResource(name);
    }

    std::filesystem::path Write(const std::string& spec, const std::vector<std::string>& options)
    {
        std::string const name = spec.substr(spec.find(':') + 1);
        std::vector<std::string> args { "convert", source };
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(spec.substr(0, spec.find(':') + 1) + (dir / name).string());
        EXPECT_TRUE(RunTool(args));
        return dir / name;
    }

    TempDir dir;
    std::string source;
};

TEST_F(BitmapResource, LoadsEveryDepthWithItsColoursAsImageMagickReadsIt)
{
    struct Case {
        const char* name;
        const char* file;
        std::vector<std::string> options;
        int bits;
        int colours; ///< 0: none expected
    };
    std::vector<Case> const cases {
        { "#478", "BMP3:b24.bmp", { "-compress", "None", "-type", "TrueColor" }, 24, 0 },
        { "Palette", "BMP3:b8.bmp", { "-compress", "None", "-type", "Palette", "-colors", "100" }, 8, 100 },
        { "Core", "BMP2:os2.bmp", { "-type", "Bilevel" }, 1, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::path const bmp = Write(c.file, c.options);
        std::vector<uint8_t> const resource = ResourceOf(bmp);
        res::AddBitmapResource(c.name, resource);
        CDIB dib;
        ASSERT_EQ(dib.LoadResource(c.name), 1);
        EXPECT_EQ(dib.GetWidth(), 13);
        EXPECT_EQ(dib.GetHeight(), 7);
        EXPECT_EQ(dib.GetBitCount(), c.bits);
        EXPECT_EQ(LoadLe32(dib.Block()), 40u);
        // The colour count of the resource's header (all 256 of an 8-bit
        // one that names none) is the block's, so its pixels lie right
        // after its colours.
        uint32_t const named = LoadLe32(resource.data()) == 40 ? LoadLe32(resource.data() + 32) : 0;
        uint32_t const colours = named ? named : c.bits == 8 ? 256 : c.bits == 1 ? 2 : 0;
        if (c.colours) {
            EXPECT_EQ(dib.GetNumColors(), int32_t(colours));
        }
        EXPECT_EQ(LoadLe32(dib.Block() + 32), colours);
        EXPECT_EQ(dib.GetTotalSize(), dib.GetStride() * 7 + 4 * int32_t(colours) + 44);
        EXPECT_EQ(Bgr(dib), MagickBgr(bmp, dir / "dump.bgr"));
    }
    // An 8-bit resource that names no colour count has all 256: the table of
    // the 100-colour one filled up with unused entries.
    std::vector<uint8_t> const palette = ResourceOf(dir / "b8.bmp");
    uint32_t const named = LoadLe32(palette.data() + 32);
    ASSERT_GT(named, 0u);
    std::vector<uint8_t> full(palette.begin(), palette.begin() + 40 + 4 * std::ptrdiff_t(named));
    full.resize(40 + 4 * 256, 0);
    full.insert(full.end(), palette.begin() + 40 + 4 * std::ptrdiff_t(named), palette.end());
    StoreLe32(full.data() + 32, 0);
    res::AddBitmapResource("Full", full);
    CDIB all;
    ASSERT_EQ(all.LoadResource("Full"), 1);
    EXPECT_EQ(all.GetNumColors(), 256);
    EXPECT_EQ(LoadLe32(all.Block() + 32), 256u);
    EXPECT_EQ(Bgr(all), MagickBgr(dir / "b8.bmp", dir / "dump.bgr"));
    res::RemoveBitmapResource("Full");

    // Names as Windows compares them; a number is "#" and its digits.
    EXPECT_EQ(res::BitmapResourceName(478), "#478");
    CDIB again;
    EXPECT_EQ(again.LoadResource("PALETTE"), 1);
}

TEST_F(BitmapResource, AMissingOrDamagedResourceLeavesThePictureAsItWas)
{
    std::vector<uint8_t> const whole
        = ResourceOf(Write("BMP3:b24.bmp", { "-compress", "None", "-type", "TrueColor" }));
    res::AddBitmapResource("Short", std::vector<uint8_t>(whole.begin(), whole.end() - 1));
    res::AddBitmapResource("Rle",
        ResourceOf(Write("BMP3:rle.bmp", { "-type", "Palette", "-colors", "16", "-compress", "RLE" })));
    CDIB dib;
    ASSERT_EQ(dib.Create(3, 2, 24, 0), 1);
    const uint8_t* before = dib.Block();
    for (const char* name : { "Nothing", "Short", "Rle" }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(dib.LoadResource(name), 0);
        EXPECT_EQ(dib.Block(), before);
        EXPECT_EQ(dib.GetWidth(), 3);
    }
}

TEST_F(BitmapResource, DrawOnScreenShowsColourPicturesAsTheyAreAndIndexedOnesInGrey)
{
    res::AddBitmapResource(
        "#478", ResourceOf(Write("BMP3:b24.bmp", { "-compress", "None", "-type", "TrueColor" })));
    res::AddBitmapResource("Palette",
        ResourceOf(Write("BMP3:b8.bmp", { "-compress", "None", "-type", "Palette", "-colors", "100" })));
    CDIB colour;
    ASSERT_EQ(colour.LoadResource("#478"), 1);
    CDIB indexed;
    ASSERT_EQ(indexed.LoadResource("Palette"), 1);
    colour.DrawOnScreen(10, 20);
    indexed.DrawOnScreen(40, 20);
    QImage const screen = ui::ScreenImage();
    ASSERT_FALSE(screen.isNull());
    std::vector<uint8_t> const bgr = MagickBgr(dir / "b24.bmp", dir / "dump.bgr");
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x) {
            QColor const shown = screen.pixelColor(10 + x, 20 + y);
            const uint8_t* want = &bgr[size_t((y * 13 + x) * 3)];
            EXPECT_EQ(shown.blue(), want[0]) << x << "," << y;
            EXPECT_EQ(shown.green(), want[1]) << x << "," << y;
            EXPECT_EQ(shown.red(), want[2]) << x << "," << y;
            EXPECT_EQ(shown.alpha(), 255);
            // The indexed picture: each pixel's palette index in all three
            // channels.
            const uint8_t index = indexed.Pixels()[size_t((6 - y) * indexed.GetStride() + x)];
            QColor const grey = screen.pixelColor(40 + x, 20 + y);
            EXPECT_EQ(grey.red(), index) << x << "," << y;
            EXPECT_EQ(grey.green(), index);
            EXPECT_EQ(grey.blue(), index);
        }
    // Beside the pictures the screen stays clear.
    EXPECT_EQ(screen.pixelColor(5, 5).alpha(), 0);
    ui::ReleaseScreenSurface();
    EXPECT_TRUE(ui::ScreenImage().isNull());
}

} // namespace
