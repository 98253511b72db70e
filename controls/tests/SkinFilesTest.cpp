/*
 * Follows skin files from the program folder to the caller: rectangles from the layout file, the
 * filling of a missing skin folder, pictures loaded singly or shared, and rectangles cut out of
 * them. ProgramHome supplies the program folder, and most tests write their files there before
 * calling the code. Results are held against a second opinion where there is one: the bitmap
 * object's own reader for whole pictures, ImageMagick for crops.
 */
#include "controls/SkinFiles.h"

#include "controls/tests/SkinTestSupport.h"
#include "engine/core/FileIO.h"
#include "imaging/CDIB.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace vistrel {
namespace {

using testing::Magick;
using testing::ProgramHome;

// Creates the folders on the way and replaces what the file held. Binary mode writes the text byte
// for byte.
void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// want is the value the call returns, and rect is what it must leave in the caller's rectangle, on
// failure as well.
struct RectCase {
    const char* name;
    const char* section;
    const char* key;
    int applyOffset;
    int want;
    win::RECT rect;
};

// The section's offset adds its first number to left and right and its second to top and bottom:
// 5,5,50,40 moved by 10,20 gives 15,25,60,60. A rectangle whose bottom is zero stays put. Numbers
// end at the first character that does not fit, so "+4x" is 4, and empty or absent fields count as
// 0. A missing key, section or value returns 0 and leaves 0,0,1,1.
const RectCase kRectCases[] = {
    { "OffsetApplied", "AREA", "box", 1, 1, { 15, 25, 60, 60 } },
    { "OffsetNotRequested", "AREA", "box", 0, 1, { 5, 5, 50, 40 } },
    { "ZerosNeverMoved", "AREA", "zeros", 1, 1, { 0, 0, 0, 0 } },
    { "ShortValueBottomZeroNotMoved", "AREA", "seven", 1, 1, { 7, 0, 0, 0 } },
    { "ShortValueNoOffset", "AREA", "seven", 0, 1, { 7, 0, 0, 0 } },
    { "OnlyCommas", "AREA", "commas", 0, 1, { 0, 0, 0, 0 } },
    { "SignsAndStops", "AREA", "signs", 0, 1, { -3, 4, 0, 9 } },
    { "MissingKey", "AREA", "nothing", 1, 0, { 0, 0, 1, 1 } },
    { "EmptyValue", "AREA", "empty", 1, 0, { 0, 0, 1, 1 } },
    { "MissingSection", "ELSEWHERE", "box", 1, 0, { 0, 0, 1, 1 } },
    { "OffsetReadPlain", "AREA", "SectionOffset", 1, 1, { 10, 20, 0, 0 } },
    { "CaseInsensitive", "area", "BOX", 0, 1, { 5, 5, 50, 40 } },
};

class GetSkinRectTable : public ::testing::TestWithParam<RectCase> {};

TEST_P(GetSkinRectTable, ReadsTheLayoutFile)
{
    ProgramHome home;
    WriteText(home.Path() / "Bitmaps" / "Default" / "Surface.ini",
              "[AREA]\nSectionOffset=10,20,0,0\nbox=5,5,50,40\nzeros=0,0,0,0\nseven=7\ncommas=,,,\n"
              "signs=-3,+4x,,9\nempty=\n");
    const RectCase& c = GetParam();
    // The 99s occur in no expected result, so a field the call fails to write shows up, also in
    // the cases where nothing is found.
    win::RECT rect { 99, 99, 99, 99 };
    EXPECT_EQ(GetSkinRect(c.section, c.key, rect, 1, c.applyOffset), c.want);
    EXPECT_EQ(rect.left, c.rect.left);
    EXPECT_EQ(rect.top, c.rect.top);
    EXPECT_EQ(rect.right, c.rect.right);
    EXPECT_EQ(rect.bottom, c.rect.bottom);
}

INSTANTIATE_TEST_SUITE_P(Skin, GetSkinRectTable, ::testing::ValuesIn(kRectCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SkinFolder, IsFilledFromTheShippedSkinOnlyWhenMissing)
{
    ProgramHome home;
    // Without a shipped skin there is nothing to copy, and the checks below would fail for a
    // misleading reason.
    ASSERT_FALSE(ShippedSkinRoot().empty());
    std::string folder;
    // Asking for the folder is also what fills it, so the files are looked for only after this
    // call.
    GetSkinFolder(folder);
    EXPECT_EQ(folder, (home.Path() / "Bitmaps" / "Default").string());
    EXPECT_TRUE(std::filesystem::exists(home.Path() / "Bitmaps" / "Default" / "Surface.ini"));
    // This picture belongs beside the skin folder, not in it, and has to arrive by the same call.
    EXPECT_TRUE(std::filesystem::exists(home.Path() / "Bitmaps" / "SplashScreen.bmp"));
    // A skin of the user's own is left as it is.
    WriteText(home.Path() / "Bitmaps" / "Default" / "Surface.ini", "[MAINFRAME]\nTOOLBAR_BKG=1,2,3,4\n");
    win::RECT rect;
    ASSERT_EQ(GetSkinRect("MAINFRAME", "TOOLBAR_BKG", rect, 1, 0), 1);
    // The 3 comes from the layout just written; a second copy of the shipped skin over it would
    // have lost that value.
    EXPECT_EQ(rect.right, 3);
}

TEST(SkinFolder, LongPathsAreKeptWhole)
{
    ProgramHome home;
    std::filesystem::path deep = home.Path();
    // Six names of 50 letters add over 300 characters with their separators, well past a
    // 260-character path buffer, while each name stays within the usual 255 limit of a file
    // system.
    for (int i = 0; i < 6; ++i)
        deep /= std::string(50, char('a' + i));
    // The last argument lets the new value replace one that is already set.
    setenv("VISTREL_HOME", deep.c_str(), 1);
    WriteText(deep / "Bitmaps" / "Default" / "Surface.ini", "[S]\nk=1,2,3,4\n");
    std::string folder;
    GetSkinFolder(folder);
    EXPECT_GT(folder.size(), 300u);
    EXPECT_EQ(folder, (deep / "Bitmaps" / "Default").string());
    win::RECT rect;
    EXPECT_EQ(GetSkinRect("S", "k", rect, 1, 0), 1);
    // The last number is read from the deep folder, which shows that the path was whole when the
    // file was opened and not just when it was returned.
    EXPECT_EQ(rect.bottom, 4);
}

class SkinPictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testing::HaveProgram("convert")) << "ImageMagick's convert is missing: scripts/setup installs it";
        folder = home.Path() / "Bitmaps" / "Default";
        // ImageMagick does not create folders, so the skin folder must exist before a test draws
        // into it.
        std::filesystem::create_directories(folder);
    }
    ProgramHome home;
    std::filesystem::path folder;
};

// Drops the alpha byte, so pixels can be compared with plain 0xRRGGBB values whatever alpha the
// image reports.
QRgb FirstPixel(const SkinPicture& picture) { return picture.ToImage().pixel(0, 0) & 0xFFFFFF; }

TEST_F(SkinPictures, JpegWinsOverBmp)
{
    ASSERT_EQ(Magick({ "-size", "8x6", "xc:#FF0000", (folder / "logo.jpg").string() }), 0);
    // Same name and size but another colour, so the colour alone tells which of the two files was
    // loaded.
    ASSERT_EQ(Magick({ "-size", "8x6", "xc:#0000FF", "-type", "TrueColor", "BMP3:" + (folder / "logo.BMP").string() }), 0);
    ui::ScriptedRequesters requesters;
    std::unique_ptr<SkinPicture> picture;
    ASSERT_TRUE(LoadSkinBitmap("logo", picture, true));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->GetWidth(), 8);
    EXPECT_EQ(picture->GetHeight(), 6);
    EXPECT_EQ(picture->GetBitCount(), 24);
    // JPEG is lossy, so the red is checked against limits and not for its exact value.
    EXPECT_GT(qRed(FirstPixel(*picture)), 200);
    EXPECT_LT(qBlue(FirstPixel(*picture)), 60);
    EXPECT_TRUE(requesters.Shown().empty());
}

TEST_F(SkinPictures, BmpWithAnyCaseOfExtension)
{
    ASSERT_EQ(Magick({ "-size", "5x3", "xc:#0000FF", "-type", "TrueColor", "BMP3:" + (folder / "logo.Bmp").string() }), 0);
    std::unique_ptr<SkinPicture> picture;
    ASSERT_TRUE(LoadSkinBitmap("logo", picture, true));
    EXPECT_EQ(FirstPixel(*picture), 0x0000FFu);
}

TEST_F(SkinPictures, MissingPictureNamesThePathInMessage2239)
{
    ui::ScriptedRequesters requesters;
    // Starts with a picture in the pointer, to show that a failed load clears it and does not
    // leave an old picture behind.
    std::unique_ptr<SkinPicture> picture = std::make_unique<SkinPicture>();
    EXPECT_FALSE(LoadSkinBitmap("logo", picture, true));
    EXPECT_FALSE(picture);
    ASSERT_EQ(requesters.Shown().size(), 1u);
    // The message names the .bmp file, although a JPEG of that name would have been accepted too.
    EXPECT_EQ(requesters.Shown()[0].text, "File \"" + folder.string()
                  + "/logo.bmp\" could not be loaded.\nPlease install the program again or contact our Customer Service.");
    // Without the report flag nothing is shown.
    EXPECT_FALSE(LoadSkinBitmap("logo", picture, false));
    // Still the one message from the first call.
    EXPECT_EQ(requesters.Shown().size(), 1u);
}

TEST_F(SkinPictures, DamagedBmpGivesNoPicture)
{
    // Has the right two-letter signature but ends long before a full header, so checking the
    // signature alone would let it through.
    WriteText(folder / "bad.bmp", "BM not a picture at all");
    // Catches the message this load may raise; how many are shown is not part of the test.
    ui::ScriptedRequesters requesters;
    std::unique_ptr<SkinPicture> picture;
    EXPECT_FALSE(LoadSkinBitmap("bad", picture, true));
    EXPECT_FALSE(picture);
}

std::vector<uint8_t> FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// The block the bitmap object makes of a file: its header and colour table,
// then its rows.
std::vector<uint8_t> BlockThroughCDIB(const std::filesystem::path& path)
{
    // An empty result stands for a failure at any step, so callers check for it before they
    // compare.
    win::HMMIO file = MioOpenCopy(path.string(), win::MMIO_READ, false);
    if (!file)
        return {};
    CDIB dib;
    // The result is kept until the file is closed, so the handle is released on the failing path
    // as well.
    bool const read = dib.ReadBMP(file) == 1;
    MioClose(file);
    if (!read)
        return {};
    // A 40-byte header and four bytes for each colour used: 100 colours give 440 bytes, and a
    // picture without a table gives 40.
    size_t const headerBytes = 40 + 4 * size_t(win::LoadBitmapInfoHeader(dib.Block()).biClrUsed);
    std::vector<uint8_t> block(dib.Block(), dib.Block() + headerBytes);
    block.insert(block.end(), dib.Pixels(), dib.Pixels() + dib.GetImageSize());
    return block;
}

// The skin reader takes the rows straight from the file's bytes; its picture
// is byte for byte the bitmap object's, for every depth, an OS/2 header, bit
// fields and a top-down file (which gives the bottom-up file's picture).
TEST_F(SkinPictures, BmpPictureIsTheBitmapObjectsBlock)
{
    const auto source = folder / "source.png";
    // The fixed seed makes the random picture the same on each run. A width of 13 makes the rows
    // need padding at several depths.
    ASSERT_EQ(Magick({ "-size", "13x7", "-seed", "5", "plasma:", source.string() }), 0);
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        { "BMP2:os2.bmp", { "-type", "Palette", "-colors", "2" } },
        { "BMP3:b1.bmp", { "-type", "Bilevel" } },
        { "BMP3:b4.bmp", { "-type", "Palette", "-colors", "9" } },
        { "BMP3:b8.bmp", { "-type", "Palette", "-colors", "100" } },
        { "BMP3:b24.bmp", { "-type", "TrueColor" } },
        { "BMP:v5.bmp", { "-type", "TrueColorAlpha" } },
    };
    for (const auto& [file, options] : cases) {
        SCOPED_TRACE(file);
        std::string const name = std::string(file).substr(std::string(file).find(':') + 1);
        std::vector<std::string> args { source.string(), "-compress", "None" };
        args.insert(args.end(), options.begin(), options.end());
        // ImageMagick wants its format prefix in front of the whole path, so the entry is split at
        // the colon and the folder put in between.
        args.push_back(std::string(file).substr(0, std::string(file).find(':') + 1) + (folder / name).string());
        ASSERT_EQ(Magick(args), 0);
        std::vector<uint8_t> const expected = BlockThroughCDIB(folder / name);
        // Without this, two readers that both failed could compare as equal.
        ASSERT_FALSE(expected.empty());
        SkinPicture picture;
        ASSERT_TRUE(ReadBmpPicture(picture, folder / name));
        EXPECT_EQ(picture.Block(), expected);
    }

    // The 24-bit file turned top-down: height negated, rows in the other order.
    std::vector<uint8_t> bytes = FileBytes(folder / "b24.bmp");
    uint32_t offset = 0;
    // Offset 10 holds where the pixel rows start, and offset 22 the height, positive for a
    // bottom-up file.
    std::memcpy(&offset, bytes.data() + 10, 4);
    int32_t height = 0;
    std::memcpy(&height, bytes.data() + 22, 4);
    // Rows are padded to a multiple of four bytes: 13 pixels take 39 bytes, rounded up to 40.
    size_t const stride = (13 * 3 + 3) & ~size_t(3);
    // Proves that the file is exactly header plus rows, so the copying below stays inside it.
    ASSERT_EQ(bytes.size(), offset + stride * size_t(height));
    std::vector<uint8_t> flipped(bytes.begin(), bytes.begin() + offset);
    // Takes whole rows, padding included, from the last to the first; the order of bytes within a
    // row does not change.
    for (int32_t row = height - 1; row >= 0; --row)
        flipped.insert(flipped.end(), bytes.begin() + offset + row * stride, bytes.begin() + offset + (row + 1) * stride);
    int32_t const negative = -height;
    std::memcpy(flipped.data() + 22, &negative, 4);
    std::ofstream(folder / "topdown.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(flipped.data()), std::streamsize(flipped.size()));
    SkinPicture topDown;
    ASSERT_TRUE(ReadBmpPicture(topDown, folder / "topdown.bmp"));
    EXPECT_EQ(topDown.Block(), BlockThroughCDIB(folder / "topdown.bmp"));
    // The flipped file shows the same picture, so its block must equal that of the bottom-up file
    // as well.
    EXPECT_EQ(topDown.Block(), BlockThroughCDIB(folder / "b24.bmp"));
}

// A file read for one holder is handed to the next while it is held, and
// read again once the file changes.
TEST_F(SkinPictures, SharedBitmapIsReadOnceWhileHeld)
{
    const auto path = folder / "shared.bmp";
    ASSERT_EQ(Magick({ "-size", "6x4", "xc:#0000FF", "-type", "TrueColor", "BMP3:" + path.string() }), 0);
    std::shared_ptr<const SkinPicture> const first = LoadSharedBitmapFile(path.string(), false);
    ASSERT_TRUE(first);
    // Compares the pointers: the second caller gets the very same picture, not an equal copy.
    EXPECT_EQ(LoadSharedBitmapFile(path.string(), false), first);
    EXPECT_EQ(FirstPixel(*first), 0x0000FFu);

    // Same size, other colour, a later time: read anew; the held one stays.
    auto const time = std::filesystem::last_write_time(path);
    ASSERT_EQ(Magick({ "-size", "6x4", "xc:#FF0000", "-type", "TrueColor", "BMP3:" + path.string() }), 0);
    // Sets the time forward by hand, because the rewrite may come so soon that the clock shows no
    // change, and the size is the same too.
    std::filesystem::last_write_time(path, time + std::chrono::seconds(10));
    std::shared_ptr<const SkinPicture> const second = LoadSharedBitmapFile(path.string(), false);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(FirstPixel(*second), 0xFF0000u);
    // The first holder's picture must not change under it when the file is read again.
    EXPECT_EQ(FirstPixel(*first), 0x0000FFu);

    // A missing file gives no picture and names itself, as LoadBitmapFile does.
    ui::ScriptedRequesters requesters;
    EXPECT_FALSE(LoadSharedBitmapFile((folder / "none.bmp").string(), false));
    EXPECT_EQ(requesters.Shown().size(), 1u);
}

// ExtractDibRect against ImageMagick's crop of the same rectangle.
class ExtractDibRectMagick : public SkinPictures, public ::testing::WithParamInterface<int> {};

TEST_P(ExtractDibRectMagick, EqualsCrop)
{
    const int bitCount = GetParam();
    const auto source = folder / "source.bmp";
    // At 37 pixels a 24-bit row takes 111 bytes and one of padding, so code that ignores the
    // stride goes wrong from the second row on.
    ASSERT_EQ(Magick({ "-size", "37x23", "-seed", "7", "plasma:", "-type", "TrueColor", "BMP3:" + source.string() }), 0);
    SkinPicture picture;
    ASSERT_TRUE(ReadBmpPicture(picture, source));
    ASSERT_EQ(picture.GetBitCount(), 24);
    if (bitCount == 32) {
        // The same pixels with an opaque fourth byte.
        SkinPicture wide;
        ASSERT_TRUE(wide.Create(37, 23, 32, 0));
        for (int row = 0; row < 23; ++row)
            for (int col = 0; col < 37; ++col) {
                // Each picture is walked with its own stride: rows are 112 bytes at 24 bits and
                // 148 at 32.
                const uint8_t* from = picture.Bits() + row * picture.Stride() + col * 3;
                uint8_t* to = wide.Bits() + row * wide.Stride() + col * 4;
                std::memcpy(to, from, 3);
                to[3] = 255;
            }
        picture = std::move(wide);
    }
    // Right and bottom are exclusive, so 3,2,20,17 cuts 17 by 15 pixels. The others are the whole
    // picture, a single column, the last corner pixel and a single row.
    const win::RECT rects[] = { { 0, 0, 37, 23 }, { 3, 2, 20, 17 }, { 1, 0, 2, 23 }, { 36, 22, 37, 23 }, { 0, 5, 37, 6 } };
    for (const win::RECT& r : rects) {
        SCOPED_TRACE(::testing::PrintToString(std::vector<int> { r.left, r.top, r.right, r.bottom }));
        SkinPicture cut;
        ASSERT_TRUE(ExtractDibRect(&cut, &picture, r.left, r.top, r.right, r.bottom));
        EXPECT_EQ(cut.GetBitCount(), bitCount);
        EXPECT_EQ(cut.GetWidth(), r.right - r.left);
        EXPECT_EQ(cut.GetHeight(), r.bottom - r.top);
        const auto ours = folder / "ours.bmp";
        const auto reference = folder / "reference.png";
        testing::WriteBlockAsBmp(cut, ours);
        // ImageMagick's form is width x height + left + top, so the second rectangle becomes
        // 17x15+3+2.
        std::string geometry = std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + "+"
            + std::to_string(r.left) + "+" + std::to_string(r.top);
        // A crop keeps its place on the old canvas; +repage drops that, so the reference is just
        // the cut piece.
        ASSERT_EQ(Magick({ source.string(), "-crop", geometry, "+repage", reference.string() }), 0);
        // compare returns 0 only when the pictures match. Alpha is left out because the reference
        // comes from the 24-bit source.
        EXPECT_EQ(testing::RunProgram({ "compare", "-metric", "AE", "-alpha", "off", ours.string(), reference.string(),
                                        (folder / "diff.png").string() }),
                  0);
    }
}

INSTANTIATE_TEST_SUITE_P(Skin, ExtractDibRectMagick, ::testing::Values(24, 32),
                         [](const auto& info) { return "Bits" + std::to_string(info.param); });

TEST(ExtractDibRect, RefusesRectanglesOutsideAndLeavesTheDestination)
{
    SkinPicture source;
    ASSERT_TRUE(source.Create(10, 8, 24, 0));
    SkinPicture destination;
    ASSERT_TRUE(destination.Create(3, 3, 24, 0));
    // The source is 10 by 8. In turn these pass the right edge, have right before left, start left
    // of or above the picture, pass the bottom, have bottom before top, and have no width.
    const win::RECT bad[] = { { 0, 0, 11, 8 }, { 5, 0, 4, 8 }, { -1, 0, 5, 5 }, { 0, -1, 5, 5 }, { 0, 0, 5, 9 },
                              { 0, 6, 5, 5 }, { 2, 2, 2, 5 } };
    for (const win::RECT& r : bad) {
        EXPECT_FALSE(ExtractDibRect(&destination, &source, r.left, r.top, r.right, r.bottom));
        // The destination keeps its own 3 by 3 picture, so the rectangle has to be checked before
        // anything is created in it.
        EXPECT_EQ(destination.GetWidth(), 3);
    }
    // A picture never given a size has no pixels, so even a 1 by 1 rectangle lies outside it.
    SkinPicture empty;
    EXPECT_FALSE(ExtractDibRect(&destination, &empty, 0, 0, 1, 1));
    EXPECT_FALSE(ExtractDibRect(nullptr, &source, 0, 0, 1, 1));
    EXPECT_FALSE(ExtractDibRect(&destination, nullptr, 0, 0, 1, 1));
}

}  // namespace
}  // namespace vistrel
