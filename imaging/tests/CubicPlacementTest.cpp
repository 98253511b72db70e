/*
 * Checks PlaceCubic, which draws a picture into a rectangle of fractional position and size inside
 * a 24-bit frame. The table tests run each geometry through both kernels and compare bytes: with
 * the plain kernel's result, and, for evenly coloured pictures, with PlaceSubPixel. A further test
 * measures shrunken pictures against OpenCV's Lanczos resize, and the last one passes arguments
 * that must be refused. Frames to be compared byte for byte are first filled from the same seed,
 * so bytes outside the rectangle have to match as well.
 */
#include "imaging/CubicPlacement.h"

#include "imaging/tests/PictureTestSupport.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <tuple>
#include <vector>

namespace vistrel {
namespace {

    // Owns one 24-bit packed DIB for its scope. Copying is deleted because the destructor frees
    // the block, and two copies would free it twice. The accessors are const yet hand out writable
    // bytes, since only the pointer is const.
    struct CubicFrame {
        CubicFrame(int32_t width, int32_t height) { AllocFrameDIB(dib, width, height, 24); }
        ~CubicFrame() { FreeFrameDIB(dib); }
        CubicFrame(const CubicFrame&) = delete;
        CubicFrame& operator=(const CubicFrame&) = delete;

        int32_t Width() const { return DIBWidth(dib); }
        int32_t Height() const { return DIBHeight(dib); }
        // Rows are padded to a multiple of four bytes: 61 pixels take 183 bytes and a stride of
        // 184.
        int64_t Stride() const { return DIBRowStride(Width(), 24); }
        // Counts the row padding too, so Copy() and the seeded Fill() cover it.
        size_t Bytes() const { return size_t(Stride() * Height()); }
        uint8_t* Bits() const { return PackedDIBPixels(dib); }
        std::vector<uint8_t> Copy() const { return { Bits(), Bits() + Bytes() }; }
        // Channel c of top-down pixel (x, y).
        uint8_t& At(int32_t x, int32_t y, int c) const
        {
            // Rows lie bottom-up in memory. In a 61 x 43 frame, At(2, 0, 1) is byte 42 * 184 + 2 *
            // 3 + 1 = 7735. The row product is widened to 64 bits before multiplying.
            return Bits()[int64_t(Height() - 1 - y) * Stride() + x * 3 + c];
        }
        void Fill(uint32_t seed) const
        {
            // The standard fixes the output of mt19937, so two frames of one size and seed start
            // out identical, padding included.
            std::mt19937 random(seed);
            std::generate(Bits(), Bits() + Bytes(), [&] { return uint8_t(random()); });
        }
        void Fill(uint8_t b, uint8_t g, uint8_t r) const
        {
            for (int32_t y = 0; y < Height(); ++y)
                for (int32_t x = 0; x < Width(); ++x)
                    At(x, y, 0) = b, At(x, y, 1) = g, At(x, y, 2) = r;
        }
        // Top-down rows as OpenCV holds them.
        cv::Mat TopDown() const
        {
            cv::Mat m(Height(), Width(), CV_8UC3);
            for (int32_t y = 0; y < Height(); ++y)
                std::copy_n(&At(0, y, 0), Width() * 3, m.ptr<uint8_t>(y));
            return m;
        }

        PackedDIB* dib = nullptr;
    };

    // A photo-like picture: random bytes softened to detail of about a pixel
    // and a half, as a photo's copy a little larger than its placed size has.
    void FillPhotoLike(const CubicFrame& picture, uint32_t seed)
    {
        // cv::randu draws from OpenCV's default generator, so seeding it here makes the picture
        // the same on each run.
        cv::setRNGSeed(int(seed));
        cv::Mat noise(picture.Height(), picture.Width(), CV_8UC3);
        // The upper bound is exclusive: bytes run from 0 to 255.
        cv::randu(noise, 0, 256);
        cv::Mat soft;
        cv::GaussianBlur(noise, soft, cv::Size(0, 0), 0.8);
        // Blurring pulls the noise towards middle grey; stretching it back to the full range
        // restores the contrast that the PSNR limits depend on.
        cv::normalize(soft, soft, 0, 255, cv::NORM_MINMAX);
        for (int32_t y = 0; y < picture.Height(); ++y)
            std::copy_n(soft.ptr<uint8_t>(y), picture.Width() * 3, &picture.At(0, y, 0));
    }

    double Psnr(const cv::Mat& a, const cv::Mat& b)
    {
        cv::Mat diff;
        cv::absdiff(a, b, diff);
        // absdiff leaves 8-bit values, whose squares would saturate at 255, so they become doubles
        // before the multiplication.
        diff.convertTo(diff, CV_64F);
        double const mse = cv::mean(diff.mul(diff))[0];
        // The floor avoids a division by zero for equal pictures, which come out at about 168 dB.
        // A mean squared error of 10.3 gives 38 dB.
        return 10.0 * std::log10(255.0 * 255.0 / std::max(mse, 1e-12));
    }

    using testing::Placement;

    // A 61 x 43 destination.
    const Placement kCubicPlacements[] = {
        { "SameSizeHalfPixelOff", 61, 43, 0.5, 0.25, 61, 43 },
        { "ZoomInPastEveryEdge", 40, 30, -7.3, -5.6, 75.9, 55.2 },
        { "ShrinkSlightly", 75, 52, 0.3, 0.6, 60.2, 41.7 },
        { "ShrinkByAThird", 80, 57, 0.8, 0.4, 59.6, 42.3 },
        { "ShrinkTwice", 120, 86, 1.4, 1.9, 55.3, 40.2 },
        { "WideSourceNarrowRect", 400, 20, 10.1, 4.5, 9.8, 30.3 },
        { "PastRightAndBottom", 50, 40, 30.25, 20.75, 50.0, 40.0 },
        { "TwoPartlyCoveredColumns", 9, 9, 20.5, 5.5, 1.0, 20.0 },
        { "SourceOnePixel", 1, 1, 4.5, 4.5, 30.0, 20.0 },
        { "SourceThreePixelsWide", 3, 25, 2.2, 0.0, 50.0, 43.0 },
    };

    class CubicPlacementTable : public ::testing::TestWithParam<Placement> { };

    // The AVX2 form writes the bytes of the plain form, and both hand every row
    // over once, top-down, after its last byte is written: a row turned over
    // (255 - b) as it comes gives the placement with every row turned over
    // afterwards.
    TEST_P(CubicPlacementTable, VectorFormEqualsPlainFormRowByRow)
    {
        Placement const p = GetParam();
        CubicFrame source(p.sourceWidth, p.sourceHeight);
        source.Fill(7);
        CubicFrame plain(61, 43);
        plain.Fill(11);
        ASSERT_EQ(
            PlaceCubic(source.dib, plain.dib, p.left, p.top, p.width, p.height, PlacementKernel::Plain), 1);
        // The expected frame is the whole plain result turned over, including pixels the placement
        // left alone.
        std::vector<uint8_t> turned = plain.Copy();
        for (uint8_t& b : turned)
            b = uint8_t(255 - b);
        struct Handed {
            std::vector<int32_t> rows;
        } handed;
        // Captures nothing; the list of rows arrives through the context pointer.
        auto const turnOver = [](void* context, uint8_t* row, int32_t memoryRow) {
            static_cast<Handed*>(context)->rows.push_back(memoryRow);
            // Turns over the 183 pixel bytes and not the padding byte, which is why the comparison
            // below also stops at 61 * 3.
            for (int32_t i = 0; i < 3 * 61; ++i)
                row[i] = uint8_t(255 - row[i]);
        };
        for (PlacementKernel kernel : { PlacementKernel::Plain, PlacementKernel::Avx2 }) {
            if (!PlacementKernelRunnable(kernel))
                continue;
            CubicFrame vector(61, 43), handedOver(61, 43);
            vector.Fill(11);
            handedOver.Fill(11);
            ASSERT_EQ(PlaceCubic(source.dib, vector.dib, p.left, p.top, p.width, p.height, kernel), 1);
            ASSERT_EQ(vector.Copy(), plain.Copy()) << "kernel " << int(kernel);
            // The list is shared by both kernels; without clearing it the second would count 86
            // rows.
            handed.rows.clear();
            PlacedRows const placed { turnOver, &handed };
            ASSERT_EQ(
                PlaceCubic(source.dib, handedOver.dib, p.left, p.top, p.width, p.height, kernel, &placed), 1);
            ASSERT_EQ(handed.rows.size(), 43u);
            // Top-down order means memory row 42 comes first and row 0 last. Rows outside the
            // rectangle are handed over too: PastRightAndBottom starts at 20.75, yet all 43 rows
            // are expected.
            for (int32_t i = 0; i < 43; ++i)
                ASSERT_EQ(handed.rows[size_t(i)], 42 - i) << "the " << i << "th row handed over";
            for (int32_t y = 0; y < 43; ++y)
                for (int32_t i = 0; i < 61 * 3; ++i)
                    ASSERT_EQ(handedOver.Bits()[int64_t(y) * handedOver.Stride() + i],
                        turned[size_t(int64_t(y) * handedOver.Stride() + i)])
                        << "memory row " << y << ", byte " << i << ", kernel " << int(kernel);
        }
    }

    // An even picture gives the bytes of the two-tap placement everywhere: its
    // level inside, the covered share at the edges, the old bytes outside.
    TEST_P(CubicPlacementTable, EvenPictureKeepsItsLevelAndTheTwoTapEdges)
    {
        Placement const p = GetParam();
        CubicFrame source(p.sourceWidth, p.sourceHeight);
        // White would show a sum drifting below full level, and three different levels would show
        // channels mixed up.
        for (auto [b, g, r] : { std::tuple<uint8_t, uint8_t, uint8_t> { 255, 255, 255 }, { 200, 101, 3 } }) {
            source.Fill(b, g, r);
            CubicFrame twoTap(61, 43);
            twoTap.Fill(5);
            ASSERT_EQ(PlaceSubPixel(
                          source.dib, twoTap.dib, p.left, p.top, p.width, p.height, PlacementKernel::Plain),
                1);
            for (PlacementKernel kernel : { PlacementKernel::Plain, PlacementKernel::Avx2 }) {
                CubicFrame cubic(61, 43);
                cubic.Fill(5);
                ASSERT_EQ(PlaceCubic(source.dib, cubic.dib, p.left, p.top, p.width, p.height, kernel), 1);
                // For SameSizeHalfPixelOff, column 0 is half covered and row 0 three quarters, so
                // their corner pixel takes 0.375 of the picture and the rest from the old bytes.
                for (int32_t y = 0; y < 43; ++y)
                    for (int32_t x = 0; x < 61; ++x)
                        for (int c = 0; c < 3; ++c)
                            ASSERT_EQ(cubic.At(x, y, c), twoTap.At(x, y, c))
                                << "at " << x << "," << y << " channel " << c << ", level " << int(b)
                                << ", kernel " << int(kernel);
            }
        }
    }

    // The placement's name becomes part of the test name, so it must be unique and hold only
    // letters, digits and underscores.
    INSTANTIATE_TEST_SUITE_P(Placements, CubicPlacementTable, ::testing::ValuesIn(kCubicPlacements),
        [](const ::testing::TestParamInfo<Placement>& info) { return std::string(info.param.name); });

    // A photo-like picture shrunk a little comes close to OpenCV's Lanczos
    // resize of the same geometry, where the two-tap placement blurs its fine
    // detail away.
    TEST(CubicPlacement, ShrinkComesCloseToLanczos)
    {
        struct Case {
            int32_t sourceWidth, sourceHeight, width, height;
        };
        // Shrinks by 1.2, by 1.5 across and 1.33 down, and by 1.1.
        for (Case const c :
            { Case { 240, 180, 200, 150 }, Case { 300, 200, 200, 150 }, Case { 220, 165, 200, 150 } }) {
            CubicFrame source(c.sourceWidth, c.sourceHeight);
            FillPhotoLike(source, 3);
            cv::Mat lanczos;
            cv::resize(source.TopDown(), lanczos, cv::Size(c.width, c.height), 0, 0, cv::INTER_LANCZOS4);
            // Neither frame needs a fill, as the rectangle covers it entirely.
            CubicFrame cubic(c.width, c.height), twoTap(c.width, c.height);
            ASSERT_EQ(PlaceCubic(source.dib, cubic.dib, 0, 0, c.width, c.height), 1);
            ASSERT_EQ(PlaceSubPixel(source.dib, twoTap.dib, 0, 0, c.width, c.height), 1);
            // The borders aside, where the two resizes continue the picture
            // differently.
            cv::Rect const inner(4, 4, c.width - 8, c.height - 8);
            double const cubicPsnr = Psnr(cubic.TopDown()(inner), lanczos(inner));
            double const twoTapPsnr = Psnr(twoTap.TopDown()(inner), lanczos(inner));
            EXPECT_GT(cubicPsnr, 38.0) << c.sourceWidth << " to " << c.width;
            // The limit in the other direction proves that the picture has enough fine detail to
            // tell the two placements apart; a smooth one would pass the check above with either.
            EXPECT_LT(twoTapPsnr, 38.0) << c.sourceWidth << " to " << c.width;
        }
    }

    TEST(CubicPlacement, BadArgumentsWriteNothing)
    {
        CubicFrame source(8, 8), frame(8, 8);
        // Random bytes make a stray write show up in the comparison at the end.
        frame.Fill(1);
        std::vector<uint8_t> const before = frame.Copy();
        EXPECT_EQ(PlaceCubic(nullptr, frame.dib, 0, 0, 8, 8), 0);
        EXPECT_EQ(PlaceCubic(source.dib, frame.dib, 0, 0, 0, 8), 0);
        // NaN fails every ordered comparison and infinity passes a test for a positive size, so
        // both need a refusal of their own.
        EXPECT_EQ(PlaceCubic(source.dib, frame.dib, NAN, 0, 8, 8), 0);
        EXPECT_EQ(PlaceCubic(source.dib, frame.dib, 0, 0, INFINITY, 8), 0);
        EXPECT_EQ(frame.Copy(), before);
    }

} // namespace
} // namespace vistrel
