// The writers' conversion of 24-bit pictures into 4:2:0 planes: luma is the
// studio-range BT.601 value rounded, as swscale's accurate conversion makes
// it; chroma is the value of each 2 x 2 block's mean; the vector kernel (or
// the plain one in its place where the processor lacks AVX2) writes the
// plain kernel's bytes for every width, its tail included, and for rows
// stored bottom-up.

#include "media/writers/Yuv420Conversion.h"

#include <gtest/gtest.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace vistrel {
namespace {

    struct Planes {
        int32_t width = 0, height = 0;
        std::vector<uint8_t> y, u, v;

        Planes(int32_t w, int32_t h)
            : width(w)
            , height(h)
            , y(size_t(w) * h, 0xEE)
            , u(size_t(w / 2) * (h / 2), 0xEE)
            , v(size_t(w / 2) * (h / 2), 0xEE)
        {
        }

        Yuv420Planes Out() { return { y.data(), width, u.data(), width / 2, v.data(), width / 2 }; }
    };

    std::vector<uint8_t> RandomPicture(int32_t width, int32_t height, unsigned seed)
    {
        std::mt19937 random(seed);
        std::vector<uint8_t> bgr(size_t(width) * height * 3);
        for (uint8_t& b : bgr)
            b = uint8_t(random());
        return bgr;
    }

    double ExactLuma(const uint8_t* p)
    {
        return 16 + 219.0 / 255 * (0.299 * p[2] + 0.587 * p[1] + 0.114 * p[0]);
    }

    TEST(Yuv420Conversion, VectorKernelWritesThePlainBytesAtEveryWidthAndRowOrder)
    {
        // Asked for on a machine without AVX2, the vector kernel gives way to
        // the plain one: the bytes are the same either way.
        // Widths below one block, at the block's edge, and with tails of every
        // even length.
        for (int32_t width : { 2, 32, 34, 36, 64, 66, 98, 100, 128, 190, 1920 }) {
            SCOPED_TRACE(width);
            int32_t const height = 6;
            std::vector<uint8_t> const bgr = RandomPicture(width, height, unsigned(width));
            for (bool bottomUp : { false, true }) {
                ptrdiff_t const stride = bottomUp ? -ptrdiff_t(width) * 3 : ptrdiff_t(width) * 3;
                const uint8_t* top = bottomUp ? bgr.data() + size_t(width) * 3 * (height - 1) : bgr.data();
                Planes plain(width, height), vector(width, height);
                ASSERT_TRUE(Bgr24ToYuv420(top, stride, width, height, plain.Out(), Yuv420Kernel::Plain));
                ASSERT_TRUE(Bgr24ToYuv420(top, stride, width, height, vector.Out(), Yuv420Kernel::Avx2));
                EXPECT_EQ(vector.y, plain.y);
                EXPECT_EQ(vector.u, plain.u);
                EXPECT_EQ(vector.v, plain.v);
            }
        }
    }

    TEST(Yuv420Conversion, LumaIsTheExactValueRoundedAndChromaThatOfTheBlocksMean)
    {
        int32_t const width = 258, height = 64;
        std::vector<uint8_t> const bgr = RandomPicture(width, height, 7);
        Planes out(width, height);
        ASSERT_TRUE(Bgr24ToYuv420(bgr.data(), width * 3, width, height, out.Out()));
        int ties = 0;
        for (int32_t r = 0; r < height; ++r)
            for (int32_t x = 0; x < width; ++x) {
                double const exact = ExactLuma(&bgr[(size_t(r) * width + x) * 3]);
                double const off = std::abs(out.y[size_t(r) * width + x] - exact);
                ASSERT_LE(off, 0.5 + 1e-3) << x << "," << r;
                ties += off > 0.5;
            }
        EXPECT_LT(ties, width * height / 100);
        for (int32_t r = 0; r < height; r += 2)
            for (int32_t x = 0; x < width; x += 2) {
                double b = 0, g = 0, red = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        const uint8_t* p = &bgr[(size_t(r + dy) * width + x + dx) * 3];
                        b += p[0] / 4.0, g += p[1] / 4.0, red += p[2] / 4.0;
                    }
                double const u = 128 + 224.0 / 255 * (-0.168736 * red - 0.331264 * g + 0.5 * b);
                double const v = 128 + 224.0 / 255 * (0.5 * red - 0.418688 * g - 0.081312 * b);
                size_t const at = size_t(r / 2) * (width / 2) + x / 2;
                ASSERT_LE(std::abs(out.u[at] - u), 0.5 + 1e-3) << x << "," << r;
                ASSERT_LE(std::abs(out.v[at] - v), 0.5 + 1e-3) << x << "," << r;
            }
    }

    // swscale's conversion with accurate rounding, the one the writers used
    // before: the luma of a photo-like picture and the planes of even colours
    // agree within a level.
    TEST(Yuv420Conversion, AgreesWithSwscalesAccurateConversion)
    {
        struct Colour {
            const char* name;
            uint8_t b, g, r;
        };
        Colour const colours[] = { { "white", 255, 255, 255 }, { "black", 0, 0, 0 },
            { "grey", 128, 128, 128 }, { "red", 0, 0, 255 }, { "green", 0, 255, 0 }, { "blue", 255, 0, 0 },
            { "skin", 150, 180, 230 } };
        int32_t const width = 96, height = 32;
        auto swscale = [&](const std::vector<uint8_t>& bgr, Planes& out) {
            SwsContext* sws = sws_getContext(width, height, AV_PIX_FMT_BGR24, width, height,
                AV_PIX_FMT_YUV420P, SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
            ASSERT_NE(sws, nullptr);
            const uint8_t* src[4] = { bgr.data() };
            int const srcStride[4] = { width * 3 };
            uint8_t* dst[4] = { out.y.data(), out.u.data(), out.v.data() };
            int const dstStride[4] = { width, width / 2, width / 2 };
            sws_scale(sws, src, srcStride, 0, height, dst, dstStride);
            sws_freeContext(sws);
        };
        auto within = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int levels) {
            for (size_t i = 0; i < a.size(); ++i)
                if (std::abs(a[i] - b[i]) > levels)
                    return false;
            return true;
        };
        for (const Colour& c : colours) {
            SCOPED_TRACE(c.name);
            std::vector<uint8_t> bgr;
            for (int32_t i = 0; i < width * height; ++i)
                bgr.insert(bgr.end(), { c.b, c.g, c.r });
            Planes ours(width, height), theirs(width, height);
            ASSERT_TRUE(Bgr24ToYuv420(bgr.data(), width * 3, width, height, ours.Out()));
            swscale(bgr, theirs);
            EXPECT_TRUE(within(ours.y, theirs.y, 1));
            EXPECT_TRUE(within(ours.u, theirs.u, 1));
            EXPECT_TRUE(within(ours.v, theirs.v, 1));
        }
        // A smooth picture with fine detail in it: luma alone, as swscale's
        // chroma is filtered over more rows than a block's two.
        std::vector<uint8_t> bgr(size_t(width) * height * 3);
        for (int32_t r = 0; r < height; ++r)
            for (int32_t x = 0; x < width; ++x)
                for (int k = 0; k < 3; ++k)
                    bgr[(size_t(r) * width + x) * 3 + k]
                        = uint8_t((x * 2 + r * 5 + k * 40 + ((x + r) % 3) * 17) % 256);
        Planes ours(width, height), theirs(width, height);
        ASSERT_TRUE(Bgr24ToYuv420(bgr.data(), width * 3, width, height, ours.Out()));
        swscale(bgr, theirs);
        EXPECT_TRUE(within(ours.y, theirs.y, 1));
    }

    TEST(Yuv420Conversion, RefusesOddSizes)
    {
        std::vector<uint8_t> const bgr(9 * 3 * 3, 0);
        for (auto [w, h] : { std::pair { 3, 2 }, std::pair { 2, 3 }, std::pair { 0, 2 } }) {
            Planes out(4, 4);
            EXPECT_FALSE(Bgr24ToYuv420(bgr.data(), w * 3, w, h, out.Out()));
            EXPECT_EQ(out.y[0], 0xEE);
        }
    }

} // namespace
} // namespace vistrel
