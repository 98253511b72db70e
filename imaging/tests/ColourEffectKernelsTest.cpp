// The fast colour effects against the pixel-by-pixel forms they stand for:
// every byte, row padding included, on layers whose width is no multiple of
// the vector width and whose rows are an odd number of bytes apart, and on a
// layer of every 24-bit colour.

#include "imaging/ColourEffectKernels.h"
#include "imaging/PictureEffects.h"

#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace vistrel;

namespace {

// A 24-bit bitmap with rows `stride` bytes apart: random bytes, then a flat
// run and a grey ramp on the first rows (flat areas are where the doubles of
// colour balance land on whole numbers), padding random too.
ToolkitBitmap Layer(int32_t width, int32_t height, int32_t stride, unsigned seed)
{
    ToolkitBitmap b;
    b.width = width;
    b.height = height;
    b.bitsPerPixel = 24;
    b.bytesPerLine = stride;
    b.data.resize(size_t(stride) * size_t(height));
    std::mt19937 random(seed);
    for (uint8_t& v : b.data)
        v = uint8_t(random());
    for (int32_t x = 0; x < width; ++x) {
        uint8_t* p = b.data.data() + 3 * x;
        p[0] = p[1] = p[2] = uint8_t(x * 255 / std::max(width - 1, 1));
        if (height > 1)
            std::fill_n(b.data.data() + stride + 3 * x, 3, uint8_t(x % 2 ? 255 : 0));
    }
    return b;
}

// Every 24-bit colour once: 4096 x 4096 pixels, rows 12288 bytes apart.
ToolkitBitmap EveryColour()
{
    ToolkitBitmap b;
    b.width = b.height = 4096;
    b.bitsPerPixel = 24;
    b.bytesPerLine = 3 * 4096;
    b.data.resize(size_t(3) << 24);
    for (uint32_t i = 0; i < (1u << 24); ++i) {
        b.data[3 * size_t(i)] = uint8_t(i);
        b.data[3 * size_t(i) + 1] = uint8_t(i >> 8);
        b.data[3 * size_t(i) + 2] = uint8_t(i >> 16);
    }
    return b;
}

struct Shape {
    int32_t width, height, stride;
};

// Widths around the vector forms' runs of 8, 16, 32 and 64 pixels (115 takes
// one of each of the last three and a rest); strides with 0 to 7 bytes after
// the pixels, odd ones among them.
std::vector<Shape> Shapes()
{
    return { { 1, 3, 3 }, { 7, 5, 23 }, { 8, 4, 24 }, { 9, 6, 31 }, { 15, 3, 45 }, { 17, 4, 53 }, { 37, 5, 112 },
        { 64, 3, 199 }, { 101, 7, 310 }, { 115, 3, 347 }, { 192, 2, 577 } };
}

// Colour balance as the renderer wrote it pixel by pixel before its fast
// form: the arithmetic that the fast form must reproduce byte for byte.
void BalanceAsBefore(ToolkitBitmap& b, const double shift[3], bool keepLuminance)
{
    int32_t offset[3] = {}, scale[3] = { 255, 255, 255 };
    for (int c = 0; c < 3; ++c) {
        double const v = shift[2 - c];
        if (v == 0)
            continue;
        scale[c] = 255 - int32_t(std::fabs(v) * 220);
        offset[c] = v > 0 ? 255 - scale[c] : 0;
    }
    for (int32_t y = 0; y < b.height; ++y) {
        uint8_t* p = b.data.data() + int64_t(y) * b.bytesPerLine;
        for (int32_t x = 0; x < b.width; ++x, p += 3) {
            double const luma = 0.587 * p[1] + 0.299 * p[2] + 0.114 * p[0];
            double ch[3];
            for (int c = 0; c < 3; ++c)
                ch[c] = shift[2 - c] == 0 ? p[c] : offset[c] + scale[c] * p[c] / 255;
            double const changed = 0.587 * ch[1] + 0.299 * ch[2] + 0.114 * ch[0];
            if (keepLuminance) {
                double const f = changed > 0 ? luma / changed : 1.0;
                for (double& v : ch)
                    v *= f;
            } else {
                ch[2] += luma - changed;
                ch[0] += luma - changed;
                ch[1] = (luma - 0.299 * ch[2] - 0.114 * ch[0]) * 1.7035775127768313;
            }
            for (int c = 0; c < 3; ++c)
                p[c] = uint8_t(std::clamp(ch[c], 0.0, 255.0));
        }
    }
}

BalanceSetup SetupOf(const double shift[3], bool keepLuminance)
{
    BalanceSetup s;
    for (int c = 0; c < 3; ++c) {
        double const v = shift[2 - c];
        if (v == 0)
            continue;
        s.scale[c] = 255 - int32_t(std::fabs(v) * 220);
        s.offset[c] = v > 0 ? 255 - s.scale[c] : 0;
    }
    s.keepLuminance = keepLuminance;
    return s;
}

struct BalanceCase {
    const char* name;
    double shift[3]; ///< red, green, blue after centring
    bool keepLuminance;
};

BalanceCase const kBalanceCases[] = {
    { "more red", { 0.1526, -0.1526, -0.1526 }, false },
    { "less red, more blue", { -0.4, 0.0, 0.4 }, false },
    { "green only", { 0.0, 0.61, 0.0 }, false },
    { "small", { 0.002, -0.001, -0.002 }, false },
    { "whole range", { 1.0, -1.0, 0.0 }, false },
    { "negative scale", { 1.4, -1.4, 0.3 }, false },
    { "keeping the luminance", { 0.3, -0.2, -0.3 }, true },
};

TEST(ColourEffectKernels, ColourBalanceGivesTheBytesOfThePixelByPixelForm)
{
    for (const BalanceCase& c : kBalanceCases) {
        for (const Shape& shape : Shapes()) {
            SCOPED_TRACE(std::string(c.name) + ", width " + std::to_string(shape.width) + ", stride "
                + std::to_string(shape.stride));
            ToolkitBitmap expected = Layer(shape.width, shape.height, shape.stride, unsigned(shape.width));
            ToolkitBitmap fast = expected, plain = expected;
            BalanceAsBefore(expected, c.shift, c.keepLuminance);
            ColourBalanceRows(fast.data.data(), fast.bytesPerLine, fast.width, fast.height,
                SetupOf(c.shift, c.keepLuminance));
            ColourBalanceRows(plain.data.data(), plain.bytesPerLine, plain.width, plain.height,
                SetupOf(c.shift, c.keepLuminance), KernelVariant::Plain);
            EXPECT_EQ(fast.data, expected.data);
            EXPECT_EQ(plain.data, expected.data);
        }
    }
}

// The floor by 1000 that the vector form of colour balance takes, on every
// value the brightness moved can have.
TEST(ColourEffectKernels, ThousandthFloorIsTheFloorOnEveryValue)
{
    int32_t wrong = 0, first = 0;
    for (int32_t e = -255000; e <= 255000; ++e) {
        int32_t const floor = e >= 0 ? e / 1000 : -((999 - e) / 1000);
        if (ThousandthFloor(e) != floor && wrong++ == 0)
            first = e;
    }
    EXPECT_EQ(wrong, 0) << "first at " << first;
}

// The same floor in 16-bit parts, on every value and on parts split as far
// apart as the channels' losses take them.
TEST(ColourEffectKernels, ThousandthFloorOfPartsIsTheFloorOnEveryValue)
{
    int32_t wrong = 0, first = 0;
    for (int32_t e = -255000; e <= 255000; ++e) {
        int32_t const floor = e >= 0 ? e / 1000 : -((999 - e) / 1000);
        for (int32_t k : { -255, -1, 0, 1, 254 }) {
            int32_t const small = (e & 7) + 8 * k, big = (e - small) / 8;
            if (ThousandthFloorOfParts(big, small) != floor && wrong++ == 0)
                first = e;
        }
    }
    EXPECT_EQ(wrong, 0) << "first at " << first;
}

// The channel's table of colour balance as the vector form's one product,
// for every scale and byte.
TEST(ColourEffectKernels, BalanceRatioGivesTheChannelTableForEveryScale)
{
    int32_t wrong = 0;
    for (int32_t scale = 0; scale <= 255; ++scale)
        for (int32_t c = 0; c <= 255; ++c)
            wrong += ((c + BalanceStep(scale)) * BalanceRatio(scale) >> 16) != scale * c / 255;
    EXPECT_EQ(wrong, 0);
}

// On every colour, with shifts where the luminance moved lands on whole
// numbers for many colours (those the fast form hands back to the doubles).
TEST(ColourEffectKernels, ColourBalanceGivesTheBytesOfThePixelByPixelFormOnEveryColour)
{
    ToolkitBitmap const all = EveryColour();
    for (const BalanceCase& c : { kBalanceCases[0], kBalanceCases[1] }) {
        SCOPED_TRACE(c.name);
        ToolkitBitmap expected = all, fast = all;
        BalanceAsBefore(expected, c.shift, c.keepLuminance);
        ColourBalanceRows(
            fast.data.data(), fast.bytesPerLine, fast.width, fast.height, SetupOf(c.shift, c.keepLuminance));
        EXPECT_TRUE(fast.data == expected.data);
    }
}

TEST(ColourEffectKernels, SaturationInPlaceGivesTheToolkitsBytes)
{
    for (int32_t amount : { -1000, -700, -1, 1, 250, 999, 1000, 5000 }) {
        for (const Shape& shape : Shapes()) {
            SCOPED_TRACE("amount " + std::to_string(amount) + ", width " + std::to_string(shape.width));
            ToolkitBitmap expected = Layer(shape.width, shape.height, shape.stride, unsigned(amount + 2000));
            ToolkitBitmap fast = expected;
            ASSERT_EQ(ChangeBitmapSaturation(expected, amount), ToolkitStatus::Success);
            SaturationRows(fast.data.data(), fast.bytesPerLine, fast.width, fast.height, amount);
            EXPECT_EQ(fast.data, expected.data);
        }
    }
}

TEST(ColourEffectKernels, HueTurnGivesTheToolkitsBytes)
{
    for (int32_t degrees : { 1, 45, 90, 120, 200, 359, -30, 737 }) {
        for (const Shape& shape : Shapes()) {
            SCOPED_TRACE("degrees " + std::to_string(degrees) + ", width " + std::to_string(shape.width));
            ToolkitBitmap expected = Layer(shape.width, shape.height, shape.stride, unsigned(degrees + 400));
            ToolkitBitmap fast = expected, plain = expected;
            ASSERT_EQ(ChangeBitmapHue(expected, degrees), ToolkitStatus::Success);
            HueRows(fast.data.data(), fast.bytesPerLine, fast.width, fast.height, degrees);
            HueRows(plain.data.data(), plain.bytesPerLine, plain.width, plain.height, degrees, KernelVariant::Plain);
            EXPECT_EQ(fast.data, expected.data);
            EXPECT_EQ(plain.data, expected.data);
        }
    }
}

// The table holds each pixel with its smallest channel at 0: on every colour
// the smallest channel added back must round as the doubles do.
TEST(ColourEffectKernels, HueTurnGivesTheToolkitsBytesOnEveryColour)
{
    ToolkitBitmap const all = EveryColour();
    for (int32_t degrees : { 37, 250 }) {
        SCOPED_TRACE(degrees);
        ToolkitBitmap expected = all, fast = all;
        ASSERT_EQ(ChangeBitmapHue(expected, degrees), ToolkitStatus::Success);
        HueRows(fast.data.data(), fast.bytesPerLine, fast.width, fast.height, degrees);
        EXPECT_TRUE(fast.data == expected.data);
    }
}

} // namespace

namespace {

// The greyscale flag's loop as it was before its vector form.
void GreyscaleAsBefore(ToolkitBitmap& b)
{
    for (int32_t y = 0; y < b.height; ++y) {
        uint8_t* row = b.data.data() + int64_t(y) * b.bytesPerLine;
        for (int32_t x = 0; x < b.width; ++x) {
            uint32_t const grey = (uint32_t(row[3 * x]) + row[3 * x + 1] + row[3 * x + 2]) / 3;
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = uint8_t(grey);
        }
    }
}

TEST(ColourEffectKernels, GreyscaleGivesTheBytesOfThePixelByPixelForm)
{
    std::vector<Shape> shapes = Shapes();
    shapes.push_back({ 33, 4, 103 });
    shapes.push_back({ 48, 2, 147 });
    for (const Shape& shape : shapes) {
        SCOPED_TRACE("width " + std::to_string(shape.width) + ", stride " + std::to_string(shape.stride));
        ToolkitBitmap expected = Layer(shape.width, shape.height, shape.stride, unsigned(shape.stride));
        ToolkitBitmap fast = expected, plain = expected;
        GreyscaleAsBefore(expected);
        GreyscaleRows(fast.data.data(), fast.bytesPerLine, fast.width, fast.height);
        GreyscaleRows(plain.data.data(), plain.bytesPerLine, plain.width, plain.height, KernelVariant::Plain);
        EXPECT_EQ(fast.data, expected.data);
        EXPECT_EQ(plain.data, expected.data);
    }
    ToolkitBitmap expected = EveryColour(), fast = expected;
    GreyscaleAsBefore(expected);
    GreyscaleRows(fast.data.data(), fast.bytesPerLine, fast.width, fast.height);
    EXPECT_TRUE(fast.data == expected.data);
}

} // namespace

namespace {

TEST(ColourEffectKernels, ChannelRotationsGiveThePixelKernelsBytes)
{
    std::vector<Shape> shapes = Shapes();
    shapes.push_back({ 5, 2, 17 });
    shapes.push_back({ 6, 3, 19 });
    shapes.push_back({ 11, 2, 33 });
    for (bool forward : { true, false }) {
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(std::string(forward ? "forward" : "backward") + ", width " + std::to_string(shape.width)
                + ", stride " + std::to_string(shape.stride));
            ToolkitBitmap expected = Layer(shape.width, shape.height, shape.stride, unsigned(shape.stride + 9));
            ToolkitBitmap fast = expected;
            if (forward)
                RotateChannelsForward(
                    expected.data.data(), expected.bytesPerLine, expected.width, expected.height, KernelVariant::Plain);
            else
                RotateChannelsBackward(
                    expected.data.data(), expected.bytesPerLine, expected.width, expected.height, KernelVariant::Plain);
            RotateChannelRows(fast.data.data(), fast.bytesPerLine, fast.width, fast.height, forward);
            EXPECT_EQ(fast.data, expected.data);
        }
    }
}

} // namespace
