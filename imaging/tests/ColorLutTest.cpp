// Colour curve tables: the fixed points of each curve type, the colour tint,
// the automatic colour balance, and tables applied to a photo against
// ImageMagick and OpenCV.

#include "imaging/ColorLut.h"
#include "imaging/tests/PictureTestSupport.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace vistrel {
namespace {

using namespace vistrel::testing;

// Copies the 256 entries out as ints, so the result outlives a later Build on the same object and
// a failed comparison prints numbers instead of characters.
std::vector<int> TableOf(const CColorLut& lut)
{
    return { lut.Table(), lut.Table() + 256 };
}

std::vector<int> IdentityTable()
{
    std::vector<int> t(256);
    for (int i = 0; i < 256; ++i)
        t[i] = i;
    return t;
}

TEST(ColorLut, BrightnessFixedPoints)
{
    CColorLut lut;
    // At 0 the curve changes nothing, and the two ends of the 16-bit range flatten it to all white
    // and all black.
    lut.Build(kLutBrightness, 0, 0, 0);
    EXPECT_EQ(TableOf(lut), IdentityTable());
    lut.Build(kLutBrightness, 32767, 0, 0);
    EXPECT_EQ(TableOf(lut), std::vector<int>(256, 255));
    lut.Build(kLutBrightness, -32768, 0, 0);
    EXPECT_EQ(TableOf(lut), std::vector<int>(256, 0));
    // 16384 is half of 32768, so black rises about halfway to white (0 becomes 128) while 255 has
    // no room left and stays.
    lut.Build(kLutBrightness, 16384, 0, 0);
    EXPECT_EQ(lut.Table()[0], 128);
    EXPECT_EQ(lut.Table()[255], 255);
}

TEST(ColorLut, IdenticalArgumentsDoNotRebuild)
{
    CColorLut lut;
    lut.Build(kLutLevels, 50, 100, 0);
    // An empty picture with a null pointer must be accepted, and using the table this way must not
    // disturb what the next Build with equal arguments leaves in it.
    lut.Apply(kLutApplyAll, nullptr, 0, 0);
    std::vector<int> const before = TableOf(lut);
    lut.Build(kLutLevels, 50, 100, 0);
    EXPECT_EQ(TableOf(lut), before);
    // An unknown type keeps the table of the last build.
    lut.Build(6, 1, 2, 3);
    EXPECT_EQ(TableOf(lut), before);
    // CurveType reports the type last asked for, even an unknown one, so after such a call it does
    // not tell which curve the table holds.
    EXPECT_EQ(lut.CurveType(), 6);
}

TEST(ColorLut, LevelsFixedPoints)
{
    CColorLut lut;
    struct Case {
        int a, b;
    };
    // The full range, equal bounds and bounds outside 0 to 255 each have to leave the picture
    // unchanged; equal bounds would otherwise mean a division by a zero span.
    for (Case c : { Case { 0, 255 }, Case { 50, 50 }, Case { -3, 300 } }) {
        lut.Build(kLutLevels, c.a, c.b, 0);
        EXPECT_EQ(TableOf(lut), IdentityTable()) << c.a << "," << c.b;
    }
    // Between the bounds the span of 50 is stretched to 255 and truncated: 75 gives 25 * 255 / 50
    // = 127.5, stored as 127, and 99 gives 249.9, stored as 249. Everything up to 50 is 0.
    lut.Build(kLutLevels, 50, 100, 0);
    EXPECT_EQ(lut.Table()[49], 0);
    EXPECT_EQ(lut.Table()[50], 0);
    EXPECT_EQ(lut.Table()[75], 127);
    EXPECT_EQ(lut.Table()[99], 249);
    EXPECT_EQ(lut.Table()[100], 255);
}

TEST(ColorLut, SCurveIsSymmetric)
{
    CColorLut lut;
    lut.Build(kLutSCurve, 0, 0, 0);
    EXPECT_EQ(TableOf(lut), IdentityTable());
    for (int a : { -32768, -20000, -1, 1, 12345, 32767 }) {
        lut.Build(kLutSCurve, a, 0, 0);
        // Starting at 128 visits each mirrored pair once, from 128 with 127 to 255 with 0. The sum
        // of 255 must be exact, so both halves have to round in mirrored ways.
        for (int i = 128; i < 256; ++i)
            ASSERT_EQ(lut.Table()[i] + lut.Table()[255 - i], 255) << a << " at " << i;
    }
    // A positive value steepens the middle: below 128 it darkens.
    lut.Build(kLutSCurve, 32767, 0, 0);
    EXPECT_LT(lut.Table()[64], 64);
}

TEST(ColorLut, GammaAndContrastKeepTheEnds)
{
    CColorLut lut;
    lut.Build(kLutGamma, 0, 0, 0);
    EXPECT_EQ(TableOf(lut), IdentityTable());
    for (int a : { -32768, -9000, 9000, 32767 }) {
        lut.Build(kLutGamma, a, 0, 0);
        EXPECT_EQ(lut.Table()[0], 0);
        EXPECT_EQ(lut.Table()[255], 255);
        // Compares two truth values: a positive parameter must lift the middle entry above 128,
        // and a negative one must leave it at 128 or lower.
        EXPECT_EQ(lut.Table()[128] > 128, a > 0) << a;
    }
    // Unlike the other neutral settings, contrast 0 is only held to within one level of the
    // identity, because the table comes from walking along a curve.
    lut.Build(kLutContrast, 0, 0, 0);
    for (int i = 0; i < 256; ++i)
        EXPECT_NEAR(lut.Table()[i], i, 1) << i;
    lut.Build(kLutContrast, 20000, 0, 0);
    EXPECT_EQ(lut.Table()[0], 0);
    EXPECT_EQ(lut.Table()[255], 255);
    EXPECT_LT(lut.Table()[60], 60);
    EXPECT_GT(lut.Table()[195], 195);
    // Against the curve itself: for each x the parameter is found by
    // bisection on the cubic's x, and its y is what the walk approximates.
    double const d = 20000 * 255.0 / 32768;
    // Control points of a cubic Bezier curve, x and y apart. With d about 155.6 the inner x values
    // cross (155.6, then 99.4), yet x still rises steadily with t, which the bisection below
    // relies on.
    double const px[4] = { 0, d, 255 - d, 255 }, py[4] = { 0, 0, 255, 255 };
    auto at = [](const double* p, double t) {
        return (1 - t) * (1 - t) * (1 - t) * p[0] + 3 * t * (1 - t) * (1 - t) * p[1] + 3 * t * t * (1 - t) * p[2]
            + t * t * t * p[3];
    };
    for (int x = 0; x < 256; ++x) {
        double lo = 0, hi = 1;
        // The conditional picks which bound to overwrite with the midpoint: lo while the curve's x
        // is still short of the wanted x, hi otherwise. Sixty halvings take the interval down to
        // the limits of a double, so lo serves as the solution.
        for (int k = 0; k < 60; ++k)
            (at(px, (lo + hi) / 2) < x ? lo : hi) = (lo + hi) / 2;
        EXPECT_NEAR(lut.Table()[x], at(py, lo), 2.0) << x;
    }
}

TEST(ColorLut, LocalBumpRaisesItsCentre)
{
    CColorLut lut;
    // Strength 0 must give the identity even though a centre and a third argument are set.
    lut.Build(kLutLocalBump, 0, 128, 32);
    EXPECT_EQ(TableOf(lut), IdentityTable());
    // Half strength has to move the centre by more than 32 levels, up past 160 here and down below
    // 96 for the negative value, while the ends stay fixed.
    lut.Build(kLutLocalBump, 16384, 128, 32);
    EXPECT_GT(lut.Table()[128], 160);
    EXPECT_EQ(lut.Table()[0], 0);
    EXPECT_EQ(lut.Table()[255], 255);
    lut.Build(kLutLocalBump, -16384, 128, 32);
    EXPECT_LT(lut.Table()[128], 96);
}

TEST(ColorLut, MidtoneMapsItsPointTo128)
{
    CColorLut lut;
    lut.Build(kLutMidtone, 0, 0, 0);
    EXPECT_EQ(TableOf(lut), IdentityTable());
    lut.Build(kLutMidtone, 16384, 0, 0); // m = 128 - 56 = 72
    EXPECT_EQ(lut.Table()[72], 128);
    EXPECT_EQ(lut.Table()[0], 0);
    EXPECT_EQ(lut.Table()[255], 255);
}

TEST(ColorLut, ColourTintBrightensOneChannelPerPrimaryHue)
{
    struct Case {
        int hue;
        int brightened; // 0 blue, 1 green, 2 red
    };
    // 21845 is a third of 65536, so the three hues are spaced evenly around a 16-bit circle: red
    // at 0, green a third below it, blue a third above.
    for (Case c : { Case { 0, 2 }, Case { -21845, 1 }, Case { 21845, 0 } }) {
        CColorLut lut;
        lut.Build(kLutColourTint, 20000, c.hue, 0);
        EXPECT_EQ(TableOf(lut), IdentityTable()) << "the main table stays";
        for (int ch = 0; ch < 3; ++ch) {
            // Exactly one channel table may differ from the identity. The tint therefore reaches
            // pixels through the channel tables, not through the main one.
            bool const identity = std::vector<int>(lut.ChannelTable(ch), lut.ChannelTable(ch) + 256) == IdentityTable();
            EXPECT_EQ(identity, ch != c.brightened) << "hue " << c.hue << " channel " << ch;
        }
        EXPECT_GT(lut.ChannelTable(c.brightened)[128], 128);
    }
}

TEST(ColorLut, AutoColorBalanceOnUniformGrey)
{
    // Packed rows of 27 bytes, without the padding that the Apply tests add.
    std::vector<uint8_t> grey(3 * 9 * 7, 100);
    CColorLut lut;
    int32_t r = 0, g = 0, b = 0;
    ASSERT_EQ(lut.AutoColorBalance(r, g, b, grey.data(), 9, 7, nullptr), 1);
    // Even a uniform grey gets a non-zero suggestion; the three shifts cancel out, 922 + 230 -
    // 1152 = 0.
    EXPECT_EQ(r, 922);
    EXPECT_EQ(g, 230);
    EXPECT_EQ(b, -1152);
    // Without pixels the call returns 0 and must also clear the outputs, which still hold the
    // values of the first call. The OR is 0 only if all three are.
    EXPECT_EQ(lut.AutoColorBalance(r, g, b, nullptr, 9, 7, nullptr), 0);
    EXPECT_EQ(r | g | b, 0);
}

TEST(ColorLut, AutomaticSuggestionsOnAPhoto)
{
    TempDir dir;
    ASSERT_TRUE(HaveTools({ "convert" }));
    std::string const raw = (dir / "rose.bgr").string();
    ASSERT_TRUE(RunTool({ "convert", "rose:", "-depth", "8", "bgr:" + raw }));
    std::vector<uint8_t> pixels = ReadAllBytes(raw);
    // Guards the calls below, which pass 70 x 46 as the size of this buffer.
    ASSERT_EQ(pixels.size(), 70u * 46 * 3);
    CColorLut lut;
    int32_t r, g, b;
    ASSERT_EQ(lut.AutoColorBalance(r, g, b, pixels.data(), 70, 46, nullptr), 1);
    // The shifts should balance each other; the slack of 2 allows for rounding each one to an
    // integer.
    EXPECT_LE(std::abs(r + g + b), 2);
    EXPECT_LT(r, 0) << "a red rose: red is taken back";
    int32_t brightness = 0, contrast = 0;
    ASSERT_EQ(lut.AutoBrightnessContrast(brightness, contrast, pixels.data(), 70, 46), 1);
    EXPECT_GE(brightness, -32768);
    EXPECT_LE(brightness, 32768);
    // The same photo at half its brightness asks for more brightness.
    std::vector<uint8_t> darker = pixels;
    for (uint8_t& v : darker)
        v = uint8_t(v / 2);
    int32_t darkerBrightness = 0, darkerContrast = 0;
    ASSERT_EQ(lut.AutoBrightnessContrast(darkerBrightness, darkerContrast, darker.data(), 70, 46), 1);
    EXPECT_GT(darkerBrightness, brightness);
    // A width of 0 is reported as failure by returning 0.
    EXPECT_EQ(lut.AutoBrightnessContrast(brightness, contrast, pixels.data(), 0, 46), 0);
}

/// The photo with padded rows, bottom row first, as the renderer holds it.
struct PaddedPhoto {
    int width = 0, height = 0;
    // Bytes from one stored row to the next, rounded up to a multiple of 4: 70 pixels take 210
    // bytes, so the stride is 212.
    int64_t stride = 0;
    std::vector<uint8_t> bits;
};

// Turns packed top-down pixels into the stored layout: row 0 of 46 lands at row 45. Padding is
// filled with 0xEE beforehand so that a write into it can be noticed.
PaddedPhoto Padded(const std::vector<uint8_t>& topDown, int width, int height)
{
    PaddedPhoto p { width, height, DIBRowStride(width, 24), {} };
    p.bits.assign(size_t(p.stride * height), 0xEE);
    for (int y = 0; y < height; ++y)
        std::copy_n(topDown.data() + size_t(3 * width) * y, 3 * width, p.bits.data() + (height - 1 - y) * p.stride);
    return p;
}

// Undoes Padded by reading the rows from last to first and dropping the padding, so results
// compare directly with packed top-down pixels.
std::vector<uint8_t> Unpadded(const PaddedPhoto& p)
{
    std::vector<uint8_t> out;
    for (int y = p.height - 1; y >= 0; --y)
        out.insert(out.end(), p.bits.data() + y * p.stride, p.bits.data() + y * p.stride + 3 * p.width);
    return out;
}

// Gives each test the same photo twice, as a PNG for ImageMagick and as packed BGR bytes for the
// tables, so both sides start from equal pixels. Tests work on padded copies and leave photo
// unchanged.
class ColorLutPhoto : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(HaveTools({ "convert" }));
        source = (dir / "rose.png").string();
        ASSERT_TRUE(RunTool({ "convert", "rose:", source }));
        photo = MagickBgr(source, dir / "rose.bgr");
        ASSERT_EQ(photo.size(), 70u * 46 * 3);
    }
    // Runs one operation on the source PNG and returns the result as BGR bytes. Each call
    // overwrites out.png. The check is an EXPECT because an ASSERT cannot be used in a function
    // that returns a value.
    std::vector<uint8_t> Magick(const std::vector<std::string>& operation)
    {
        std::vector<std::string> args { "convert", source };
        args.insert(args.end(), operation.begin(), operation.end());
        args.push_back("png:" + (dir / "out.png").string());
        EXPECT_TRUE(RunTool(args));
        return MagickBgr(dir / "out.png", dir / "out.bgr");
    }
    // Largest difference between bytes at the same position. Unequal sizes fail the test, but the
    // loop stops at the shorter buffer and so never reads past either.
    static int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        EXPECT_EQ(a.size(), b.size());
        int worst = 0;
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
        return worst;
    }
    TempDir dir;
    std::string source;
    std::vector<uint8_t> photo;
};

TEST_F(ColorLutPhoto, LevelsMatchImageMagickLevel)
{
    PaddedPhoto p = Padded(photo, 70, 46);
    CColorLut lut;
    // The same bounds are given to ImageMagick as percentages: 40 / 255 is 15.686% and 200 / 255
    // is 78.431%.
    lut.Build(kLutLevels, 40, 200, 0);
    lut.Apply(kLutApplyAll, p.bits.data(), 70, 46);
    // ImageMagick rounds where the table truncates: one level apart at most.
    EXPECT_LE(MaxDifference(Unpadded(p), Magick({ "-level", "15.686%,78.431%" })), 1);
    EXPECT_EQ(p.bits[size_t(p.stride) - 1], 0xEE) << "row padding is skipped";
}

TEST_F(ColorLutPhoto, DarkeningMatchesImageMagickMultiply)
{
    PaddedPhoto p = Padded(photo, 70, 46);
    CColorLut lut;
    lut.Build(kLutBrightness, -8192, 0, 0); // f = 0.75
    lut.Apply(kLutApplyAll, p.bits.data(), 70, 46);
    EXPECT_LE(MaxDifference(Unpadded(p), Magick({ "-evaluate", "multiply", "0.75" })), 1);
}

TEST_F(ColorLutPhoto, ChannelModesMatchOpenCvLut)
{
    CColorLut lut;
    lut.Build(kLutGamma, 12000, 0, 0);
    // The matrix borrows the table's memory without copying it, so lut must not be rebuilt while
    // table is in use. The const_cast only satisfies the constructor; cv::LUT just reads it.
    cv::Mat table(1, 256, CV_8U, const_cast<uint8_t*>(lut.Table()));
    cv::Mat const image(46, 70, CV_8UC3, photo.data());
    for (int mode : { kLutApplyAll, kLutApplyRed, kLutApplyGreen, kLutApplyBlue }) {
        std::vector<cv::Mat> planes;
        // The split copies the channels, so the lookups below leave photo intact for the next
        // mode. Planes come in BGR order, which is why red selects plane 2.
        cv::split(image, planes);
        for (int c = 0; c < 3; ++c)
            if (mode == kLutApplyAll || c == (mode == kLutApplyRed ? 2 : mode == kLutApplyGreen ? 1 : 0))
                cv::LUT(planes[c], table, planes[c]);
        cv::Mat expected;
        cv::merge(planes, expected);
        // A fresh copy for each mode keeps the effects from adding up.
        PaddedPhoto p = Padded(photo, 70, 46);
        lut.Apply(mode, p.bits.data(), 70, 46);
        std::vector<uint8_t> const got = Unpadded(p);
        EXPECT_EQ(got, std::vector<uint8_t>(expected.data, expected.data + got.size())) << "mode " << mode;
    }
    // With a tint each channel has its own table, so the reference looks up plane c in
    // ChannelTable(c), and ApplyChannels must match it byte for byte.
    lut.Build(kLutColourTint, 15000, 10000, 0);
    std::vector<cv::Mat> planes;
    cv::split(image, planes);
    for (int c = 0; c < 3; ++c)
        cv::LUT(planes[c], cv::Mat(1, 256, CV_8U, const_cast<uint8_t*>(lut.ChannelTable(c))), planes[c]);
    cv::Mat expected;
    cv::merge(planes, expected);
    PaddedPhoto p = Padded(photo, 70, 46);
    lut.ApplyChannels(p.bits.data(), 70, 46);
    std::vector<uint8_t> const got = Unpadded(p);
    EXPECT_EQ(got, std::vector<uint8_t>(expected.data, expected.data + got.size()));
}

} // namespace
} // namespace vistrel
