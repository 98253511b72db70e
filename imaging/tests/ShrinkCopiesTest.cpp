// The smoothed copies of shrunk pictures: the smoothing keeps even areas
// and the mean level, takes out detail finer than the shrink leaves, and a
// copy lifted for the placement places nearer a lanczos interpolation; a copy
// is made once for many threads, and goes with its picture's memory and
// under the budget.

#include "imaging/ProcessorFeatures.h"
#include "imaging/ShrinkCopies.h"
#include "imaging/SubPixelPlacement.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace vistrel {
namespace {

    PackedDIB* Drawn(int32_t width, int32_t height, uint8_t (*level)(int32_t x, int32_t y))
    {
        PackedDIB* dib = nullptr;
        AllocFrameDIB(dib, width, height, 24);
        int64_t const stride = DIBRowStride(width, 24);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    PackedDIBPixels(dib)[y * stride + x * 3 + c] = level(x, y);
        return dib;
    }

    double Mean(const PackedDIB* dib)
    {
        int32_t const w = DIBWidth(dib), h = DIBHeight(dib);
        double sum = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t i = 0; i < 3 * w; ++i)
                sum += PackedDIBPixels(dib)[y * DIBRowStride(w, 24) + i];
        return sum / (3.0 * w * h);
    }

    TEST(ShrinkFilter, OnlyAShrinkOfMoreThanFivePercentIsSmoothed)
    {
        EXPECT_FALSE(ShrinkFilterFor(1.05, 0.5).Needed());
        ShrinkFilter const f = ShrinkFilterFor(1.55, 1.0);
        EXPECT_EQ(f.stepsY, 0);
        EXPECT_NEAR(ShrinkOfSteps(f.stepsX), 1.55, 0.03);
        EXPECT_EQ(ShrinkFilterFor(1.56, 1.0), f) << "a zoom's small changes share a copy";
        EXPECT_EQ(ShrinkFilterFor(1000, 1), ShrinkFilterFor(16, 1));
    }

    // A zoom over a picture whose two axes shrink by different amounts in a
    // fixed ratio (given in shrink steps): the filter of both axes together
    // changes as often as the width's alone, and neither axis strays more
    // than a step from its own.
    TEST(ShrinkFilter, AZoomStepsBothAxesTogether)
    {
        for (double const apartSteps : { 0.0, -6.3, 7.4, -15.2, 3.7 }) {
            SCOPED_TRACE(apartSteps);
            double const ratio = std::pow(1.04, apartSteps);
            double const first = 1.1 / std::min(1.0, ratio);
            int changes = 0, widthChanges = 0, apartChanges = 0;
            ShrinkFilter last = ShrinkFilterAlike(first, first * ratio);
            ShrinkFilter apartLast = ShrinkFilterFor(first, first * ratio);
            for (double scaleX = first; scaleX < 5 * first; scaleX *= 1.001) {
                double const scaleY = scaleX * ratio;
                ShrinkFilter const f = ShrinkFilterAlike(scaleX, scaleY);
                ShrinkFilter const apart = ShrinkFilterFor(scaleX, scaleY);
                ASSERT_EQ(f.stepsX, apart.stepsX);
                ASSERT_LE(std::abs(f.stepsY - apart.stepsY), 1) << "at " << scaleX;
                changes += !(f == last);
                widthChanges += f.stepsX != last.stepsX;
                apartChanges += !(apart == apartLast);
                last = f;
                apartLast = apart;
            }
            EXPECT_EQ(changes, widthChanges);
            EXPECT_GT(widthChanges, 30);
            if (apartSteps != std::round(apartSteps)) {
                EXPECT_GT(apartChanges, changes * 3 / 2) << "each axis on its own changes at other frames";
            }
        }
        EXPECT_EQ(ShrinkFilterAlike(3.0, 1.02), ShrinkFilterFor(3.0, 1.02))
            << "an axis left as it is stays so";
        EXPECT_EQ(ShrinkFilterAlike(1000, 2.0), ShrinkFilterFor(1000, 2.0));
    }

    struct Level {
        const char* name;
        uint8_t (*level)(int32_t x, int32_t y);
        double spread; ///< the largest distance from the mean level allowed after smoothing
    };

    TEST(ShrinkFilter, KeepsEvenAreasAndTheMeanAndTakesOutFineDetail)
    {
        for (Level const l : {
                 Level { "white", [](int32_t, int32_t) { return uint8_t(255); }, 0 },
                 Level { "black", [](int32_t, int32_t) { return uint8_t(0); }, 0 },
                 Level { "grey 77", [](int32_t, int32_t) { return uint8_t(77); }, 0 },
                 Level { "checkers", [](int32_t x, int32_t y) { return uint8_t((x + y) % 2 ? 255 : 0); }, 4 },
                 Level { "columns", [](int32_t x, int32_t) { return uint8_t(x % 2 ? 200 : 10); }, 4 },
             }) {
            SCOPED_TRACE(l.name);
            PackedDIB* picture = Drawn(101, 67, l.level);
            PackedDIB* smoothed = ShrinkSmoothed(picture, ShrinkFilterFor(2.0, 2.0));
            ASSERT_NE(smoothed, nullptr);
            double const mean = Mean(picture);
            EXPECT_NEAR(Mean(smoothed), mean, 0.5);
            int64_t const stride = DIBRowStride(101, 24);
            // Clear of the edges, where the last pixel is repeated.
            for (int32_t y = 8; y < 67 - 8; ++y)
                for (int32_t i = 3 * 8; i < 3 * (101 - 8); ++i)
                    ASSERT_LE(std::abs(PackedDIBPixels(smoothed)[y * stride + i] - mean), l.spread + 0.5)
                        << "at byte " << i << " of row " << y;
            FreeFrameDIB(smoothed);
            FreeFrameDIB(picture);
        }
    }

    PackedDIB* Noise(int32_t width, int32_t height, unsigned seed)
    {
        PackedDIB* dib = nullptr;
        AllocFrameDIB(dib, width, height, 24);
        std::mt19937 random(seed);
        int64_t const stride = DIBRowStride(width, 24);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t i = 0; i < 3 * width; ++i)
                PackedDIBPixels(dib)[y * stride + i] = uint8_t(random() % 256);
        return dib;
    }

    // The Lanczos kernel of four lobes stretched by `shrink`, in floating point.
    cv::Mat LanczosKernel(double shrink)
    {
        if (shrink <= 1)
            return cv::Mat::ones(1, 1, CV_64F);
        int const radius = int(std::ceil(4 * shrink)) - 1;
        cv::Mat kernel(2 * radius + 1, 1, CV_64F);
        for (int i = -radius; i <= radius; ++i) {
            double const x = M_PI * i / shrink;
            kernel.at<double>(i + radius) = i == 0 ? 1.0 : 4 * std::sin(x) * std::sin(x / 4) / (x * x);
        }
        return kernel / cv::sum(kernel)[0];
    }

    // `kernel` lifted for the placement: plus 0.1 x the second difference of
    // the kernel applied twice, cut to the kernel's reach and a tap either
    // side, and scaled back to a sum of one.
    cv::Mat LiftedKernel(const cv::Mat& kernel)
    {
        int const n = kernel.rows, radius = n / 2;
        std::vector<double> twice(size_t(2 * n - 1), 0.0);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                twice[size_t(i + j)] += kernel.at<double>(i) * kernel.at<double>(j);
        auto at = [&](int k) { return std::abs(k) <= 2 * radius ? twice[size_t(k + 2 * radius)] : 0.0; };
        cv::Mat lifted(n + 2, 1, CV_64F);
        for (int k = -radius - 1; k <= radius + 1; ++k)
            lifted.at<double>(k + radius + 1) = (std::abs(k) <= radius ? kernel.at<double>(k + radius) : 0.0)
                + 0.1 * (2 * at(k) - at(k - 1) - at(k + 1));
        return lifted / cv::sum(lifted)[0];
    }

    struct Smoothing {
        int32_t width, height;
        double scaleX, scaleY;
        bool lifted = false;
    };

    // Against OpenCV's separable filter in floating point with the edges
    // continued: the fixed-point weights and the 16-bit rows in between may
    // turn a level, never more; and the vector path gives the plain path's
    // pixels exactly, whatever the width's remainder.
    TEST(ShrinkFilter, FollowsTheLanczosKernelAndTheVectorPathMatchesThePlainOne)
    {
        for (Smoothing const c : {
                 Smoothing { 101, 67, 2.0, 2.0 },
                 Smoothing { 77, 90, 1.3, 3.1 },
                 Smoothing { 64, 40, 5.0, 1.0 },
                 Smoothing { 33, 120, 1.0, 1.7 },
                 Smoothing { 3, 5, 2.5, 2.5 },
                 Smoothing { 250, 60, 16.0, 1.1 },
                 Smoothing { 101, 67, 2.0, 2.0, true },
                 Smoothing { 77, 90, 1.3, 1.0, true },
                 Smoothing { 3, 5, 2.5, 2.5, true },
             }) {
            SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " shrunk " << c.scaleX << " x "
                                              << c.scaleY << (c.lifted ? ", lifted" : ""));
            PackedDIB* picture = Noise(c.width, c.height, unsigned(c.width * 7 + c.height));
            ShrinkFilter filter = ShrinkFilterFor(c.scaleX, c.scaleY);
            filter.forPlacement = c.lifted;
            auto kernel = [&](int16_t steps) {
                cv::Mat const k = LanczosKernel(steps ? ShrinkOfSteps(steps) : 1);
                return c.lifted ? LiftedKernel(k) : k;
            };
            PackedDIB* plain = ShrinkSmoothed(picture, filter, ShrinkSmoothing::Plain);
            ASSERT_NE(plain, nullptr);
            int64_t const stride = DIBRowStride(c.width, 24);
            cv::Mat const from(c.height, c.width, CV_8UC3, PackedDIBPixels(picture), size_t(stride));
            cv::Mat exact;
            cv::sepFilter2D(from, exact, CV_64F, kernel(filter.stepsX), kernel(filter.stepsY),
                cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
            double largest = 0, total = 0;
            for (int32_t y = 0; y < c.height; ++y)
                for (int32_t i = 0; i < 3 * c.width; ++i) {
                    double const d = std::abs(PackedDIBPixels(plain)[y * stride + i]
                        - std::clamp(exact.ptr<double>(y)[i], 0.0, 255.0));
                    largest = std::max(largest, d);
                    total += d;
                }
            EXPECT_LE(largest, 1.0);
            EXPECT_LT(total / (3.0 * c.width * c.height), 0.3);
            if (ShrinkSmoothingRunnable(ShrinkSmoothing::Avx2)) {
                PackedDIB* wide = ShrinkSmoothed(picture, filter, ShrinkSmoothing::Avx2);
                ASSERT_NE(wide, nullptr);
                EXPECT_EQ(
                    std::memcmp(PackedDIBPixels(wide), PackedDIBPixels(plain), size_t(stride * c.height)), 0);
                FreeFrameDIB(wide);
            }
            FreeFrameDIB(plain);
            FreeFrameDIB(picture);
        }
    }

    // The fast pixel paths switched off in the settings: the smoothing
    // takes the plain path, as every vector routine does.
    // A copy lifted for the two-tap placement, placed shrunk at fractions
    // of a pixel, against OpenCV's lanczos interpolation of the same
    // smoothed picture at the same positions (exact, in floating point): it
    // comes clearly nearer than the unlifted copy placed alike, on every
    // axis the lift works on, and its mean level stays.
    TEST(ShrinkFilter, ALiftedCopyPlacesNearerALanczosInterpolation)
    {
        struct Shrunk {
            double scaleX, scaleY, left, top;
        };
        for (Shrunk const c : {
                 Shrunk { 2.0, 2.0, 3.37, 2.61 },
                 Shrunk { 1.3, 1.3, 1.5, 4.25 },
                 Shrunk { 1.7, 1.02, 2.81, 0.49 },
             }) {
            SCOPED_TRACE(::testing::Message() << "shrunk " << c.scaleX << " x " << c.scaleY);
            int32_t const sw = 240, sh = 180;
            PackedDIB* picture = Noise(sw, sh, 5);
            ShrinkFilter plain = ShrinkFilterFor(c.scaleX, c.scaleY);
            ShrinkFilter lifted = plain;
            lifted.forPlacement = true;
            int64_t const stride = DIBRowStride(sw, 24);
            cv::Mat const from(sh, sw, CV_8UC3, PackedDIBPixels(picture), size_t(stride));
            cv::Mat smooth;
            cv::sepFilter2D(from, smooth, CV_64F,
                LanczosKernel(plain.stepsX ? ShrinkOfSteps(plain.stepsX) : 1),
                LanczosKernel(plain.stepsY ? ShrinkOfSteps(plain.stepsY) : 1), cv::Point(-1, -1), 0,
                cv::BORDER_REPLICATE);
            // Top-down, as the placement counts rows.
            cv::flip(smooth, smooth, 0);
            int32_t const dw = int32_t(sw / c.scaleX) + 8, dh = int32_t(sh / c.scaleY) + 8;
            cv::Matx23d const map(
                c.scaleX, 0, (0.5 - c.left) * c.scaleX - 0.5, 0, c.scaleY, (0.5 - c.top) * c.scaleY - 0.5);
            cv::Mat reference;
            cv::warpAffine(smooth, reference, map, cv::Size(dw, dh),
                cv::INTER_LANCZOS4 | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
            auto placedError = [&](ShrinkFilter filter, double& meanDifference) {
                PackedDIB* copy = ShrinkSmoothed(picture, filter);
                PackedDIB* placed = nullptr;
                AllocFrameDIB(placed, dw, dh, 24);
                EXPECT_EQ(PlaceSubPixel(copy, placed, c.left, c.top, sw / c.scaleX, sh / c.scaleY), 1);
                cv::Mat shown(dh, dw, CV_8UC3, PackedDIBPixels(placed), size_t(DIBRowStride(dw, 24)));
                cv::flip(shown, shown, 0);
                // Clear of the picture's edges, where the two interpolations
                // continue it differently.
                cv::Rect const inner(12, 12, dw - 32, dh - 32);
                cv::Mat d;
                cv::subtract(shown(inner), reference(inner), d, cv::noArray(), CV_64F);
                meanDifference = cv::mean(d)[0];
                double const squares = cv::mean(d.mul(d))[0];
                FreeFrameDIB(placed);
                FreeFrameDIB(copy);
                return squares;
            };
            double plainMean = 0, liftedMean = 0;
            double const plainError = placedError(plain, plainMean);
            double const liftedError = placedError(lifted, liftedMean);
            EXPECT_GT(10 * std::log10(plainError / liftedError), 1.5)
                << "squared error " << plainError << " unlifted, " << liftedError << " lifted";
            EXPECT_LT(std::abs(liftedMean), 0.3);
            FreeFrameDIB(picture);
        }
    }

    // The vector path at the extremes: hard black and white, where the
    // kernel's lobes overshoot most and the smoothed rows in between reach
    // their widest range, on odd widths and edges of a pixel or two, for
    // kernels from the lift alone to the widest shrink: the plain path's
    // bytes exactly. (A machine without AVX2 runs the plain path on both
    // sides.)
    TEST(ShrinkFilter, TheVectorPathMatchesThePlainOneOnHardBlackAndWhite)
    {
        ShrinkSmoothing const fastest
            = ShrinkSmoothingRunnable(ShrinkSmoothing::Avx2) ? ShrinkSmoothing::Avx2 : ShrinkSmoothing::Plain;
        struct Extreme {
            int32_t width, height;
            double scaleX, scaleY;
            bool lifted;
        };
        for (Extreme const c : {
                 Extreme { 61, 37, 1.0, 1.0, true },
                 Extreme { 33, 20, 1.06, 1.06, false },
                 Extreme { 77, 41, 2.0, 2.0, true },
                 Extreme { 250, 61, 3.1, 1.3, true },
                 Extreme { 257, 130, 16.0, 16.0, true },
                 Extreme { 40, 3, 2.5, 2.5, true },
                 Extreme { 3, 40, 1.7, 4.0, false },
                 Extreme { 1, 1, 2.0, 2.0, true },
             }) {
            for (int pattern = 0; pattern < 3; ++pattern) {
                SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " shrunk " << c.scaleX << " x "
                                                  << c.scaleY << (c.lifted ? ", lifted" : "") << ", pattern "
                                                  << pattern);
                PackedDIB* picture = nullptr;
                ASSERT_TRUE(AllocFrameDIB(picture, c.width, c.height, 24));
                int64_t const stride = DIBRowStride(c.width, 24);
                std::mt19937 random(unsigned(c.width * 31 + c.height + pattern));
                for (int32_t y = 0; y < c.height; ++y)
                    for (int32_t i = 0; i < 3 * c.width; ++i) {
                        int32_t const x = i / 3;
                        bool const white = pattern == 0 ? random() % 2 == 0
                            : pattern == 1              ? (x + y) % 2 == 0
                                                        : (x / 3 + y / 3) % 2 == 0;
                        PackedDIBPixels(picture)[y * stride + i] = white ? 255 : 0;
                    }
                ShrinkFilter filter = ShrinkFilterFor(c.scaleX, c.scaleY);
                filter.forPlacement = c.lifted;
                PackedDIB* plain = ShrinkSmoothed(picture, filter, ShrinkSmoothing::Plain);
                PackedDIB* wide = ShrinkSmoothed(picture, filter, fastest);
                ASSERT_NE(plain, nullptr);
                ASSERT_NE(wide, nullptr);
                EXPECT_EQ(std::memcmp(PackedDIBPixels(wide), PackedDIBPixels(plain), size_t(stride * c.height)), 0);
                FreeFrameDIB(wide);
                FreeFrameDIB(plain);
                FreeFrameDIB(picture);
            }
        }
    }

    TEST(ShrinkFilter, TheFastPathOptionOffTakesThePlainPath)
    {
        uint8_t const saved = TheProcessorFeatures().sseEnabled;
        SetFastPathOption(TheProcessorFeatures(), false);
        EXPECT_EQ(BestShrinkSmoothing(), ShrinkSmoothing::Plain);
        TheProcessorFeatures().sseEnabled = saved;
        if (Sse2KernelsAllowed() && ShrinkSmoothingRunnable(ShrinkSmoothing::Avx2)) {
            EXPECT_EQ(BestShrinkSmoothing(), ShrinkSmoothing::Avx2);
        }
    }

    TEST(ShrinkCopies, AreMadeOnceForAllThreadsAndGoWithThePicture)
    {
        ForgetShrinkCopies();
        PackedDIB* picture = Drawn(640, 480, [](int32_t x, int32_t y) { return uint8_t(x * 7 + y * 13); });
        ShrinkFilter const filter = ShrinkFilterFor(1.6, 1.2);
        std::vector<const PackedDIB*> got(6);
        std::vector<std::thread> threads;
        for (size_t i = 0; i < got.size(); ++i)
            threads.emplace_back([&, i] { got[i] = ShrinkCopy(picture, filter).get(); });
        for (std::thread& t : threads)
            t.join();
        EXPECT_NE(got[0], nullptr);
        EXPECT_EQ(std::count(got.begin(), got.end(), got[0]), std::ptrdiff_t(got.size()));
        EXPECT_EQ(ShrinkCopyCount(), 1);
        EXPECT_EQ(ShrinkCopy(picture, {}), nullptr) << "no smoothing, no copy";

        // A copy handed out outlives the picture's memory; the kept one goes.
        std::shared_ptr<const PackedDIB> held = ShrinkCopy(picture, filter);
        FreeFrameDIB(picture);
        EXPECT_EQ(ShrinkCopyCount(), 0);
        EXPECT_EQ(ShrinkCopyBytes(), 0);
        EXPECT_EQ(DIBWidth(held.get()), 640);
    }

    TEST(ShrinkCopies, KeepToTheBudgetDroppingTheLeastRecentlyUsed)
    {
        ForgetShrinkCopies();
        std::vector<PackedDIB*> pictures;
        for (int i = 0; i < 3; ++i)
            pictures.push_back(Drawn(400, 300, [](int32_t x, int32_t) { return uint8_t(x); }));
        int64_t const one = 40 + DIBRowStride(400, 24) * 300;
        SetShrinkCopyBudget(2 * one);
        ShrinkFilter const filter = ShrinkFilterFor(2, 2);
        const PackedDIB* first = ShrinkCopy(pictures[0], filter).get();
        ShrinkCopy(pictures[1], filter);
        EXPECT_EQ(ShrinkCopy(pictures[0], filter).get(), first) << "kept";
        ShrinkCopy(pictures[2], filter);
        EXPECT_EQ(ShrinkCopyCount(), 2);
        EXPECT_EQ(ShrinkCopyBytes(), 2 * one);
        // The second was used longest ago: it went, the first stayed.
        EXPECT_EQ(ShrinkCopy(pictures[0], filter).get(), first);
        EXPECT_EQ(ShrinkCopyCount(), 2);
        SetShrinkCopyBudget(int64_t(384) << 20);
        for (PackedDIB* p : pictures)
            FreeFrameDIB(p);
        EXPECT_EQ(ShrinkCopyCount(), 0);
    }

} // namespace
} // namespace vistrel
