/*
 * Tests the DIB helpers on BMP files that ImageMagick makes during the run, so most expected
 * values come from an independent program. Some files are changed in memory or cut short on disk
 * first, to show how headers with gaps and damaged files are treated. Loaded pixels are decoded by
 * a small reader here and compared with ImageMagick's own raw output. Failures that the user would
 * see are checked through recorded message boxes. Each test works in its own temporary folder and
 * needs the convert program.
 */
#include "controls/DibHelpers.h"

#include "controls/SkinBitmaps.h"
#include "controls/SkinDibFile.h"
#include "controls/tests/SkinTestSupport.h"
#include "platform/ui/ScriptedRequesters.h"
#include "platform/testing/FileBytes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <iterator>

namespace vistrel {
namespace {

using testing::Magick;

// The header and colour table of a BMP file that ImageMagick wrote.
std::vector<uint8_t> InfoOf(const std::filesystem::path& path)
{
    std::vector<uint8_t> info;
    size_t bitsOffset = 0;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so compiles only in
    // void functions.
    EXPECT_TRUE(ReadDibInfo(ReadFileBytes(path), info, bitsOffset)) << path;
    return info;
}

class DibHelpers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a missing program gives
        // this one message and not a string of unrelated ones.
        ASSERT_TRUE(testing::HaveProgram("convert")) << "ImageMagick's convert is missing: scripts/setup installs it";
    }
    testing::TempDir dir;
};

// ImageMagick writes the image size and colour count it means; the block as
// ReadDibHeader sees it has them cleared, as many writers leave them.
TEST_F(DibHelpers, ReadDibHeaderFillsInWhatAWriterLeftZero)
{
    // The arguments leave out the output name, which the loop adds. The last three fields are the
    // header values expected after the size and colour count have been cleared.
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
        std::vector<uint8_t> file = ReadFileBytes(dir / c.name);
        // 14 bytes of file header and 40 of info header must be there before the block is cut out
        // and indexed.
        ASSERT_GE(file.size(), 54u);
        std::vector<uint8_t> block(file.begin() + 14, file.end());
        // The bit count sits at offset 14 of the info header, after size, width and height (4
        // bytes each) and planes (2). It is stored low byte first, so one byte is enough for these
        // depths.
        ASSERT_EQ(block[14], c.bits) << "ImageMagick wrote the depth asked for";
        win::BITMAPINFOHEADER written;
        ASSERT_EQ(ReadDibHeader(block, written), 1);
        EXPECT_EQ(written.biWidth, 13);
        EXPECT_GT(written.biHeight, 0);
        // With both fields zero the reader has to work them out from width, height and depth. For
        // pal4.bmp that is 8 bytes x 5 rows = 40 bytes and 2^4 = 16 colours.
        std::fill(block.begin() + 20, block.begin() + 24, 0);  // image size
        std::fill(block.begin() + 32, block.begin() + 36, 0);  // colours used
        win::BITMAPINFOHEADER h;
        ASSERT_EQ(ReadDibHeader(block, h), 1);
        EXPECT_EQ(h.biSizeImage, c.imageBytes);
        EXPECT_EQ(h.biClrUsed, c.colours);
        EXPECT_EQ(h.biBitCount, c.bits);
    }
    // An empty block and one of 39 bytes, one short of the header, are both refused. The marker 77
    // shows that a refused read leaves the caller's header as it was.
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
    // The colours are searched for in the whole table, since their order is ImageMagick's choice.
    // Each has three different components, so swapped red and blue would be noticed: the file
    // stores 0x102030 as 30 20 10.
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
    // Red runs fastest in 8 steps of 32, then green in 8 steps of 32, then blue in 4 steps of 64:
    // index = red + 8 x green + 64 x blue in steps. Index 255 is 7 + 56 + 192, which gives 224,
    // 224, 192.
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
    // Checked first, because a file written with 24 bits would get the colour cube and fail the
    // next line for a misleading reason.
    ASSERT_EQ(deep[14], 32) << "ImageMagick wrote 32 bits";
    EXPECT_FALSE(CreateDibPalette(deep));
}

TEST_F(DibHelpers, WarningBoxShowsTheFormattedTextCutWithTheWarningIcon)
{
    ui::ScriptedRequesters requesters;
    WarningBoxF("%s is not a Legitimate DIB File!", "/skin/knob.bmp");
    // 200 characters go in and 127 come out: longer text is cut, not refused.
    WarningBoxF("%s", std::string(200, 'x').c_str());
    ASSERT_EQ(requesters.Shown().size(), 2u);
    EXPECT_EQ(requesters.Shown()[0].text, "/skin/knob.bmp is not a Legitimate DIB File!");
    EXPECT_EQ(requesters.Shown()[0].caption, "");
    // The icon is held in bits 4 to 7 of the box type; the mask leaves out the button choice in
    // the low bits.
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

// The pixels of a loaded DIB as ImageMagick's "rgb:" gives them: rows from
// the top, red, green, blue.
std::vector<uint8_t> RgbOf(const std::vector<uint8_t>& dib)
{
    win::BITMAPINFOHEADER h;
    EXPECT_EQ(ReadDibHeader(dib, h), 1);
    // Only uncompressed rows of 4, 8 or 24 bits stored from the bottom up are understood. A
    // negative height would give no pixels at all.
    const int w = h.biWidth, rows = h.biHeight, bits = h.biBitCount;
    const size_t table = h.biBitCount <= 8 ? size_t(h.biClrUsed) * 4 : 0;
    const uint8_t* pixels = dib.data() + 40 + table;
    // Rows are padded to whole 4-byte words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // words, so 16 bytes for 15 bytes of pixels.
    const size_t stride = size_t((w * bits + 31) / 32 * 4);
    std::vector<uint8_t> out;
    // The last stored row is the top of the picture, so going backwards gives rows from the top.
    for (int y = rows - 1; y >= 0; --y) {
        const uint8_t* row = pixels + size_t(y) * stride;
        for (int x = 0; x < w; ++x) {
            // With 4 bits the left pixel is in the high half of the byte: 0x3A gives index 3 for
            // an even x and 10 for an odd one. At 24 bits the index is not used.
            const size_t index = bits == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF : row[x];
            // Pixels and table entries both store blue, green, red, so one pointer serves both and
            // the next line reverses the order.
            const uint8_t* bgr = bits == 24 ? row + x * 3 : dib.data() + 40 + index * 4;
            out.insert(out.end(), { bgr[2], bgr[1], bgr[0] });
        }
    }
    return out;
}

// "rgb:-" sends the bare samples to standard output without a header, so the captured bytes
// compare directly with what RgbOf returns.
std::vector<uint8_t> MagickRgb(const std::filesystem::path& file)
{
    std::string out;
    EXPECT_EQ(testing::RunProgram({ "convert", file.string(), "rgb:-" }, &out), 0);
    return { out.begin(), out.end() };
}

TEST_F(DibHelpers, CoreAndInfoHeadersLoadAsImageMagickReadsThem)
{
    const auto core = dir / "k.bmp", pal8 = dir / "p8.bmp", rgb24 = dir / "t24.bmp";
    ASSERT_EQ(Magick({ "rose:", "-colors", "16", "BMP2:" + core.string() }), 0);
    ASSERT_EQ(Magick({ "rose:", "-colors", "200", "-type", "Palette", "-compress", "none", "BMP3:" + pal8.string() }), 0);
    ASSERT_EQ(Magick({ "rose:", "-type", "TrueColor", "BMP3:" + rgb24.string() }), 0);
    // The first field of a DIB header is its own size, found at offset 14 behind the file header.
    ASSERT_EQ(ReadFileBytes(core)[14], 12) << "BMP2 writes the 12-byte core header";

    std::vector<uint8_t> dib;
    ASSERT_TRUE(OpenDibFile(core.string(), dib));
    win::BITMAPINFOHEADER h;
    ASSERT_EQ(ReadDibHeader(dib, h), 1);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biBitCount, 4);
    EXPECT_EQ(h.biClrUsed, 16u);
    // The core header's 12 bytes become 40 and its 3-byte colour entries become 4-byte ones, so 40
    // + 64 = 104 bytes stand before the pixels.
    EXPECT_EQ(dib.size(), 40 + 16 * 4 + size_t(h.biSizeImage)) << "16 four-byte colour entries";
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(dib[40 + size_t(i) * 4 + 3], 0) << "entry " << i << " is widened with a zero byte";
    EXPECT_EQ(RgbOf(dib).size(), size_t(h.biWidth) * size_t(h.biHeight) * 3);

    for (const auto& file : { pal8, rgb24 }) {
        SCOPED_TRACE(file.filename().string());
        // The same vector is loaded again each time, so a load has to replace what the earlier
        // file left in it.
        ASSERT_TRUE(OpenDibFile(file.string(), dib));
        ASSERT_EQ(ReadDibHeader(dib, h), 1);
        // RgbOf cannot unpack run-length rows; the palette file was written with "-compress none"
        // for this reason.
        ASSERT_EQ(h.biCompression, 0u) << "uncompressed rows";
        EXPECT_EQ(RgbOf(dib), MagickRgb(file));
    }
}

TEST_F(DibHelpers, ABareDibLoadsFromItsPositionAndReadsGoInPieces)
{
    const auto file = dir / "big.bmp";
    // 200 x 100 x 3 = 60000 bytes of rows: two pieces.
    ASSERT_EQ(Magick({ "-size", "200x100", "gradient:red-blue", "-type", "TrueColor", "BMP3:" + file.string() }), 0);
    std::vector<uint8_t> whole;
    ASSERT_TRUE(OpenDibFile(file.string(), whole));
    std::vector<uint8_t> bytes = ReadFileBytes(file);
    // 100 bytes of filler stand before the DIB, which comes without its 14-byte file header. A
    // reader that counted from the start of the stream instead of its current position would land
    // in the filler.
    std::string stored(100, 'x');
    stored.append(bytes.begin() + 14, bytes.end());
    std::istringstream in(stored);
    in.seekg(100);
    std::vector<uint8_t> bare;
    ASSERT_TRUE(ReadDibFromStream(in, bare));
    EXPECT_EQ(bare, whole);

    // The count is all or nothing: with 40000 bytes present and 50000 asked for, the result is 0,
    // not 40000.
    std::istringstream shortStream(std::string(40000, 'a'));
    std::vector<uint8_t> buffer(50000);
    EXPECT_EQ(ReadFileBlocks(shortStream, buffer.data(), 50000), 0u) << "a short second piece reads nothing";
    std::istringstream longStream(std::string(70000, 'b'));
    EXPECT_EQ(ReadFileBlocks(longStream, buffer.data(), 50000), 50000u);
    // The last byte shows that the later piece was placed behind the first one in the buffer.
    EXPECT_EQ(buffer[49999], 'b');
}

TEST_F(DibHelpers, AFileWhoseRowsReachPastItsEndIsRefusedWithTheWarning)
{
    const auto file = dir / "cut.bmp";
    ASSERT_EQ(Magick({ "rose:", "-type", "TrueColor", "BMP3:" + file.string() }), 0);
    std::vector<uint8_t> bytes = ReadFileBytes(file);
    // The header still describes the full picture, so the last row now reaches 10 bytes past the
    // end.
    bytes.resize(bytes.size() - 10);
    {
        // The stream closes with this block, so the shortened file is fully written before it is
        // read back.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::vector<uint8_t> dib;
    // Tried before the recorder exists, so the single box counted below belongs to
    // SctrlLoadBitmapFile.
    EXPECT_FALSE(OpenDibFile(file.string(), dib));
    ui::ScriptedRequesters requesters;
    auto bitmap = SctrlNewBitmap();
    EXPECT_EQ(SctrlLoadBitmapFile(*bitmap, file.string()), 0);
    EXPECT_EQ(bitmap->kind, kSctrlBitmapEmpty);
    ASSERT_EQ(requesters.Shown().size(), 1u);
    EXPECT_EQ(requesters.Shown()[0].text, file.string() + " is not a Legitimate DIB File!");
}

}  // namespace
}  // namespace vistrel
