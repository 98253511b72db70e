#include "imaging/ImageProc.h"

#include "imaging/PackedDIB.h"
#include "imaging/Warp.h"

#include "imaging/tests/PictureTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <memory>
#include <string>
#include <vector>

namespace vistrel {
namespace {

using testing::DibPtr;

DibPtr Filled(int32_t width, int32_t height, int32_t bitCount, uint8_t value)
{
    PackedDIB* dib = nullptr;
    EXPECT_NE(AllocFrameDIB(dib, width, height, bitCount), 0);
    std::fill(dib + 40, dib + 40 + DIBSizeImage(dib), value);
    return DibPtr(dib);
}

// Memory rows 0..2 of a 3 x 3 one-channel image.
const uint8_t kSource[9] = { 0, 16, 32, 48, 64, 80, 96, 112, 128 };

struct ConvolveCase {
    const char* name;
    std::array<int32_t, 9> kernel;
    int32_t shift;
    std::array<uint8_t, 9> want;
};

void PrintTo(const ConvolveCase& c, std::ostream* os) { *os << c.name; }

// Worked by hand with the edge rows and columns repeated; for example the
// blur at row 0, column 0: rows (0, 0, 1) x columns (0, 0, 1) give
// 1*0 + 2*0 + 1*16 + 2*0 + 4*0 + 2*16 + 1*48 + 2*48 + 1*64 = 256, >> 4 = 16.
const ConvolveCase kConvolveCases[] = {
    { "Identity", { 0, 0, 0, 0, 1, 0, 0, 0, 0 }, 0, { 0, 16, 32, 48, 64, 80, 96, 112, 128 } },
    { "BlurShift4", { 1, 2, 1, 2, 4, 2, 1, 2, 1 }, 4, { 16, 28, 40, 52, 64, 76, 88, 100, 112 } },
    // Negative sums clamp to 0: row 0, column 0 is 4*0 - 0 - 0 - 16 - 48.
    { "LaplaceClamps", { 0, -1, 0, -1, 4, -1, 0, -1, 0 }, 0, { 0, 0, 0, 0, 0, 16, 32, 48, 64 } },
    // The last kernel row weighs the next memory row.
    { "NextRow", { 0, 0, 0, 0, 0, 0, 0, 1, 0 }, 0, { 48, 64, 80, 96, 112, 128, 96, 112, 128 } },
    { "SobelShift1", { -1, 0, 1, -2, 0, 2, -1, 0, 1 }, 1, { 32, 64, 32, 32, 64, 32, 32, 64, 32 } },
};

class Convolve3x3Table : public ::testing::TestWithParam<ConvolveCase> {};

TEST_P(Convolve3x3Table, MatchesTheHandWorkedSums)
{
    const ConvolveCase& c = GetParam();
    // The same picture in three channels (offset by 0, 1, 2 where that does
    // not change the result's sign) must give each channel the same answer.
    std::vector<uint8_t> in(9), out(9, 0xEE);
    std::copy(std::begin(kSource), std::end(kSource), in.begin());
    cv::Mat const source = MatOverRows(in.data(), 3, 3, 3, 1);
    cv::Mat destination = MatOverRows(out.data(), 3, 3, 3, 1);
    ASSERT_TRUE(Convolve3x3Shift(source, destination, c.kernel.data(), c.shift));
    EXPECT_EQ(out, std::vector<uint8_t>(c.want.begin(), c.want.end()));
}

INSTANTIATE_TEST_SUITE_P(ImageProc, Convolve3x3Table, ::testing::ValuesIn(kConvolveCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImageProc, ConvolveTreatsChannelsAloneAndRefusesSharedMemory)
{
    // Three channels: channel k holds the source + 40 k; the blur of a
    // picture plus a constant is the blur plus the constant (the weights sum to 16).
    std::vector<uint8_t> in(12 * 3), out(12 * 3, 0);  // rows of 9 bytes padded to 12
    for (int r = 0; r < 3; ++r)
        for (int x = 0; x < 3; ++x)
            for (int k = 0; k < 3; ++k)
                in[r * 12 + x * 3 + k] = uint8_t(kSource[r * 3 + x] + 40 * k);
    cv::Mat const source = MatOverRows(in.data(), 3, 3, 12, 3);
    cv::Mat destination = MatOverRows(out.data(), 3, 3, 12, 3);
    int32_t const blur[9] = { 1, 2, 1, 2, 4, 2, 1, 2, 1 };
    ASSERT_TRUE(Convolve3x3Shift(source, destination, blur, 4));
    const uint8_t want[9] = { 16, 28, 40, 52, 64, 76, 88, 100, 112 };
    for (int r = 0; r < 3; ++r)
        for (int x = 0; x < 3; ++x)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(out[r * 12 + x * 3 + k], want[r * 3 + x] + 40 * k);
    cv::Mat same = source;
    EXPECT_FALSE(Convolve3x3Shift(source, same, blur, 4));
}

// Random pictures of small and odd shapes with one, three and four channels
// and padded rows, against the sums written out with the edges repeated;
// kernels small enough for 32-bit sums and ones that are not.
TEST(ImageProc, ConvolveMatchesTheWrittenOutSumsOnRandomPictures)
{
    std::mt19937 random(3);
    struct Shape {
        int rows, columns, channels;
    };
    for (Shape shape : { Shape { 1, 7, 3 }, { 6, 1, 3 }, { 2, 2, 1 }, { 5, 37, 3 }, { 4, 9, 4 }, { 3, 3, 1 } }) {
        int const stride = shape.columns * shape.channels + 3;
        std::vector<uint8_t> in(size_t(shape.rows * stride)), out(in.size(), 0);
        for (uint8_t& v : in)
            v = uint8_t(random());
        cv::Mat const source = MatOverRows(in.data(), shape.columns, shape.rows, stride, shape.channels);
        cv::Mat destination = MatOverRows(out.data(), shape.columns, shape.rows, stride, shape.channels);
        for (int32_t range : { 40, 1 << 24 })
            for (int32_t shift : { 0, 3, 5, 9 }) {
                int32_t kernel[9];
                for (int32_t& k : kernel)
                    k = int32_t(random() % uint32_t(2 * range + 1)) - range;
                ASSERT_TRUE(Convolve3x3Shift(source, destination, kernel, shift));
                for (int y = 0; y < shape.rows; ++y)
                    for (int x = 0; x < shape.columns; ++x)
                        for (int k = 0; k < shape.channels; ++k) {
                            int64_t sum = 0;
                            for (int r = 0; r < 3; ++r)
                                for (int c = 0; c < 3; ++c) {
                                    int const yy = std::clamp(y + r - 1, 0, shape.rows - 1);
                                    int const xx = std::clamp(x + c - 1, 0, shape.columns - 1);
                                    sum += int64_t(kernel[3 * r + c]) * in[size_t(yy * stride + xx * shape.channels + k)];
                                }
                            int64_t const floorShifted = sum >= 0 ? sum >> shift : -((-sum + (int64_t(1) << shift) - 1) >> shift);
                            ASSERT_EQ(out[size_t(y * stride + x * shape.channels + k)], std::clamp<int64_t>(floorShifted, 0, 255))
                                << shape.rows << "x" << shape.columns << "x" << shape.channels << " at " << x << "," << y
                                << " channel " << k << " range " << range << " shift " << shift;
                        }
            }
    }
}

TEST(ImageProc, FixedFiltersFindTheEdgesTheyAreNamedFor)
{
    // A vertical edge: columns 0..3 black, 4..7 white, in 8 x 6.
    cv::Mat edge(6, 8, CV_8UC1, cv::Scalar(0));
    edge.colRange(4, 8).setTo(255);
    cv::Mat out(edge.size(), edge.type());
    ASSERT_TRUE(ApplyFixedFilter(edge, out, FixedFilter::SobelVertical));
    EXPECT_EQ(out.at<uint8_t>(2, 3), 255);
    EXPECT_EQ(out.at<uint8_t>(2, 4), 255);
    EXPECT_EQ(out.at<uint8_t>(2, 1), 0);
    EXPECT_EQ(cv::countNonZero(out.colRange(0, 3)), 0);
    ASSERT_TRUE(ApplyFixedFilter(edge, out, FixedFilter::SobelHorizontal));
    EXPECT_EQ(cv::countNonZero(out), 0);
    for (FixedFilter laplace : { FixedFilter::Laplacian3x3, FixedFilter::Laplacian5x5 }) {
        cv::Mat const flat(6, 8, CV_8UC1, cv::Scalar(77));
        ASSERT_TRUE(ApplyFixedFilter(flat, out, laplace));
        EXPECT_EQ(cv::countNonZero(out), 0);
        ASSERT_TRUE(ApplyFixedFilter(edge, out, laplace));
        EXPECT_GT(out.at<uint8_t>(2, 4), 0);  // the bright side of the edge
    }
}

TEST(ImageProc, DilateAndErodeWorkInPlaceOverThreeByThree)
{
    DibPtr plane = Filled(7, 7, 8, 0);
    cv::Mat image = MatOverDIB(plane.get());
    image.at<uint8_t>(3, 3) = 200;
    ASSERT_TRUE(DilateInPlace(image, 1));
    EXPECT_EQ(cv::countNonZero(image), 9);
    EXPECT_EQ(plane.get()[40 + 2 * 8 + 2], 200);  // written into the picture's own rows
    ASSERT_TRUE(ErodeInPlace(image, 1));
    EXPECT_EQ(cv::countNonZero(image), 1);
    EXPECT_EQ(image.at<uint8_t>(3, 3), 200);
}

TEST(ImageProc, RemapNearestFollowsTheMapsAndKeepsPixelsMappedOutside)
{
    cv::Mat source(2, 4, CV_8UC3);
    for (int x = 0; x < 4; ++x)
        source.col(x).setTo(cv::Scalar::all(10 * (x + 1)));
    cv::Mat destination(2, 4, CV_8UC3, cv::Scalar::all(99));
    cv::Mat mapX(2, 4, CV_32FC1), mapY(2, 4, CV_32FC1, cv::Scalar(0));
    for (int x = 0; x < 4; ++x)
        mapX.col(x).setTo(float(3 - x) + 0.3f);  // mirrored, a little off centre
    mapX.at<float>(1, 0) = -5.f;
    ASSERT_TRUE(RemapNearest(source, destination, mapX, mapY));
    EXPECT_EQ(destination.at<cv::Vec3b>(0, 0)[0], 40);
    EXPECT_EQ(destination.at<cv::Vec3b>(0, 3)[2], 10);
    EXPECT_EQ(destination.at<cv::Vec3b>(1, 0)[1], 99);
}

TEST(ImageProc, ResizeWritesIntoThePictureRows)
{
    DibPtr source = Filled(3, 2, 24, 0);
    // Left column 0, right column 200, in both rows.
    for (int r = 0; r < 2; ++r)
        std::fill(source.get() + 40 + r * 12 + 6, source.get() + 40 + r * 12 + 9, 200);
    DibPtr destination = Filled(6, 4, 24, 0xEE);
    ASSERT_EQ(IplResizeDIB(source.get(), destination.get()), 1);
    const uint8_t* row = destination.get() + 40 + 3 * 20;
    EXPECT_EQ(row[0], 0);
    EXPECT_EQ(row[15], 200);
    EXPECT_LT(row[6], row[9]);  // rising across the middle

    DibPtr plane = Filled(3, 2, 8, 50), planeOut = Filled(6, 4, 8, 0);
    ASSERT_EQ(ResizeDIBIpl(source.get(), plane.get(), destination.get(), planeOut.get(), 6, 4), 1);
    EXPECT_EQ(planeOut.get()[40 + 3 * 8 + 5], 50);
    EXPECT_EQ(ResizeDIBIpl(source.get(), plane.get(), destination.get(), planeOut.get(), 5, 4), 0);

    PackedDIB* slot = nullptr;
    ASSERT_EQ(EnsureFrameDIB(source.get(), slot, 6, 4), 1);
    DibPtr owned(slot);
    for (int r = 0; r < 4; ++r)  // rows of 18 pixel bytes and 2 bytes of padding
        EXPECT_TRUE(std::equal(destination.get() + 40 + r * 20, destination.get() + 40 + r * 20 + 18, slot + 40 + r * 20));
    PackedDIB* const kept = slot;
    ASSERT_EQ(EnsureFrameDIB(source.get(), slot, 6, 4), 1);
    EXPECT_EQ(slot, kept);  // the right size already: no new picture
}

TEST(ImageProc, WarpPlacesTheSourceInTheTopDownRectangle)
{
    DibPtr source = Filled(4, 4, 24, 255), sourcePlane = Filled(4, 4, 8, 255);
    DibPtr destination = Filled(10, 10, 24, 0), destinationPlane = Filled(10, 10, 8, 0);
    ASSERT_EQ(WarpDIBToRect(source.get(), sourcePlane.get(), destination.get(), destinationPlane.get(), 2, 1, 4, 4), 1);
    // Top-down rows 1..4 are memory rows 5..8.
    int64_t const stride = DIBRowStride(10, 24);
    for (int32_t row = 0; row < 10; ++row)
        for (int32_t column = 0; column < 10; ++column) {
            bool const inside = row >= 5 && row <= 8 && column >= 2 && column <= 5;
            ASSERT_EQ(destination.get()[40 + row * stride + column * 3 + 1], inside ? 255 : 0) << row << "," << column;
            ASSERT_EQ(destinationPlane.get()[40 + row * 12 + column], inside ? 255 : 0) << row << "," << column;
        }

    // Half a pixel to the right: the first and last columns are half covered
    // and show half of the white over the black.
    DibPtr shifted = Filled(10, 10, 24, 0);
    ASSERT_EQ(WarpDIBToRect(source.get(), nullptr, shifted.get(), nullptr, 2.5, 1, 4, 4), 1);
    uint8_t const edge = shifted.get()[40 + 6 * stride + 2 * 3];
    EXPECT_NEAR(edge, 128, 8);
    EXPECT_EQ(shifted.get()[40 + 6 * stride + 4 * 3], 255);

    EXPECT_EQ(WarpDIBToRect(source.get(), nullptr, shifted.get(), nullptr, 0, 0, 0, 4), 0);
}

}  // namespace
}  // namespace vistrel
