/*
 * Tests the picture effects that work in place on 24-bit and 32-bit bitmaps: saturation, hue,
 * emboss, solarize, posterize and mosaic. A test typically copies a reproducible random picture
 * from Sample, runs one effect on the copy and compares it with the untouched original, reading
 * colours through Pixel. Expected values come from properties such as order or symmetry, from
 * Python's colorsys, or from a slow model written out in the test. Colour bytes are stored blue,
 * green, red, and rows are addressed in stored order, which in a bottom-left bitmap begins with
 * the lowest picture row.
 */
#include "imaging/PictureEffects.h"

#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>

using namespace vistrel;

namespace {

// A 32-bit bottom-left bitmap of varied colours with varied alpha bytes.
ToolkitBitmap Sample(int width = 13, int height = 7, unsigned seed = 5)
{
    // The fixed seed gives the same bytes on every run, so a failure can be repeated. At 32 bits a
    // row is always a multiple of 4 bytes, so there is no padding and each fourth byte is an alpha
    // byte.
    ToolkitBitmapPtr b = CreateToolkitBitmap(width, height, 32);
    std::mt19937 random(seed);
    for (uint8_t& v : b->data)
        v = uint8_t(random());
    return *b;
}

const uint8_t* Pixel(const ToolkitBitmap& b, int storedRow, int x)
{
    // The row offset uses bytesPerLine, not width times pixel size, because 24-bit rows may carry
    // padding. For a bottom-left bitmap, storedRow 0 is the bottom of the picture.
    return b.data.data() + storedRow * b.bytesPerLine + x * (b.bitsPerPixel / 8);
}

std::vector<uint8_t> AlphaBytes(const ToolkitBitmap& b)
{
    std::vector<uint8_t> a;
    // Stepping by 4 from byte 3 works only for 32-bit bitmaps, whose rows have no padding to upset
    // the count.
    for (size_t i = 3; i < b.data.size(); i += 4)
        a.push_back(b.data[i]);
    return a;
}

using Effect = std::function<ToolkitStatus(ToolkitBitmap&)>;

// Ties a label for failure messages to a call with its settings filled in, so effects with
// different parameters can share one loop.
struct NamedEffect {
    const char* name;
    Effect run;
};

} // namespace

TEST(PictureEffects, NeutralSettingsLeaveThePictureAsItIs)
{
    // Each setting is neutral for its own reason: a full turn returns to the same hue, no byte
    // lies above 255, 256 levels give each byte value its own level, and a tile of one pixel is
    // its own average.
    const NamedEffect cases[] = {
        { "SaturationZero", [](ToolkitBitmap& b) { return ChangeBitmapSaturation(b, 0); } },
        { "HueZero", [](ToolkitBitmap& b) { return ChangeBitmapHue(b, 0); } },
        { "HueFullTurn", [](ToolkitBitmap& b) { return ChangeBitmapHue(b, -360); } },
        { "SolarizeAt255", [](ToolkitBitmap& b) { return SolarizeBitmap(b, 255); } },
        { "Posterize256", [](ToolkitBitmap& b) { return PosterizeBitmap(b, 256); } },
        { "MosaicOfOne", [](ToolkitBitmap& b) { return MosaicBitmap(b, 1); } },
    };
    ToolkitBitmap const original = Sample();
    for (const NamedEffect& c : cases) {
        // The effects overwrite their argument, so each case starts from a fresh copy.
        ToolkitBitmap b = original;
        EXPECT_EQ(c.run(b), ToolkitStatus::Success) << c.name;
        EXPECT_EQ(b.data, original.data) << c.name;
    }
}

TEST(PictureEffects, EveryEffectKeepsTheAlphaBytesAndRefusesOtherDepths)
{
    // These settings are strong enough to change the sample; otherwise the EXPECT_NE below would
    // fail.
    const NamedEffect cases[] = {
        { "Saturation", [](ToolkitBitmap& b) { return ChangeBitmapSaturation(b, 700); } },
        { "Hue", [](ToolkitBitmap& b) { return ChangeBitmapHue(b, 77); } },
        { "Emboss", [](ToolkitBitmap& b) { return EmbossBitmap(b, 0, 500); } },
        { "Solarize", [](ToolkitBitmap& b) { return SolarizeBitmap(b, 100); } },
        { "Posterize", [](ToolkitBitmap& b) { return PosterizeBitmap(b, 4); } },
        { "Mosaic", [](ToolkitBitmap& b) { return MosaicBitmap(b, 4); } },
    };
    ToolkitBitmap const original = Sample();
    for (const NamedEffect& c : cases) {
        ToolkitBitmap b = original;
        EXPECT_EQ(c.run(b), ToolkitStatus::Success) << c.name;
        EXPECT_NE(b.data, original.data) << c.name;
        EXPECT_EQ(AlphaBytes(b), AlphaBytes(original)) << c.name;

        // An 8-bit plane holds indices or alpha rather than colours, and a default-constructed
        // bitmap holds no pixels; both must be refused with InvalidBitmap.
        ToolkitBitmapPtr plane = CreateToolkitBitmap(4, 4, 8);
        EXPECT_EQ(c.run(*plane), ToolkitStatus::InvalidBitmap) << c.name;
        ToolkitBitmap empty;
        EXPECT_EQ(c.run(empty), ToolkitStatus::InvalidBitmap) << c.name;
    }
}

TEST(PictureEffects, SaturationSpreadsColoursFromTheirGreyAndKeepsGreys)
{
    ToolkitBitmap const original = Sample();
    auto spread = [](const ToolkitBitmap& b) {
        std::vector<int> s;
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x) {
                const uint8_t* p = Pixel(b, y, x);
                // The spread is the largest colour byte minus the smallest, 0 for a grey; the
                // range p to p + 3 leaves the alpha byte out.
                s.push_back(*std::max_element(p, p + 3) - *std::min_element(p, p + 3));
            }
        return s;
    };
    std::vector<int> previous;
    // The amounts must rise, because each pass compares its spreads with those of the pass before.
    // On the first pass previous is empty and nothing is compared.
    for (int amount : { -1000, -500, 0, 400, 1000 }) {
        ToolkitBitmap b = original;
        ASSERT_EQ(ChangeBitmapSaturation(b, amount), ToolkitStatus::Success);
        std::vector<int> const now = spread(b);
        if (amount == -1000) {
            EXPECT_TRUE(std::all_of(now.begin(), now.end(), [](int s) { return s == 0; }));
        }
        for (size_t i = 0; i < previous.size(); ++i)
            EXPECT_LE(previous[i], now[i]) << "amount " << amount << " pixel " << i;
        previous = now;
    }
    ToolkitBitmapPtr grey = CreateToolkitBitmap(3, 1, 24);
    // The three pixels are the greys 17, 77 and 137. A grey has no distance from its own grey
    // value, so even the strongest setting has nothing to spread.
    for (int x = 0; x < 3; ++x)
        std::fill_n(grey->data.begin() + 3 * x, 3, uint8_t(60 * x + 17));
    ToolkitBitmap const greyBefore = *grey;
    ASSERT_EQ(ChangeBitmapSaturation(*grey, 1000), ToolkitStatus::Success);
    EXPECT_EQ(grey->data, greyBefore.data);
}

TEST(PictureEffects, HueTurnsLikeTheHsvModelOfPythonsColorsys)
{
    ToolkitBitmap const original = Sample(6, 2, 11);
    // A third of a turn exchanges whole channels: red to green to blue.
    ToolkitBitmap third = original;
    ASSERT_EQ(ChangeBitmapHue(third, 120), ToolkitStatus::Success);
    for (int y = 0; y < third.height; ++y)
        for (int x = 0; x < third.width; ++x) {
            const uint8_t* p = Pixel(original, y, x);
            const uint8_t* q = Pixel(third, y, x);
            // With stored order blue, green, red, a turn of 120 degrees makes (R, G, B) into (B,
            // R, G): pure red (255, 0, 0) becomes pure green (0, 255, 0).
            EXPECT_EQ(q[1], p[2]); // green takes red
            EXPECT_EQ(q[0], p[1]); // blue takes green
            EXPECT_EQ(q[2], p[0]); // red takes blue
        }

    // One run of Python for all turns: each prints its pixels in order.
    const int turns[] = { 30, 200, -75 };
    std::ostringstream script;
    script << "import colorsys\nfor d in [30, 200, -75]:\n for r,g,b in [";
    for (int y = 0; y < original.height; ++y)
        for (int x = 0; x < original.width; ++x) {
            const uint8_t* p = Pixel(original, y, x);
            // The stored bytes are swapped to red, green, blue here, the order colorsys expects.
            script << "(" << int(p[2]) << "," << int(p[1]) << "," << int(p[0]) << "),";
        }
    // Python's % gives a result from 0 up to 1 even for a negative left side, so the turn of -75
    // degrees wraps round correctly.
    script << "]:\n  h,s,v = colorsys.rgb_to_hsv(r/255,g/255,b/255)\n"
           << "  o = colorsys.hsv_to_rgb((h + d/360) % 1.0, s, v)\n"
           << "  print(*[round(c*255) for c in o])\n";
    std::string out;
    ASSERT_EQ(vistrel::testing::RunProgram({ "python3", "-c", script.str() }, &out), 0);
    std::istringstream lines(out);
    for (int degrees : turns) {
        ToolkitBitmap b = original;
        ASSERT_EQ(ChangeBitmapHue(b, degrees), ToolkitStatus::Success);
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x) {
                int r = -1, g = -1, bl = -1;
                lines >> r >> g >> bl;
                const uint8_t* q = Pixel(b, y, x);
                // A difference of 1 is allowed because the two sides may round a channel
                // differently.
                EXPECT_NEAR(q[2], r, 1) << degrees << " at " << x << "," << y;
                EXPECT_NEAR(q[1], g, 1) << degrees << " at " << x << "," << y;
                EXPECT_NEAR(q[0], bl, 1) << degrees << " at " << x << "," << y;
            }
    }
}

// The hexcone turn in doubles with fmod, as written in the model, over a
// grid of colours: the program's turn gives the same bytes.
TEST(PictureEffects, HueTurnMatchesTheHexconeModelOnEveryGridColour)
{
    ToolkitBitmap original = Sample(64, 64 * 64, 1);
    for (int i = 0; i < 64 * 64 * 64; ++i) {
        // Six bits of i feed each channel, giving 64 x 64 x 64 colours. The offsets 1, 2 and 3
        // keep the channels unequal, so every grid colour has a hue to turn. The const_cast is
        // valid because original itself is not const.
        auto* p = const_cast<uint8_t*>(Pixel(original, i / 64, i % 64));
        p[0] = uint8_t((i & 63) * 4 + 1), p[1] = uint8_t((i >> 6 & 63) * 4 + 2), p[2] = uint8_t((i >> 12) * 4 + 3);
    }
    for (int degrees : { 1, 59, 77, 120, 181, 300, 359 }) {
        ToolkitBitmap turned = original;
        ASSERT_EQ(ChangeBitmapHue(turned, degrees), ToolkitStatus::Success);
        // Hue is counted in sixths of a turn, so 60 degrees is 1.0 and a full turn is 6.0.
        double const shift = degrees / 60.0;
        for (int i = 0; i < 64 * 64 * 64; ++i) {
            const uint8_t* p = Pixel(original, i / 64, i % 64);
            int const b = p[0], g = p[1], r = p[2];
            int const maxC = std::max({ r, g, b }), minC = std::min({ r, g, b }), chroma = maxC - minC;
            int want[3] = { b, g, r };
            if (chroma) {
                double h = maxC == r ? double(g - b) / chroma
                    : maxC == g      ? double(b - r) / chroma + 2.0
                                     : double(r - g) / chroma + 4.0;
                // When red is the maximum and blue exceeds green, h is negative, down to -1.
                // Adding 6 first keeps the argument of fmod positive, as fmod would otherwise
                // return a negative hue.
                h = std::fmod(h + shift + 6.0, 6.0);
                // x is the middle channel, which rises and falls between 0 and chroma within each
                // pair of sixths. For red 255, green 2, blue 1, chroma is 254 and h is 1/254;
                // turned by 120 degrees, h is 2 + 1/254 and x is 1.
                double const x = chroma * (1.0 - std::fabs(std::fmod(h, 2.0) - 1.0));
                double const rgb[6][3] = { { double(chroma), x, 0 }, { x, double(chroma), 0 },
                    { 0, double(chroma), x }, { 0, x, double(chroma) }, { x, 0, double(chroma) },
                    { double(chroma), 0, x } };
                // The whole part of h picks the row. In the example that is row 2, (0, 254, 1),
                // and adding the minimum 1 gives red 1, green 255, blue 2.
                const double* c = rgb[std::min(int(h), 5)];
                // The model's colour is in red, green, blue order while want follows the stored
                // order, hence the crossed indices.
                want[0] = std::clamp(int(std::lround(c[2] + minC)), 0, 255);
                want[1] = std::clamp(int(std::lround(c[1] + minC)), 0, 255);
                want[2] = std::clamp(int(std::lround(c[0] + minC)), 0, 255);
            }
            const uint8_t* q = Pixel(turned, i / 64, i % 64);
            ASSERT_EQ(q[0], want[0]) << degrees << " colour " << i;
            ASSERT_EQ(q[1], want[1]) << degrees << " colour " << i;
            ASSERT_EQ(q[2], want[2]) << degrees << " colour " << i;
        }
    }
}

TEST(PictureEffects, EmbossShowsBrightnessStepsAsGreyAroundHalf)
{
    // Bottom-left, 4 x 4: the top two picture rows white, the bottom two black.
    ToolkitBitmapPtr edge = CreateToolkitBitmap(4, 4, 24);
    // Stored rows 2 and 3 are the upper half of the picture, because the bitmap is bottom-left.
    std::fill(edge->data.begin() + 2 * edge->bytesPerLine, edge->data.end(), uint8_t(255));
    ToolkitBitmap lit = *edge;
    // A flat area comes out as 128. In stored row 1 the step gives 128 - 255 = -127, which is held
    // at 0.
    ASSERT_EQ(EmbossBitmap(lit, int32_t(EmbossDirection::North), 250), ToolkitStatus::Success);
    // Only the first black row below the edge sees a step (0 - 255) x 1.
    for (int stored = 0; stored < 4; ++stored)
        EXPECT_EQ(Pixel(lit, stored, 2)[0], stored == 1 ? 0 : 128) << stored;

    ToolkitBitmap const original = Sample();
    // Inverting the picture reverses each brightness step, so a pixel embossed to 150 in one copy
    // should be about 106 in the other, and the pair adds up to 256.
    ToolkitBitmap inverted = original;
    for (uint8_t& v : inverted.data)
        v = uint8_t(255 - v);
    ToolkitBitmap a = original, b = inverted, flat = original;
    ASSERT_EQ(EmbossBitmap(a, 3, 100), ToolkitStatus::Success);
    ASSERT_EQ(EmbossBitmap(b, 3, 100), ToolkitStatus::Success);
    // With a depth of 0 the steps count for nothing and the whole picture becomes the middle grey.
    ASSERT_EQ(EmbossBitmap(flat, 0, 0), ToolkitStatus::Success);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const uint8_t* p = Pixel(a, y, x);
            EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]);
            // Within 1: the brightness of an inverted pixel rounds its own way.
            EXPECT_NEAR(p[0] + Pixel(b, y, x)[0], 256, 1) << x << "," << y;
            EXPECT_EQ(Pixel(flat, y, x)[1], 128);
        }
}

TEST(PictureEffects, SolarizeInvertsOnlyBytesAboveTheThreshold)
{
    ToolkitBitmap const original = Sample();
    for (int threshold : { 0, 64, 127, 200 }) {
        ToolkitBitmap b = original;
        ASSERT_EQ(SolarizeBitmap(b, threshold), ToolkitStatus::Success);
        for (size_t i = 0; i < b.data.size(); ++i) {
            // The sample has 32 bits, so each fourth byte is alpha and is not subject to the rule.
            if (i % 4 == 3)
                continue;
            uint8_t const v = original.data[i];
            // The comparison is strict: at threshold 127 a byte of 127 stays, while 128 becomes
            // 255 - 128 = 127.
            EXPECT_EQ(b.data[i], v > threshold ? 255 - v : v) << threshold;
        }
    }
}

TEST(PictureEffects, PosterizeKeepsLevelsOrderAndEnds)
{
    ToolkitBitmapPtr ramp = CreateToolkitBitmap(256, 1, 24);
    for (int x = 0; x < 256; ++x)
        std::fill_n(ramp->data.begin() + 3 * x, 3, uint8_t(x));
    for (int levels : { 2, 3, 5, 16, 65 }) {
        ToolkitBitmap b = *ramp;
        ASSERT_EQ(PosterizeBitmap(b, levels), ToolkitStatus::Success);
        std::set<int> values;
        for (int x = 0; x < 256; ++x) {
            // All three colour bytes of a ramp pixel start equal, so the blue one is enough to
            // follow the levels.
            values.insert(b.data[3 * x]);
            if (x) {
                EXPECT_LE(b.data[3 * (x - 1)], b.data[3 * x]) << levels;
            }
        }
        // The ramp holds every byte value, so each level must turn up: with 2 levels the set is
        // exactly 0 and 255.
        EXPECT_EQ(int(values.size()), levels);
        EXPECT_EQ(*values.begin(), 0);
        EXPECT_EQ(*values.rbegin(), 255);
        // Each level must map to itself, so a second pass with the same count changes nothing.
        ToolkitBitmap again = b;
        ASSERT_EQ(PosterizeBitmap(again, levels), ToolkitStatus::Success);
        EXPECT_EQ(again.data, b.data) << levels;
    }
}

TEST(PictureEffects, MosaicFillsTilesFromTheTopLeftWithTheirAverage)
{
    // Bottom-left, 3 x 3, tile 2: the top-left tile is stored rows 2 and 1,
    // columns 0 and 1.
    ToolkitBitmapPtr b = CreateToolkitBitmap(3, 3, 24);
    auto at = [&](int stored, int x) { return b->data.data() + stored * b->bytesPerLine + 3 * x; };
    const int values[3][3] = { { 1, 2, 3 }, { 10, 20, 30 }, { 40, 50, 60 } }; // [stored row][x]
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            std::fill_n(at(y, x), 3, uint8_t(values[y][x]));
    ASSERT_EQ(MosaicBitmap(*b, 2), ToolkitStatus::Success);
    EXPECT_EQ(at(2, 0)[0], 30); // (10 + 20 + 40 + 50) / 4
    EXPECT_EQ(at(1, 1)[1], 30);
    EXPECT_EQ(at(2, 2)[2], 45); // (30 + 60) / 2
    // This also shows where tiling starts: tiles counted from the bottom would average 1, 2, 10
    // and 20 here and give 8. Partial tiles belong at the right and bottom edges, and halves round
    // up, 1.5 to 2.
    EXPECT_EQ(at(0, 0)[0], 2); // (1 + 2) / 2, rounded
    EXPECT_EQ(at(0, 2)[0], 3);

    // A tile larger than the picture is cut to its size, leaving one colour throughout.
    ToolkitBitmap whole = Sample(5, 4);
    ASSERT_EQ(MosaicBitmap(whole, 50), ToolkitStatus::Success);
    for (int y = 0; y < whole.height; ++y)
        for (int x = 0; x < whole.width; ++x)
            EXPECT_TRUE(std::equal(Pixel(whole, y, x), Pixel(whole, y, x) + 3, Pixel(whole, 0, 0)));
}

// Every tile of odd-sized pictures of both depths and row orders takes the
// rounded mean of its own pixels, worked out pixel by pixel; the bytes
// beside the colours (alpha, row padding) stay as they were.
TEST(PictureEffects, MosaicTilesOfOddPicturesHoldTheirOwnMeans)
{
    // Tile 25 is taller than the 23 rows but narrower than the 37 columns, and 40 exceeds both, so
    // clipping is tested in one direction and in both.
    for (int bits : { 24, 32 })
        for (ViewPerspective view : { ViewPerspective::BottomLeft, ViewPerspective::TopLeft })
            for (int tile : { 1, 4, 7, 25, 40 }) {
                SCOPED_TRACE(::testing::Message() << bits << " bits, tile " << tile << ", view " << int(view));
                ToolkitBitmapPtr b = CreateToolkitBitmap(37, 23, bits);
                // Setting the view moves no bytes; it only changes which stored row counts as the
                // top, and so where the tiles begin.
                b->view = view;
                std::mt19937 random(unsigned(tile * bits));
                // The random fill covers alpha and padding too. At 24 bits a row has 111 colour
                // bytes, so a stray write to the bytes after them would show.
                for (uint8_t& v : b->data)
                    v = uint8_t(random());
                ToolkitBitmap const original = *b;
                ASSERT_EQ(MosaicBitmap(*b, tile), ToolkitStatus::Success);
                // Starting from the original bytes makes the final comparison of whole buffers
                // also prove that everything beside the colours was left alone.
                std::vector<uint8_t> expected = original.data;
                int const bytes = bits / 8;
                // Turns a picture row counted from the top into its stored row: in a bottom-left
                // bitmap of 23 rows, row 0 is stored as row 22.
                auto stored = [&](int topDown) { return view == ViewPerspective::TopLeft ? topDown : 22 - topDown; };
                for (int top = 0; top < 23; top += tile)
                    for (int left = 0; left < 37; left += tile) {
                        int const bottom = std::min(23, top + tile), right = std::min(37, left + tile);
                        int64_t const count = int64_t(bottom - top) * (right - left);
                        for (int c = 0; c < 3; ++c) {
                            int64_t sum = 0;
                            for (int y = top; y < bottom; ++y)
                                for (int x = left; x < right; ++x)
                                    sum += Pixel(original, stored(y), x)[c];
                            for (int y = top; y < bottom; ++y)
                                for (int x = left; x < right; ++x)
                                    expected[size_t(stored(y) * original.bytesPerLine + x * bytes + c)]
                                        = uint8_t((sum + count / 2) / count);
                        }
                    }
                EXPECT_EQ(b->data, expected);
            }
}
