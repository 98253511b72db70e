// The matte mix that scales the small matte itself, against the way the
// frame renderer mixed before: the toolkit's linear resize of the whole
// matte to the frame, then MatteMix over it.

#include "imaging/ImageProc.h"
#include "video/BlendKernels.h"
#include "video/ScaledMatte.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vistrel {
namespace {

    int32_t RowBytes(int32_t width) { return (3 * width + 3) & ~3; }

    struct Picture {
        int32_t width = 0, height = 0;
        std::vector<uint8_t> bytes;
        Picture(int32_t w, int32_t h)
            : width(w)
            , height(h)
            , bytes(size_t(RowBytes(w)) * size_t(h))
        {
        }
        uint8_t* Pixel(int32_t x, int32_t y) { return &bytes[size_t(y) * size_t(RowBytes(width)) + size_t(3 * x)]; }
    };

    uint32_t Next(uint32_t& seed) { return seed = seed * 1664525u + 1013904223u; }

    Picture Noise(int32_t width, int32_t height, uint32_t seed)
    {
        Picture p(width, height);
        for (uint8_t& b : p.bytes)
            b = uint8_t(Next(seed) >> 24);
        return p;
    }

    // The shipped iris's frame at progress `progress` (0..1): black outside,
    // white inside, a soft edge between.
    Picture Iris(int32_t width, int32_t height, double progress)
    {
        Picture p(width, height);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                double const o = std::hypot((x + 0.5) / width - 0.5, ((y + 0.5) / height - 0.5) * 0.75)
                    / std::hypot(0.5, 0.375);
                double const v = std::clamp((progress * 1.08 - o) / 0.08, 0.0, 1.0);
                uint8_t* q = p.Pixel(x, y);
                q[0] = q[1] = q[2] = uint8_t(std::lround(v * 255));
            }
        return p;
    }

    // Flat blocks of colours whose channels differ, with a noisy band.
    Picture Blocks(int32_t width, int32_t height)
    {
        Picture p(width, height);
        uint32_t seed = 3;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                uint8_t* q = p.Pixel(x, y);
                int32_t const block = (x * 4 / width) + 4 * (y * 3 / height);
                bool const band = y > height / 2 && y < height / 2 + 3;
                for (int k = 0; k < 3; ++k)
                    q[k] = band ? uint8_t(Next(seed) >> 24) : uint8_t((block * 37 + k * 90) % 256);
            }
        return p;
    }

    // The frame as the renderer made it before: the whole matte scaled by
    // the toolkit, then mixed.
    std::vector<uint8_t> ByToolkit(Picture a, const Picture& b, Picture matte, int32_t low, int32_t high)
    {
        Picture scaled(a.width, a.height);
        cv::Mat const from = MatOverRows(matte.bytes.data(), matte.width, matte.height, RowBytes(matte.width), 3);
        cv::Mat to = MatOverRows(scaled.bytes.data(), a.width, a.height, RowBytes(a.width), 3);
        EXPECT_TRUE(ResizeLinear(from, to));
        MatteMix(a.bytes.data(), b.bytes.data(), scaled.bytes.data(), a.width, a.height, RowBytes(a.width), low, high);
        return a.bytes;
    }

    std::vector<uint8_t> ByScaledMix(Picture a, const Picture& b, const Picture& matte, int32_t low, int32_t high,
        KernelVariant variant)
    {
        ScaledMatteMix(a.bytes.data(), b.bytes.data(), a.width, a.height, RowBytes(a.width), matte.bytes.data(),
            matte.width, matte.height, RowBytes(matte.width), low, high, variant);
        return a.bytes;
    }

    // Only the pixels count: the rows' padding bytes are nobody's.
    ::testing::AssertionResult SamePixels(const std::vector<uint8_t>& x, const std::vector<uint8_t>& y,
        int32_t width, int32_t height)
    {
        int32_t const rowBytes = RowBytes(width);
        for (int32_t r = 0; r < height; ++r)
            for (int32_t i = 0; i < 3 * width; ++i) {
                size_t const at = size_t(r) * size_t(rowBytes) + size_t(i);
                if (x[at] != y[at])
                    return ::testing::AssertionFailure() << "pixel " << i / 3 << ", row " << r << ", byte " << i % 3
                                                         << ": " << int(x[at]) << " against " << int(y[at]);
            }
        return ::testing::AssertionSuccess();
    }

    struct Size {
        int32_t width, height;
    };

    // The frame sizes of the exports and monitors, odd sizes whose rows end
    // inside a group of pixels, and smaller than the matte.
    const Size kFrames[] = { { 1920, 1080 }, { 720, 576 }, { 333, 250 }, { 641, 479 }, { 100, 80 }, { 64, 48 } };

    TEST(ScaledMatte, TheLinearScaleIsTheToolkitsByteForByte)
    {
        struct Case {
            Size from, to;
        };
        Case const cases[] = { { { 160, 120 }, { 1920, 1080 } }, { { 160, 120 }, { 1280, 720 } },
            { { 160, 120 }, { 721, 577 } }, { { 160, 120 }, { 80, 60 } }, { { 37, 29 }, { 300, 211 } },
            { { 5, 3 }, { 7, 9 } }, { { 1, 1 }, { 16, 9 } }, { { 320, 240 }, { 160, 120 } } };
        for (const Case& c : cases) {
            for (const Picture& source : { Noise(c.from.width, c.from.height, 11), Iris(c.from.width, c.from.height, 0.5) }) {
                Picture toolkit(c.to.width, c.to.height), ours(c.to.width, c.to.height);
                cv::Mat const from = MatOverRows(const_cast<uint8_t*>(source.bytes.data()), source.width,
                    source.height, RowBytes(source.width), 3);
                cv::Mat to = MatOverRows(toolkit.bytes.data(), c.to.width, c.to.height, RowBytes(c.to.width), 3);
                ASSERT_TRUE(ResizeLinear(from, to));
                ScaleLinear24(source.bytes.data(), source.width, source.height, RowBytes(source.width),
                    ours.bytes.data(), c.to.width, c.to.height, RowBytes(c.to.width));
                EXPECT_TRUE(SamePixels(ours.bytes, toolkit.bytes, c.to.width, c.to.height))
                    << c.from.width << " x " << c.from.height << " to " << c.to.width << " x " << c.to.height;
            }
            EXPECT_TRUE(ScaleLinearMatchesToolkit(c.from.width, c.from.height, c.to.width, c.to.height));
        }
    }

    // The iris through its whole course, a noisy matte and a coloured one,
    // over every kind of threshold ramp (the shipped 0..100, a narrow one,
    // equal thresholds, a falling one) and frame size.
    TEST(ScaledMatte, TheMixGivesTheBytesOfTheWholeScaledMatte)
    {
        struct Thresholds {
            int32_t low, high;
        };
        Thresholds const ramps[] = { { 0, 100 }, { 20, 60 }, { 50, 50 }, { 70, 30 } };
        std::vector<Picture> mattes;
        for (double progress : { 0.0, 0.1, 0.25, 0.5, 0.75, 1.0 })
            mattes.push_back(Iris(160, 120, progress));
        mattes.push_back(Noise(160, 120, 5));
        mattes.push_back(Blocks(160, 120));
        for (const Size& size : kFrames) {
            Picture const a = Noise(size.width, size.height, 1), b = Noise(size.width, size.height, 2);
            for (size_t m = 0; m < mattes.size(); ++m)
                for (const Thresholds& t : ramps) {
                    std::vector<uint8_t> const expected = ByToolkit(a, b, mattes[m], t.low, t.high);
                    for (KernelVariant variant : { KernelVariant::Plain, KernelVariant::Sse2 })
                        EXPECT_TRUE(SamePixels(ByScaledMix(a, b, mattes[m], t.low, t.high, variant), expected,
                            size.width, size.height))
                            << size.width << " x " << size.height << ", matte " << m << ", thresholds " << t.low
                            << ".." << t.high << ", variant " << int(variant);
                }
        }
    }

    // The mix made row by row as the placement hands rows over (from the
    // top row down) and in a jumbled order gives the whole mix's bytes:
    // each row's matte rows and runs are its own, whatever came before.
    TEST(ScaledMatte, RowByRowInAnyOrderGivesTheWholeMix)
    {
        std::vector<Picture> const mattes = { Iris(160, 120, 0.4), Blocks(160, 120), Noise(37, 29, 4) };
        for (const Size& size : { Size { 1920, 1080 }, Size { 333, 250 }, Size { 641, 479 }, Size { 64, 48 } }) {
            Picture const a = Noise(size.width, size.height, 1), b = Noise(size.width, size.height, 2);
            std::vector<int32_t> topDown(size_t(size.height)), jumbled;
            for (int32_t y = 0; y < size.height; ++y)
                topDown[size_t(y)] = size.height - 1 - y;
            jumbled = topDown;
            uint32_t seed = 17;
            for (size_t i = jumbled.size(); i > 1; --i)
                std::swap(jumbled[i - 1], jumbled[Next(seed) % i]);
            for (size_t m = 0; m < mattes.size(); ++m) {
                const Picture& matte = mattes[m];
                std::vector<uint8_t> const whole = ByScaledMix(a, b, matte, 0, 100, KernelVariant::Sse2);
                for (const std::vector<int32_t>* order : { &topDown, &jumbled }) {
                    Picture mixed = a;
                    ScaledMatteRows rows(mixed.bytes.data(), b.bytes.data(), size.width, size.height,
                        RowBytes(size.width), matte.bytes.data(), matte.width, matte.height, RowBytes(matte.width), 0,
                        100, KernelVariant::Sse2);
                    for (int32_t y : *order)
                        rows.MixRow(y);
                    EXPECT_TRUE(SamePixels(mixed.bytes, whole, size.width, size.height))
                        << size.width << " x " << size.height << ", matte " << m
                        << (order == &topDown ? ", top down" : ", jumbled");
                }
            }
        }
    }

    // The even mix's vector forms (32 and 16 bytes at a time) against the
    // formula byte by byte: the weights of a transition at 0, 25, 50, 75 and
    // 100 % and the ends of the ramp, over lengths that end inside a group
    // (odd widths of 24-bit rows, a whole 1080p row and one byte more).
    TEST(ScaledMatte, AnEvenWeightMixesAsTheMatteMixDoes)
    {
        size_t const lengths[] = { 1, 15, 16, 17, 31, 32, 33, 47, 3 * 37, 3 * 641, 3 * 1920, 3 * 1920 + 1 };
        for (size_t length : lengths) {
            Picture const a = Noise(int32_t(length), 1, 8), b = Noise(int32_t(length), 1, 9);
            for (int32_t w : { 0, 1, 64, 128, 192, 255, 256 }) {
                std::vector<uint8_t> even = a.bytes, plain = a.bytes;
                MixBytesEvenly(even.data(), b.bytes.data(), length, w, KernelVariant::Sse2);
                MixBytesEvenly(plain.data(), b.bytes.data(), length, w, KernelVariant::Plain);
                EXPECT_EQ(even, plain) << "weight " << w << ", " << length << " bytes";
                for (size_t i = 0; i < length; ++i)
                    ASSERT_EQ(plain[i], uint8_t((a.bytes[i] * (256 - w) + b.bytes[i] * w) / 256))
                        << "weight " << w << ", byte " << i << " of " << length;
                for (size_t i = length; i < even.size(); ++i)
                    ASSERT_EQ(even[i], a.bytes[i]) << "a byte after the run, weight " << w;
            }
        }
    }

} // namespace
} // namespace vistrel
