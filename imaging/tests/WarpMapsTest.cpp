// Warp maps: the grid and its interpolation, the rebuild rule, and the
// identities of fisheye, whirlpool, gradient warp and bulge.

#include "imaging/WarpMaps.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace vistrel {
namespace {

// A variant whose map is a smooth function, recording the grid it is asked for.
class RecordingMaps : public CIplEffectMaps {
public:
    // A set, so a point asked for twice counts once; the test fixes which points are used, not how
    // often.
    std::set<std::pair<int, int>> points;
    // Counts the calls of Prepare, which the rebuild test takes as the number of builds.
    int prepared = 0;

protected:
    void Prepare() override { ++prepared; }
    void MapPoint(int32_t x, int32_t y, float& fx, float& fy) override
    {
        points.insert({ x, y });
        // Grows past the picture on purpose: at (24, 16) it gives 27.84, which the finished map
        // must hold as 24, the last column.
        fx = float(x + 0.01 * x * y + m_value);
        fy = float(y + 0.02 * x * x);
    }
};

// Matrices are indexed row first, hence (y, x). A failing ASSERT leaves only this helper, and the
// calling test goes on.
void ExpectIdentity(const CIplEffectMaps& maps, int width, int height)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            ASSERT_NEAR(maps.MapX().at<float>(y, x), x, 1e-4) << x << "," << y;
            ASSERT_NEAR(maps.MapY().at<float>(y, x), y, 1e-4) << x << "," << y;
        }
}

TEST(WarpMaps, GridOfA25By17PictureAndItsInterpolation)
{
    RecordingMaps maps;
    maps.Build(25, 17, 0);
    std::set<std::pair<int, int>> expected;
    // Every tenth column and row plus the last one, which makes 4 * 3 = 12 points for 25 by 17.
    for (int x : { 0, 10, 20, 24 })
        for (int y : { 0, 10, 16 })
            expected.insert({ x, y });
    EXPECT_EQ(maps.points, expected);
    auto between = [](float v, float a, float b) { return v >= std::min(a, b) - 1e-3 && v <= std::max(a, b) + 1e-3; };
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 25; ++x) {
            // Finds the grid cell around the pixel. The last cell is narrower and includes its far
            // edge: x = 22 and x = 24 both lie between 20 and 24.
            int const x0 = x >= 20 ? 20 : x >= 10 ? 10 : 0, x1 = x0 == 20 ? 24 : x0 + 10;
            int const y0 = y >= 10 ? 10 : 0, y1 = y0 == 10 ? 16 : 10;
            const cv::Mat& m = maps.MapY();
            // Interpolated values cannot leave the range of the cell's four corners. This checks
            // that bound, not the exact weights.
            float const lo = std::min({ m.at<float>(y0, x0), m.at<float>(y0, x1), m.at<float>(y1, x0), m.at<float>(y1, x1) });
            float const hi = std::max({ m.at<float>(y0, x0), m.at<float>(y0, x1), m.at<float>(y1, x0), m.at<float>(y1, x1) });
            ASSERT_TRUE(between(m.at<float>(y, x), lo, hi)) << x << "," << y;
        }
    // The last column and row hold their own clamped points.
    EXPECT_NEAR(maps.MapX().at<float>(16, 24), std::min(24 + 0.01f * 24 * 16, 24.0f), 1e-4);
    EXPECT_NEAR(maps.MapY().at<float>(16, 24), 16, 1e-4);
    // 20 + 2 = 22 stays below 24, so this point shows a value that is not clamped.
    EXPECT_NEAR(maps.MapX().at<float>(10, 20), std::min(20 + 0.01f * 200, 24.0f), 1e-4);
}

TEST(WarpMaps, RebuildsOnlyWhenSizeOrValueChange)
{
    RecordingMaps maps;
    maps.BuildIfChanged(25, 17, 3);
    // Kept to recognise the buffer later: the same address after a rebuild means the matrix was
    // refilled in place.
    const float* data = maps.MapX().ptr<float>(0);
    maps.BuildIfChanged(25, 17, 3);
    EXPECT_EQ(maps.prepared, 1);
    maps.BuildIfChanged(25, 17, 4);
    EXPECT_EQ(maps.prepared, 2);
    EXPECT_EQ(maps.MapX().ptr<float>(0), data) << "a new value refills without reallocating";
}

TEST(WarpMaps, FisheyeValueZeroIsTheIdentityOtherValuesKeepTheCorner)
{
    CIplFisheyeMaps maps;
    maps.Build(41, 23, 0);
    ExpectIdentity(maps, 41, 23);
    maps.Build(41, 23, 7);
    EXPECT_NEAR(maps.MapX().at<float>(0, 0), 0, 1e-4);
    // A shift along either axis is enough; only a point that stays put in both fails.
    EXPECT_FALSE(std::fabs(maps.MapX().at<float>(5, 5) - 5) < 1e-4 && std::fabs(maps.MapY().at<float>(5, 5) - 5) < 1e-4);
}

TEST(WarpMaps, WhirlpoolLeavesPointsOutsideItsRadius)
{
    CIplWhirlpoolMaps maps;
    maps.Build(61, 41, 8192);
    // Radius 20 around (30, 20): the corner blocks lie wholly outside it.
    for (int y : { 0, 1, 2, 3, 37, 38, 39, 40 })
        for (int x : { 0, 1, 2, 3, 57, 58, 59, 60 }) {
            // These pixels are interpolated, so their cells' corners must be outside too. The
            // nearest, such as (10, 10), is sqrt(20² + 10²), about 22.4, from the centre.
            EXPECT_NEAR(maps.MapX().at<float>(y, x), x, 1e-3) << x << "," << y;
            EXPECT_NEAR(maps.MapY().at<float>(y, x), y, 1e-3) << x << "," << y;
        }
    // Near the centre the twist moves points.
    EXPECT_GT(std::fabs(maps.MapX().at<float>(20, 40) - 40) + std::fabs(maps.MapY().at<float>(20, 40) - 20), 0.5);
}

TEST(WarpMaps, GradientWarpOfAUniformPictureIsTheIdentity)
{
    int const width = 23, height = 11;
    // Rows are padded to a multiple of four bytes: 3 * 23 = 69 becomes 72. With every byte equal
    // there is no gradient to shift a point.
    std::vector<uint8_t> grey(size_t((3 * width + 3) & ~3) * height, 140);
    for (int value : { 0, 1 }) {
        CIplInvovMaps maps;
        // The source has to be set before Build, which works from its pixels.
        maps.SetSource(grey.data());
        maps.Build(width, height, value);
        ExpectIdentity(maps, width, height);
    }
}

TEST(WarpMaps, BulgeOfValueZeroIsTheIdentityNeverNaN)
{
    CIplBonusMaps maps;
    maps.Build(30, 9, 0);
    // ASSERT_NEAR fails on NaN, because the comparison with the tolerance is then false.
    ExpectIdentity(maps, 30, 9);
    maps.Build(30, 9, 40);
    // Column 15, row 4 is no grid point but the middle of the cell between columns 10 and 20 and
    // rows 0 and 8, so its value is the mean of four corners.
    EXPECT_NEAR(maps.MapX().at<float>(4, 15), 15, 1e-4) << "the centre stays";
    // Column 10 lies 5 from the centre, and the bound lets it move outward by at most half of
    // that, to 7.5.
    EXPECT_GT(maps.MapX().at<float>(4, 10), 10 - 5 * 0.5f - 1e-3);
}

TEST(WarpMaps, RemapThroughOpenCvMovesPixelsAsTheMapsSay)
{
    // A horizontal ramp through the whirlpool's maps: each pixel holds the
    // ramp value of its source column (nearest neighbour).
    cv::Mat ramp(41, 61, CV_8UC1);
    // Steps of 4 keep the columns distinct and end at 240, within eight bits. Each column is
    // uniform, so the check below depends on MapX alone.
    for (int x = 0; x < 61; ++x)
        ramp.col(x).setTo(x * 4);
    CIplWhirlpoolMaps maps;
    maps.Build(61, 41, 16000);
    cv::Mat out;
    cv::remap(ramp, out, maps.MapX(), maps.MapY(), cv::INTER_NEAREST);
    for (int y = 0; y < 41; y += 5)
        for (int x = 0; x < 61; x += 5)
            ASSERT_EQ(out.at<uint8_t>(y, x), int(std::lround(maps.MapX().at<float>(y, x))) * 4) << x << "," << y;
}

} // namespace
} // namespace vistrel
