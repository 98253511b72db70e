// The affine placement of a whole picture into a rectangle, against
// OpenCV's own affine warp of the same picture.

#include "imaging/PackedDIB.h"
#include "imaging/Warp.h"

#include "imaging/tests/PictureTestSupport.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <random>
#include <vector>

namespace vistrel {
namespace {

using testing::DibPtr;

DibPtr NewPicture(int32_t width, int32_t height, int32_t bitCount)
{
    PackedDIB* dib = nullptr;
    AllocFrameDIB(dib, width, height, bitCount);
    return DibPtr(dib);
}

cv::Mat Over(PackedDIB* dib)
{
    int32_t const bits = DIBBitCount(dib);
    return cv::Mat(DIBHeight(dib), DIBWidth(dib), CV_8UC(bits / 8), PackedDIBPixels(dib),
        size_t(DIBRowStride(DIBWidth(dib), bits)));
}

// A smooth photo-like picture, so that OpenCV's 1/32-pixel interpolation
// steps stay within a level of the exact value.
void FillSmooth(PackedDIB* dib)
{
    cv::Mat m = Over(dib);
    for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x)
            for (int c = 0; c < m.channels(); ++c)
                m.ptr<uint8_t>(y)[x * m.channels() + c]
                    = uint8_t(127 + 100 * std::sin(0.05 * x + 0.7 * c) * std::cos(0.04 * y - 0.3 * c));
}

void FillRandom(PackedDIB* dib, uint32_t seed)
{
    std::mt19937 random(seed);
    cv::Mat m = Over(dib);
    for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols * m.channels(); ++x)
            m.ptr<uint8_t>(y)[x] = uint8_t(random());
}

using testing::Placement;

const Placement kWarpPlacements[] = {
    { "ShrinkToSubPixelRect", 400, 300, 10.25, 5.5, 190.3, 107.2 },
    { "EnlargePastTheEdges", 60, 40, -20.7, -9.4, 250.0, 140.0 },
    { "SameSizeHalfPixelOff", 200, 120, 0.5, 0.25, 200, 120 },
};

class WarpTable : public ::testing::TestWithParam<Placement> {};

// Every pixel the rectangle covers whole is OpenCV's linear warp of the
// source (pixel centres mapped, edges replicated) within two levels; pixels
// outside keep their bytes; a pixel covered in part lies between what it
// held and the warped colour.
TEST_P(WarpTable, MatchesOpenCvAffineWarp)
{
    Placement const p = GetParam();
    int32_t const W = 200, H = 120;
    for (int32_t bits : { 24, 32, 8 }) {
        DibPtr source = NewPicture(p.sourceWidth, p.sourceHeight, bits), ours = NewPicture(W, H, bits);
        FillSmooth(source.get());
        FillRandom(ours.get(), 5);
        DibPtr const before = NewPicture(W, H, bits);
        Over(ours.get()).copyTo(Over(before.get()));
        ASSERT_EQ(WarpDIBToRect(source.get(), nullptr, ours.get(), nullptr, p.left, p.top, p.width, p.height), 1);

        // Memory rows are bottom-up: the rectangle's top-down top edge is row
        // H - top. Centre map: d + 0.5 = a (s + 0.5) + t.
        double const ax = p.width / p.sourceWidth, ay = p.height / p.sourceHeight;
        double const tx = p.left, ty = H - p.top - p.height;
        cv::Matx23d const map(ax, 0, tx + 0.5 * ax - 0.5, 0, ay, ty + 0.5 * ay - 0.5);
        cv::Mat reference;
        cv::warpAffine(Over(source.get()), reference, cv::Mat(map), cv::Size(W, H), cv::INTER_LINEAR,
            cv::BORDER_REPLICATE);
        cv::Mat const mine = Over(ours.get()), old = Over(before.get());
        int const n = mine.channels();
        int whole = 0;
        for (int row = 0; row < H; ++row) {
            double const y0 = row, y1 = row + 1.0;  // memory rows
            for (int x = 0; x < W; ++x) {
                bool const inside = x >= p.left && x + 1 <= p.left + p.width && y0 >= ty && y1 <= ty + p.height;
                bool const outside = x + 1 <= p.left || x >= p.left + p.width || y1 <= ty || y0 >= ty + p.height;
                for (int c = 0; c < n; ++c) {
                    int const got = mine.ptr<uint8_t>(row)[x * n + c];
                    int const was = old.ptr<uint8_t>(row)[x * n + c];
                    int const want = reference.ptr<uint8_t>(row)[x * n + c];
                    if (inside) {
                        ASSERT_NEAR(got, want, 2) << bits << " bits at " << x << "," << row << " channel " << c;
                        ++whole;
                    } else if (outside) {
                        ASSERT_EQ(got, was) << bits << " bits outside at " << x << "," << row;
                    } else {
                        ASSERT_GE(got, std::min(was, want) - 2) << bits << " bits edge at " << x << "," << row;
                        ASSERT_LE(got, std::max(was, want) + 2) << bits << " bits edge at " << x << "," << row;
                    }
                }
            }
        }
        EXPECT_GT(whole, 1000);
    }
}

// The plane is placed with the picture's geometry and weights: a plane that
// holds the picture's green channel comes out as the placed green channel.
TEST_P(WarpTable, PlaneFollowsThePicture)
{
    Placement const p = GetParam();
    DibPtr source = NewPicture(p.sourceWidth, p.sourceHeight, 24), plane = NewPicture(p.sourceWidth, p.sourceHeight, 8);
    FillRandom(source.get(), 9);
    cv::Mat channels[3];
    cv::split(Over(source.get()), channels);
    channels[1].copyTo(Over(plane.get()));
    DibPtr frame = NewPicture(200, 120, 24), framePlane = NewPicture(200, 120, 8);
    FillRandom(frame.get(), 3);
    cv::Mat frameChannels[3];
    cv::split(Over(frame.get()), frameChannels);
    frameChannels[1].copyTo(Over(framePlane.get()));
    ASSERT_EQ(WarpDIBToRect(source.get(), plane.get(), frame.get(), framePlane.get(), p.left, p.top, p.width,
                  p.height),
        1);
    cv::split(Over(frame.get()), frameChannels);
    EXPECT_EQ(cv::norm(frameChannels[1], Over(framePlane.get()), cv::NORM_INF), 0);
}

INSTANTIATE_TEST_SUITE_P(Placements, WarpTable, ::testing::ValuesIn(kWarpPlacements),
    [](const ::testing::TestParamInfo<Placement>& info) { return std::string(info.param.name); });

TEST(Warp, MismatchedPicturesWriteNothing)
{
    DibPtr source = NewPicture(40, 30, 24), frame = NewPicture(20, 10, 32), plane = NewPicture(40, 30, 8),
           framePlane = NewPicture(21, 10, 8), frame24 = NewPicture(20, 10, 24);
    FillRandom(source.get(), 1);
    FillRandom(frame.get(), 2);
    FillRandom(frame24.get(), 4);
    DibPtr const before = NewPicture(20, 10, 24);
    Over(frame24.get()).copyTo(Over(before.get()));
    EXPECT_EQ(WarpDIBToRect(source.get(), nullptr, frame.get(), nullptr, 0, 0, 10, 5), 0);
    EXPECT_EQ(WarpDIBToRect(source.get(), plane.get(), frame24.get(), framePlane.get(), 0, 0, 10, 5), 0);
    EXPECT_EQ(cv::norm(Over(frame24.get()), Over(before.get()), cv::NORM_INF), 0);
}

}  // namespace
}  // namespace vistrel
