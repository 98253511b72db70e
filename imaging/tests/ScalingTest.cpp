#include "imaging/Scaling.h"
#include "imaging/ScalingWalks.h"

#include "imaging/PackedDIB.h"
#include "platform/testing/TestMain.h"

#include "imaging/tests/PictureTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace vistrel {
namespace {

using testing::DibPtr;

// A picture of `bitCount` bits whose pixel byte k (in memory order, padding
// included) is `fill(k)`.
template <typename Fill>
DibPtr MakeDib(int32_t width, int32_t height, int32_t bitCount, Fill fill)
{
    PackedDIB* dib = nullptr;
    EXPECT_NE(AllocFrameDIB(dib, width, height, bitCount), 0);
    uint8_t* bits = dib + 40;
    for (uint32_t k = 0; k < DIBSizeImage(dib); ++k)
        bits[k] = uint8_t(fill(k));
    return DibPtr(dib);
}

DibPtr Blank(int32_t width, int32_t height, int32_t bitCount = 24)
{
    return MakeDib(width, height, bitCount, [](uint32_t) { return 0xEE; });
}

std::vector<uint8_t> Pixels(const PackedDIB* dib)
{
    return { dib + 40, dib + 40 + DIBSizeImage(dib) };
}

// A picture from top-down rows of blue, green, red bytes, and back.
DibPtr FromTopDownBgr(const std::vector<uint8_t>& bgr, int32_t width, int32_t height)
{
    DibPtr dib = Blank(width, height);
    int64_t const stride = DIBRowStride(width, 24);
    for (int32_t r = 0; r < height; ++r)
        std::memcpy(dib.get() + 40 + (height - 1 - r) * stride, bgr.data() + size_t(r) * width * 3, size_t(width) * 3);
    return dib;
}

std::vector<uint8_t> ToTopDownBgr(const PackedDIB* dib)
{
    int32_t const width = DIBWidth(dib), height = DIBHeight(dib);
    int64_t const stride = DIBRowStride(width, 24);
    std::vector<uint8_t> out;
    for (int32_t r = height - 1; r >= 0; --r) {
        const uint8_t* row = dib + 40 + r * stride;
        out.insert(out.end(), row, row + width * 3);
    }
    return out;
}

// A 4 x 1 picture whose pixel i is (10 i, 10 i + 1, 10 i + 2).
DibPtr FourColumns()
{
    return MakeDib(4, 1, 24, [](uint32_t k) { return 10 * (k / 3) + k % 3; });
}

using ScaleOp = int (*)(const PackedDIB*, PackedDIB*, int32_t, int32_t, int32_t, int32_t);

struct NearestCase {
    const char* name;
    ScaleOp op;
    int32_t width;
    std::vector<int> columns;
};

void PrintTo(const NearestCase& c, std::ostream* os) { *os << c.name; }

const NearestCase kNearestCases[] = {
    { "StretchHalf", StretchDIBTo24, 2, { 1, 3 } },
    { "StretchDouble", StretchDIBTo24, 8, { 0, 0, 1, 1, 2, 2, 3, 3 } },
    { "ClippedHalf", ScaleDIBIntoRect, 2, { 1, 3 } },
    { "ClippedDouble", ScaleDIBIntoRect, 8, { 0, 0, 1, 1, 2, 2, 3, 3 } },
};

class NearestColumns : public ::testing::TestWithParam<NearestCase> {};

TEST_P(NearestColumns, TakeTheSourceColumnsOfTheWalk)
{
    const NearestCase& c = GetParam();
    DibPtr source = FourColumns();
    DibPtr destination = Blank(c.width, 1);
    ASSERT_EQ(c.op(source.get(), destination.get(), 0, 0, c.width, 1), 1);
    std::vector<uint8_t> const got = Pixels(destination.get());
    for (size_t i = 0; i < c.columns.size(); ++i)
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(got[3 * i + b], 10 * c.columns[i] + b) << "pixel " << i;
}

INSTANTIATE_TEST_SUITE_P(Scaling, NearestColumns, ::testing::ValuesIn(kNearestCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every scaler, called to fill a same-sized destination whole.
struct SameSizeCase {
    const char* name;
    int32_t bitCount;
    int (*scale)(const PackedDIB* source, PackedDIB* destination, int32_t width, int32_t height);
};

void PrintTo(const SameSizeCase& c, std::ostream* os) { *os << c.name; }

const SameSizeCase kSameSizeCases[] = {
    { "StretchDIBTo24", 24, [](const PackedDIB* s, PackedDIB* d, int32_t w, int32_t h) { return StretchDIBTo24(s, d, 0, 0, w, h); } },
    { "ScaleDIBIntoRect", 24, [](const PackedDIB* s, PackedDIB* d, int32_t w, int32_t h) { return ScaleDIBIntoRect(s, d, 0, 0, w, h); } },
    { "ScalePlaneIntoRect", 8, [](const PackedDIB* s, PackedDIB* d, int32_t w, int32_t h) { return ScalePlaneIntoRect(s, d, 0, 0, w, h); } },
    { "StretchDIB24ToRect", 24, [](const PackedDIB* s, PackedDIB* d, int32_t w, int32_t h) { return StretchDIB24ToRect(s, d, 0, 0, w, h); } },
    { "StretchPlaneToRect", 8, [](const PackedDIB* s, PackedDIB* d, int32_t w, int32_t h) { return StretchPlaneToRect(s, d, 0, 0, w, h); } },
    { "StretchDIBToRect", 24, [](const PackedDIB* s, PackedDIB* d, int32_t w, int32_t h) { return StretchDIBToRect(s, d, 0, 0, w, h); } },
    { "StretchDIBToRectPlane", 8, [](const PackedDIB* s, PackedDIB* d, int32_t w, int32_t h) { return StretchDIBToRect(s, d, 0, 0, w, h); } },
    { "ScaleDIB24", 24, [](const PackedDIB* s, PackedDIB* d, int32_t w, int32_t h) { return ScaleDIB24(s, DIBBits(s), d, DIBBits(d), 0, 0, w, h); } },
    { "ScaleDIB24FromRect", 24, [](const PackedDIB* s, PackedDIB* d, int32_t w, int32_t h) { return ScaleDIB24FromRect(s, DIBBits(s), d, DIBBits(d), 0, 0, w, h, 0, 0, w, h); } },
};

class SameSize : public ::testing::TestWithParam<SameSizeCase> {};

TEST_P(SameSize, CopiesThePictureUnchanged)
{
    const SameSizeCase& c = GetParam();
    // 7 pixels wide, so that the rows carry padding, which is not part of the picture.
    int32_t const width = 7, height = 5;
    int64_t const stride = DIBRowStride(width, c.bitCount);
    int32_t const rowBytes = width * c.bitCount / 8;
    DibPtr source = MakeDib(width, height, c.bitCount, [](uint32_t k) { return k * 37 + 11; });
    DibPtr destination = Blank(width, height, c.bitCount);
    ASSERT_EQ(c.scale(source.get(), destination.get(), width, height), 1);
    for (int32_t r = 0; r < height; ++r)
        EXPECT_EQ(0, std::memcmp(source.get() + 40 + r * stride, destination.get() + 40 + r * stride, rowBytes))
            << "row " << r;
}

INSTANTIATE_TEST_SUITE_P(Scaling, SameSize, ::testing::ValuesIn(kSameSizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Scaling, NearestWithWholeRowStepRepeatsTheFirstRow)
{
    // Source rows hold 1, 2, 3 in every byte; x shrinks, y keeps the height.
    DibPtr source = MakeDib(4, 3, 24, [](uint32_t k) { return 1 + k / 12; });
    DibPtr destination = Blank(2, 3);
    ASSERT_EQ(StretchDIBTo24(source.get(), destination.get(), 0, 0, 2, 3), 1);
    std::vector<uint8_t> const got = Pixels(destination.get());
    int64_t const stride = DIBRowStride(2, 24);
    EXPECT_EQ(got[0], 1);
    EXPECT_EQ(got[stride], 1);  // the row walk moves on only after filling
    EXPECT_EQ(got[2 * stride], 2);
}

TEST(Scaling, BilinearUpscaleSmoothsTheCopiedRow)
{
    // 1 x 5 to 1 x 8 (a factor of 1.6): memory row 2 is first a copy of row 1
    // and then the average of rows 1 and 3.
    DibPtr source = MakeDib(1, 5, 24, [](uint32_t k) { return (k / 4) * 50 + (k % 4) * 3; });
    DibPtr destination = Blank(1, 8);
    ASSERT_EQ(StretchDIB24ToRect(source.get(), destination.get(), 0, 0, 1, 8), 1);
    std::vector<uint8_t> const got = Pixels(destination.get());
    for (int b = 0; b < 3; ++b) {
        EXPECT_EQ(got[0 + b], source.get()[40 + b]);
        EXPECT_EQ(got[8 + b], (got[4 + b] + got[12 + b] + 1) >> 1);
        EXPECT_NE(got[8 + b], got[4 + b]);
    }
}

TEST(Scaling, RefusesWhatItCannotDrawAndChangesNothing)
{
    DibPtr source = FourColumns();
    DibPtr destination = Blank(4, 2);
    std::vector<uint8_t> const before(destination.get(), destination.get() + 40 + DIBSizeImage(destination.get()));
    auto unchanged = [&] { return std::equal(before.begin(), before.end(), destination.get()); };

    EXPECT_EQ(ScaleDIBIntoRect(source.get(), destination.get(), -4, 0, 4, 2), 0);  // wholly left of it
    EXPECT_EQ(StretchDIB24ToRect(source.get(), destination.get(), 4, 0, 4, 2), 0);  // wholly right of it
    EXPECT_EQ(StretchDIBTo24(source.get(), destination.get(), 1, 0, 4, 2), 0);     // does not fit
    EXPECT_EQ(StretchDIBTo24(source.get(), destination.get(), 0, 0, 0, 2), 0);     // no width
    EXPECT_EQ(StretchDIBTo24(nullptr, destination.get(), 0, 0, 4, 2), 0);
    EXPECT_TRUE(unchanged());

    // An 8-bit source is not drawn by ScaleDIB24, which still reports success.
    DibPtr plane = MakeDib(4, 1, 8, [](uint32_t) { return 9; });
    EXPECT_EQ(ScaleDIB24(plane.get(), DIBBits(plane.get()), destination.get(), DIBBits(destination.get()), 0, 0, 4, 2), 1);
    EXPECT_TRUE(unchanged());

    // A run-length compressed source is refused.
    source.get()[16] = 1;
    EXPECT_EQ(StretchDIB24ToRect(source.get(), destination.get(), 0, 0, 4, 2), 0);
    EXPECT_TRUE(unchanged());
}

TEST(Scaling, ClippedRectangleWritesOnlyItsVisiblePart)
{
    // The 4 x 1 source doubled into 8 x 1 placed 4 pixels left of a 5 x 1
    // destination: destination columns 0..3 show source columns 2, 2, 3, 3,
    // column 4 is not written.
    DibPtr source = FourColumns();
    DibPtr destination = Blank(5, 1);
    ASSERT_EQ(ScaleDIBIntoRect(source.get(), destination.get(), -4, 0, 8, 1), 1);
    std::vector<uint8_t> const got = Pixels(destination.get());
    std::vector<uint8_t> const firstBytes = { got[0], got[3], got[6], got[9], got[12] };
    EXPECT_EQ(firstBytes, (std::vector<uint8_t> { 20, 20, 30, 30, 0xEE }));
}

TEST(Scaling, PaletteSourceIsConvertedBeforeScaling)
{
    // A 4-bit picture of 2 x 1 whose indices 1 and 2 are red and blue.
    std::vector<uint8_t> block(40 + 16 * 4 + 4, 0);
    ASSERT_TRUE(InitDIB24Header(block.data(), 2, 1));
    block[14] = 4;
    block[20] = 4;  // one row of 4 bytes
    block[40 + 4 + 2] = 255;      // entry 1: red
    block[40 + 8 + 0] = 255;      // entry 2: blue
    block[40 + 64] = 0x12;        // pixels 1, 2
    DibPtr destination = Blank(4, 1);
    ASSERT_EQ(ScaleDIBIntoRect(block.data(), destination.get(), 0, 0, 4, 1), 1);
    std::vector<uint8_t> const got = Pixels(destination.get());
    std::vector<uint8_t> const want = { 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 0, 0 };
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 12), want);
}

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

struct TriangleCase {
    const char* name;
    int32_t width, height, toWidth, toHeight;
    int32_t edgeRowsSkipped;
};

void PrintTo(const TriangleCase& c, std::ostream* os) { *os << c.name; }

// When shrinking, ImageMagick widens the triangle by the factor, so its edge
// rows also average the replicated rows beyond the picture while the walk
// takes the edge row itself; those rows are left out of the comparison.
const TriangleCase kTriangleCases[] = {
    { "Enlarge", 40, 30, 64, 48, 0 },
    { "Shrink", 64, 48, 40, 30, 1 },
};

class BilinearVersusImageMagick : public ::testing::TestWithParam<TriangleCase> {};

TEST_P(BilinearVersusImageMagick, GradientKeepsTheLevelsOfTheTriangleFilter)
{
    const TriangleCase& c = GetParam();
    ASSERT_TRUE(testing::HaveProgram("convert")) << "ImageMagick's convert is needed: scripts/setup installs it";
    testing::TempDir dir;
    std::string const in = (dir / "in.raw").string(), out = (dir / "out.raw").string();
    std::string const size = std::to_string(c.width) + "x" + std::to_string(c.height);
    std::string const toSize = std::to_string(c.toWidth) + "x" + std::to_string(c.toHeight) + "!";
    ASSERT_EQ(testing::RunProgram({ "convert", "-size", size, "gradient:red-blue", "-depth", "8", "bgr:" + in }), 0);
    ASSERT_EQ(testing::RunProgram({ "convert", "-size", size, "-depth", "8", "bgr:" + in, "-filter", "Triangle",
                                    "-resize", toSize, "-depth", "8", "bgr:" + out }),
              0);
    std::vector<uint8_t> const source = ReadFileBytes(in), reference = ReadFileBytes(out);
    ASSERT_EQ(source.size(), size_t(c.width) * c.height * 3);
    ASSERT_EQ(reference.size(), size_t(c.toWidth) * c.toHeight * 3);

    DibPtr picture = FromTopDownBgr(source, c.width, c.height);
    DibPtr scaled = Blank(c.toWidth, c.toHeight);
    ASSERT_EQ(StretchDIB24ToRect(picture.get(), scaled.get(), 0, 0, c.toWidth, c.toHeight), 1);
    std::vector<uint8_t> const got = ToTopDownBgr(scaled.get());
    size_t const rowBytes = size_t(c.toWidth) * 3;
    int worst = 0;
    for (size_t i = c.edgeRowsSkipped * rowBytes; i < got.size() - c.edgeRowsSkipped * rowBytes; ++i)
        worst = std::max(worst, std::abs(int(got[i]) - int(reference[i])));
    // The walk samples a little off ImageMagick's pixel centres, so single
    // bytes may differ by three.
    EXPECT_LE(worst, 3);
    // The picture keeps its level: the mean of the scaled gradient is the
    // source's (ImageMagick's own lies half a level below it here).
    auto mean = [](const std::vector<uint8_t>& bytes) {
        double sum = 0;
        for (uint8_t b : bytes)
            sum += b;
        return sum / double(bytes.size());
    };
    EXPECT_NEAR(mean(got), mean(source), 0.25) << "the mean level";
}

INSTANTIATE_TEST_SUITE_P(Scaling, BilinearVersusImageMagick, ::testing::ValuesIn(kTriangleCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vistrel

namespace vistrel {
namespace {

// The table-driven, threaded walks against the one-pixel-at-a-time walks
// that follow the stated rules: the same bytes, padding and the pixels
// outside the block untouched. Source rows carry no padding and the block
// ends where its memory ends, so a read past the last pixel shows under
// AddressSanitizer.
struct WalkCase {
    const char* name;
    int32_t sourceColumns, sourceRows, columns, rows, bytesPerPixel;
};

void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

const WalkCase kWalkCases[] = {
    { "ShrinkLarge", 1000, 700, 333, 250, 3 },
    { "EnlargeLarge", 200, 150, 640, 410, 3 },
    { "WiderAndLower", 301, 400, 700, 97, 3 },
    { "OddSmall", 7, 5, 3, 11, 3 },
    { "OneColumn", 1, 9, 5, 4, 3 },
    { "PlaneShrink", 640, 480, 300, 200, 1 },
    { "PlaneEnlarge", 64, 48, 500, 300, 1 },
    { "FourBytesShrink", 500, 300, 333, 299, 4 },
};

class WalkTables : public ::testing::TestWithParam<WalkCase> {};

TEST_P(WalkTables, GiveTheBytesOfThePlainWalk)
{
    const WalkCase& c = GetParam();
    std::vector<uint8_t> source(size_t(c.sourceColumns) * c.sourceRows * c.bytesPerPixel);
    uint32_t seed = 12345;
    for (uint8_t& b : source)
        b = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
    PixelBlock const from { source.data(), c.sourceColumns * c.bytesPerPixel, c.bytesPerPixel, c.sourceRows,
                            c.sourceColumns };
    int32_t const outBytes = c.bytesPerPixel == 1 ? 1 : 3;
    // The block sits at column 2, row 1 of a larger picture with padding.
    int32_t const stride = ((c.columns + 5) * outBytes + 3) & ~3;
    for (bool bilinear : { false, true }) {
        if (bilinear && c.bytesPerPixel == 4)
            continue;
        std::vector<uint8_t> fast(size_t(stride) * (c.rows + 2), 0xA5), plain = fast;
        auto block = [&](std::vector<uint8_t>& bytes) {
            return PixelBlock { bytes.data() + stride + 2 * outBytes, stride, outBytes, c.rows, c.columns };
        };
        int64_t const xStep = int64_t(c.sourceColumns) * 65536 / c.columns;
        int64_t const yStep = int64_t(c.sourceRows) * 65536 / c.rows;
        if (bilinear) {
            BilinearWalk(from, block(fast), outBytes, xStep, yStep);
            PlainBilinearWalk(from, block(plain), outBytes, xStep, yStep);
        } else {
            NearestWalk(from, block(fast), outBytes, xStep, yStep);
            PlainNearestWalk(from, block(plain), outBytes, xStep, yStep);
        }
        EXPECT_TRUE(fast == plain) << (bilinear ? "bilinear" : "nearest");
    }
}

INSTANTIATE_TEST_SUITE_P(Scaling, WalkTables, ::testing::ValuesIn(kWalkCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vistrel
