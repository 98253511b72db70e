// The mirror transforms: small pictures with named pixels, the alpha plane
// moved with the picture, and a photo against ImageMagick's flips, crops
// and appends.

#include "imaging/MirrorTransforms.h"

#include "imaging/PackedDIB.h"
#include "imaging/tests/PictureTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace vistrel {
namespace {

using namespace vistrel::testing;

// A frame goes back through FreeFrameDIB rather than delete, and the owning pointer does this even
// when a failed ASSERT leaves the test early.
struct FrameDeleter {
    void operator()(PackedDIB* p) const { FreeFrameDIB(p); }
};
using Picture = std::unique_ptr<PackedDIB, FrameDeleter>;

// A picture whose pixel (row i in memory order, column j) is the grey
// 10 i + j, and a plane holding the same bytes.
Picture Numbered(int width, int height, int bitCount)
{
    PackedDIB* dib = nullptr;
    AllocFrameDIB(dib, width, height, bitCount);
    // DIB rows are padded to a multiple of four bytes, so three 24-bit pixels fill 9 bytes of a
    // 12-byte row. Pixels must therefore be addressed by stride, not by width times pixel size.
    int64_t const stride = DIBRowStride(width, bitCount);
    // The values name their pixels without clashes only while the width is at most 10 and 10 i + j
    // stays below 256. Padding bytes are not set here.
    for (int i = 0; i < height; ++i)
        for (int j = 0; j < width; ++j)
            for (int c = 0; c < bitCount / 8; ++c)
                PackedDIBPixels(dib)[i * stride + j * (bitCount / 8) + c] = uint8_t(10 * i + j);
    return Picture(dib);
}

// Reads only the first byte of a pixel, which stands for the whole because Numbered gives its
// bytes one value. Row i counts in memory order, and neither index is checked against the size.
int At(PackedDIB* dib, int i, int j)
{
    int const bytes = DIBBitCount(dib) / 8;
    return PackedDIBPixels(dib)[i * DIBRowStride(DIBWidth(dib), DIBBitCount(dib)) + j * bytes];
}

// Collects pixel values without the row padding, so two grids compare equal whatever the padding
// holds. The first inner vector is the bottom row of the picture as seen.
std::vector<std::vector<int>> Grid(PackedDIB* dib)
{
    std::vector<std::vector<int>> rows;
    for (int i = 0; i < DIBHeight(dib); ++i) {
        rows.emplace_back();
        for (int j = 0; j < DIBWidth(dib); ++j)
            rows.back().push_back(At(dib, i, j));
    }
    return rows;
}

using Transform = std::function<void(PackedDIB*, PackedDIB*)>;

struct SmallCase {
    const char* name;
    int width, height;
    Transform transform;
    std::vector<std::vector<int>> want; // memory rows, bottom first
};

// Each lambda passes the picture p and its plane a to one transform. Expected rows read upwards:
// in HalfVerticalTop the memory rows 0, 10, 20, 30 have their top half in 20 and 30, so row 1
// takes 20 and row 0 takes 30.
const SmallCase kSmallCases[] = {
    { "FlipOddHeightKeepsMiddleRow", 2, 3,
        [](PackedDIB* p, PackedDIB* a) { FlipPictureVertical(p, PackedDIBPixels(p), a, PackedDIBPixels(a)); },
        { { 20, 21 }, { 10, 11 }, { 0, 1 } } },
    { "MirrorHorizontalOddWidth", 3, 1,
        [](PackedDIB* p, PackedDIB* a) { MirrorPictureHorizontal(p, PackedDIBPixels(p), a, PackedDIBPixels(a)); },
        { { 2, 1, 0 } } },
    { "HalfHorizontalLeftABCDGivesABBA", 4, 1,
        [](PackedDIB* p, PackedDIB* a) { MirrorHalfHorizontal(p, PackedDIBPixels(p), true, a, PackedDIBPixels(a)); },
        { { 0, 1, 1, 0 } } },
    { "HalfHorizontalRight", 4, 1,
        [](PackedDIB* p, PackedDIB* a) { MirrorHalfHorizontal(p, PackedDIBPixels(p), false, a, PackedDIBPixels(a)); },
        { { 3, 2, 2, 3 } } },
    { "HalfVerticalTop", 1, 4,
        [](PackedDIB* p, PackedDIB* a) { MirrorHalfVertical(p, PackedDIBPixels(p), true, a, PackedDIBPixels(a)); },
        { { 30 }, { 20 }, { 20 }, { 30 } } },
    { "HalfVerticalBottom", 1, 4,
        [](PackedDIB* p, PackedDIB* a) { MirrorHalfVertical(p, PackedDIBPixels(p), false, a, PackedDIBPixels(a)); },
        { { 0 }, { 10 }, { 10 }, { 0 } } },
    // Top row A B (memory row 1), bottom row C D: top-left repeats A.
    { "KaleidoscopeTopLeftOf2x2", 2, 2,
        [](PackedDIB* p, PackedDIB* a) { Kaleidoscope(p, PackedDIBPixels(p), true, true, a, PackedDIBPixels(a)); },
        { { 10, 10 }, { 10, 10 } } },
    { "KaleidoscopeBottomRightOf2x2", 2, 2,
        [](PackedDIB* p, PackedDIB* a) { Kaleidoscope(p, PackedDIBPixels(p), false, false, a, PackedDIBPixels(a)); },
        { { 1, 1 }, { 1, 1 } } },
    // Odd height: the top row (memory row 2) is not in the source half, the
    // vertical mirror copies it unmirrored into row 0.
    { "KaleidoscopeTopLeftOddHeight", 2, 3,
        [](PackedDIB* p, PackedDIB* a) { Kaleidoscope(p, PackedDIBPixels(p), true, true, a, PackedDIBPixels(a)); },
        { { 20, 21 }, { 10, 10 }, { 20, 21 } } },
};

class MirrorSmall : public ::testing::TestWithParam<SmallCase> {};

// Picture and plane start with the same numbers, so one expected grid serves both. Their strides
// differ, 8 and 4 bytes at width 2, so a plane moved with the picture's stride would not match.
TEST_P(MirrorSmall, PictureAndPlaneMoveAlike)
{
    const SmallCase& c = GetParam();
    Picture picture = Numbered(c.width, c.height, 24);
    Picture plane = Numbered(c.width, c.height, 8);
    c.transform(picture.get(), plane.get());
    EXPECT_EQ(Grid(picture.get()), c.want);
    EXPECT_EQ(Grid(plane.get()), c.want);
    // All three bytes of each pixel moved together.
    for (int i = 0; i < c.height; ++i)
        for (int j = 0; j < c.width; ++j)
            ASSERT_EQ(PackedDIBPixels(picture.get())[i * DIBRowStride(c.width, 24) + 3 * j + 2], At(picture.get(), i, j));
}

// GoogleTest needs these names unique within the suite and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Mirror, MirrorSmall, ::testing::ValuesIn(kSmallCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MirrorTransforms, NullPicturesDoNothing)
{
    FlipPictureVertical(nullptr, nullptr);
    Picture picture = Numbered(2, 2, 24);
    // Here the header is valid and only the pixel pointer is null; the numbered picture has to
    // come through unchanged.
    Kaleidoscope(picture.get(), nullptr, true, true);
    EXPECT_EQ(Grid(picture.get()), (std::vector<std::vector<int>> { { 0, 1 }, { 10, 11 } }));
}

// The rose photo (70 x 46) transformed by us and by ImageMagick.
struct PhotoCase {
    const char* name;
    std::function<void(PackedDIB*)> transform;
    // Arguments put between the input and the output of convert, which applies them in order.
    std::vector<std::string> magick;
};

// Both sides are even, so the halves are exactly 35 and 23 pixels. +repage drops the offset a crop
// leaves behind. The bottom right case keeps columns 35 to 69 and rows 23 to 45; each -swap puts
// the mirrored copy first, so the source quarter stays at the right and at the bottom.
const PhotoCase kPhotoCases[] = {
    { "FlipMatchesFlip", [](PackedDIB* p) { FlipPictureVertical(p, PackedDIBPixels(p)); }, { "-flip" } },
    { "MirrorMatchesFlop", [](PackedDIB* p) { MirrorPictureHorizontal(p, PackedDIBPixels(p)); }, { "-flop" } },
    { "HalfLeftMatchesCropFlopAppend", [](PackedDIB* p) { MirrorHalfHorizontal(p, PackedDIBPixels(p), true); },
        { "-crop", "35x46+0+0", "+repage", "(", "+clone", "-flop", ")", "+append" } },
    { "HalfTopMatchesCropFlipAppend", [](PackedDIB* p) { MirrorHalfVertical(p, PackedDIBPixels(p), true); },
        { "-crop", "70x23+0+0", "+repage", "(", "+clone", "-flip", ")", "-append" } },
    { "KaleidoscopeTopLeft", [](PackedDIB* p) { Kaleidoscope(p, PackedDIBPixels(p), true, true); },
        { "-crop", "35x23+0+0", "+repage", "(", "+clone", "-flop", ")", "+append", "(", "+clone", "-flip", ")",
            "-append" } },
    { "KaleidoscopeBottomRight", [](PackedDIB* p) { Kaleidoscope(p, PackedDIBPixels(p), false, false); },
        { "-crop", "35x23+35+23", "+repage", "(", "+clone", "-flop", ")", "-swap", "0,1", "+append", "(", "+clone",
            "-flip", ")", "-swap", "0,1", "-append" } },
};

class MirrorPhoto : public ::testing::TestWithParam<PhotoCase> {};

TEST_P(MirrorPhoto, MatchesImageMagick)
{
    const PhotoCase& c = GetParam();
    ASSERT_TRUE(HaveTools({ "convert" }));
    TempDir dir;
    std::vector<uint8_t> const rose = MagickBgr("rose:", dir / "rose.bgr");
    // The copy below reads 46 rows of 210 bytes, so a shorter file has to stop the test here.
    ASSERT_EQ(rose.size(), 70u * 46 * 3);
    PackedDIB* dib = nullptr;
    AllocFrameDIB(dib, 70, 46, 24);
    Picture photo(dib);
    // The file's rows run from the top, the frame's from the bottom: y = 0 lands in memory row 45.
    // Only the 210 pixel bytes of each 212-byte row are written.
    for (int y = 0; y < 46; ++y)
        std::copy_n(rose.data() + 3 * 70 * y, 3 * 70, PackedDIBPixels(dib) + (45 - y) * DIBRowStride(70, 24));
    c.transform(dib);
    std::vector<std::string> args { "convert", "rose:" };
    args.insert(args.end(), c.magick.begin(), c.magick.end());
    args.push_back("-depth");
    args.push_back("8");
    args.push_back("bgr:" + (dir / "want.bgr").string());
    ASSERT_TRUE(RunTool(args));
    // TopDownBgr brings the frame back to the file's row order. Exact equality can be asked for
    // because flips, crops and appends only move pixels and compute no new colours.
    EXPECT_EQ(TopDownBgr(dib, PackedDIBPixels(dib)), ReadAllBytes(dir / "want.bgr"));
}

INSTANTIATE_TEST_SUITE_P(Mirror, MirrorPhoto, ::testing::ValuesIn(kPhotoCases),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vistrel
