#include "video/BlendLayer.h"

#include "video/BlendKernels.h"
#include "video/StillTitleLayer.h"
#include "video/VideoFields.h"
#include "video/tests/RenderFixture.h"

#include <algorithm>
#include <vector>

namespace vistrel {
namespace {

using testing::PixelAt;
using Bgr = std::array<int, 3>;

// One frame pixel and one layer pixel of a 1 x 1 frame, a mask byte and the
// object's mode and settings.
struct BlendCase {
    const char* name;
    uint32_t mode;
    Bgr frame;
    Bgr layer;
    int mask; ///< -1: no mask
    int alpha;
    Bgr want;
};

// Blue key thresholds 90/80 percent (459/408 on the key scale), colour
// range 100..120 on every channel.
const BlendCase kBlendCases[] = {
    { "BlueKeyPureBlueIsTransparent", kVideoBlueKey, { 10, 20, 30 }, { 255, 0, 0 }, -1, 255, { 10, 20, 30 } },
    { "BlueKeyRedIsOpaque", kVideoBlueKey, { 10, 20, 30 }, { 0, 0, 255 }, -1, 255, { 0, 0, 255 } },
    // Measure 2 x 200 - 0 - 0 = 400 <= 408: opaque.
    { "BlueKeyBelowLowerIsOpaque", kVideoBlueKey, { 10, 20, 30 }, { 200, 0, 0 }, -1, 255, { 200, 0, 0 } },
    // Measure 440: t = (440 - 408) x (16777216 / 51) / 65536 = 160; layer
    // blue halved to 110: (160 x 10 + 96 x 110) / 256 = 47.
    { "BlueKeySoftZone", kVideoBlueKey, { 10, 20, 30 }, { 220, 0, 0 }, -1, 255, { 47, 12, 18 } },
    { "ColourRangeRed96Transparent", kVideoColourRangeKey, { 1, 2, 3 }, { 110, 110, 96 }, -1, 255, { 1, 2, 3 } },
    { "ColourRangeRed95Transparent", kVideoColourRangeKey, { 1, 2, 3 }, { 110, 110, 95 }, -1, 255, { 1, 2, 3 } },
    { "ColourRangeRed94Through", kVideoColourRangeKey, { 1, 2, 3 }, { 110, 110, 94 }, -1, 255, { 110, 110, 94 } },
    { "Mask253TakesLayer", kVideoBlueKey, { 10, 20, 30 }, { 200, 100, 50 }, 253, 255, { 200, 100, 50 } },
    { "Mask2KeepsFrame", kVideoBlueKey, { 10, 20, 30 }, { 200, 100, 50 }, 2, 255, { 10, 20, 30 } },
    // w = (128 x 66841 - 133682) >> 16 = 128: the average.
    { "Mask128Halves", kVideoBlueKey, { 10, 20, 30 }, { 210, 120, 50 }, 128, 255, { 110, 70, 40 } },
    { "AlphaZeroMaskedKeepsFrame", kVideoBlueKey, { 10, 20, 30 }, { 200, 100, 50 }, 255, 0, { 10, 20, 30 } },
    { "AlphaZeroKeyedKeepsFrame", kVideoBlueKey, { 10, 20, 30 }, { 0, 0, 255 }, -1, 0, { 10, 20, 30 } },
    { "NoModeAddsWhiteStaysWhite", 0, { 10, 20, 30 }, { 255, 255, 255 }, -1, 255, { 255, 255, 255 } },
    { "NoModeAddsSaturating", 0, { 100, 200, 30 }, { 100, 100, 30 }, -1, 255, { 200, 255, 60 } },
    { "OpaqueCopies", kVideoOpaque, { 10, 20, 30 }, { 1, 2, 3 }, -1, 255, { 1, 2, 3 } },
    // frame x (255 - 128) / 256 + layer: 100 x 127 / 256 = 49, + 50.
    { "OpaqueHalfAlpha", kVideoOpaque, { 100, 100, 100 }, { 50, 50, 50 }, -1, 128, { 99, 99, 99 } },
};

class BlendTable : public testing::RenderFixture, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(BlendTable, PutsTheLayerOverTheFrame)
{
    const BlendCase& c = GetParam();
    {
        PlayListEntry* object = Slideshow().AddObject(0, 0, 100);
        object->flags4 = c.mode;
        SetBlueKeyThresholds(*object, 90, 80);
        SetColourRangeLimits(*object, { 100, 120, 100, 120, 100, 120 });
        // Seventeen pixels, so that the vector kernels run too.
        PackedDIB* frame = AllocClearedFrameDIB(17, 1, 24);
        PackedDIB* layer = AllocClearedFrameDIB(17, 1, 24);
        PackedDIB* mask = AllocClearedFrameDIB(17, 1, 8);
        for (int x = 0; x < 17; ++x)
            for (int k = 0; k < 3; ++k) {
                PackedDIBPixels(frame)[x * 3 + k] = uint8_t(c.frame[size_t(k)]);
                PackedDIBPixels(layer)[x * 3 + k] = uint8_t(c.layer[size_t(k)]);
            }
        std::memset(PackedDIBPixels(mask), std::max(0, c.mask), 20);
        if (c.mask >= 0)
            SecondVideoFlags(*object) |= kVideoMaskBuilt;
        SetGlobalAlpha(c.alpha);
        BlendLayer(frame, layer, c.mask >= 0 ? mask : nullptr, nullptr, nullptr, object, nullptr);
        for (int x : { 0, 16 })
            EXPECT_EQ(PixelAt(frame, x, 0), c.want) << "pixel " << x;
        if (c.mask >= 0) {
            EXPECT_FALSE(SecondVideoFlags(*object) & kVideoMaskBuilt);
        }
        FreeFrameDIB(frame);
        FreeFrameDIB(layer);
        FreeFrameDIB(mask);
        SetGlobalAlpha(255);
    }
}

INSTANTIATE_TEST_SUITE_P(Blend, BlendTable, ::testing::ValuesIn(kBlendCases),
    [](const auto& info) { return std::string(info.param.name); });

using BlendRows = testing::RenderFixture;

// The addition made row by row as a placement hands the rows over (the top
// row first) gives BlendLayer's bytes: the clip's rows and columns only,
// clamped to the frame as the blend clamps it; an odd width (padded rows).
// Only a layer the blend adds is taken so.
TEST_F(BlendRows, AddedRowByRowEqualsTheBlend)
{
    PlayListEntry* object = Slideshow().AddObject(0, 0, 100);
    object->flags4 = 0;
    EXPECT_TRUE(BlendAddsLayer(*object, nullptr));
    int32_t const width = 37, height = 9;
    int32_t const rowBytes = (3 * width + 3) & ~3;
    PackedDIB* layer = AllocClearedFrameDIB(width, height, 24);
    PackedDIB* whole = AllocClearedFrameDIB(width, height, 24);
    PackedDIB* byRow = AllocClearedFrameDIB(width, height, 24);
    uint32_t seed = 7;
    auto next = [&] { return uint8_t((seed = seed * 1664525u + 1013904223u) >> 24); };
    win::RECT const clips[] = { { 0, 0, width, height }, { 3, 2, 30, 7 }, { -2, -1, 50, 20 }, { 5, 0, 5, height },
        { 0, 4, width, height }, { 36, 8, 37, 9 } };
    for (const win::RECT& clip : clips) {
        for (int32_t i = 0; i < rowBytes * height; ++i) {
            PackedDIBPixels(layer)[i] = next();
            PackedDIBPixels(whole)[i] = PackedDIBPixels(byRow)[i] = next();
        }
        BlendLayer(whole, layer, nullptr, nullptr, nullptr, object, &clip);
        for (int32_t row = height - 1; row >= 0; --row)
            AddLayerRow(byRow, PackedDIBPixels(layer) + row * rowBytes, row, &clip);
        EXPECT_TRUE(std::equal(PackedDIBPixels(whole), PackedDIBPixels(whole) + rowBytes * height,
            PackedDIBPixels(byRow)))
            << "clip " << clip.left << "," << clip.top << " .. " << clip.right << "," << clip.bottom;
    }
    for (uint32_t mode : { kVideoOpaque, kVideoBlueKey, kVideoRelief, kVideoColourRangeKey }) {
        object->flags4 = mode;
        EXPECT_FALSE(BlendAddsLayer(*object, nullptr)) << "mode " << mode;
    }
    FreeFrameDIB(layer);
    FreeFrameDIB(whole);
    FreeFrameDIB(byRow);
}

TEST(MatteMix, AboveTheHighThresholdShowsPictureBFully)
{
    // Thresholds 20..60 percent: lo = 51, hi = 153 on the 0..256 scale.
    uint8_t frame[12] = { 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10 };
    uint8_t const b[12] = { 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200 };
    // Channel sums: 750 (above), 0 (below), 300 (between).
    uint8_t const matte[12] = { 250, 250, 250, 0, 0, 0, 100, 100, 100, 0, 0, 0 };
    MatteMix(frame, b, matte, 3, 1, 12, 20, 60);
    EXPECT_EQ(frame[0], 200);
    EXPECT_EQ(frame[3], 10);
    // e = (65536 / 102) x 65536 / 765 = 55040; w = (300 - 152) x 55040 / 65536 = 124.
    EXPECT_EQ(frame[6], (10 * (256 - 124) + 200 * 124) / 256);
    // Equal thresholds of 50 percent: a ramp only three steps of the channel
    // sum wide, from 382 up.
    uint8_t frame2[12] = { 10, 10, 10, 10, 10, 10, 10, 10, 10 };
    uint8_t const matte2[12] = { 127, 127, 127, 128, 128, 128, 130, 130, 130 };
    MatteMix(frame2, b, matte2, 3, 1, 12, 50, 50);
    EXPECT_EQ(frame2[0], 10);
    EXPECT_EQ(frame2[6], 200);
}

// The row kernel against the pixel-by-pixel form, byte for byte, over every
// kind of ramp (rising, equal thresholds, the steepest, falling) and rows
// whose tails are not a whole group of 16 pixels.
TEST(MatteMix, EveryVariantGivesTheReferenceBytes)
{
    struct Thresholds {
        int32_t low, high;
    };
    Thresholds const ramps[] = { { 20, 60 }, { 50, 50 }, { 0, 100 }, { 0, 1 }, { 99, 100 }, { 100, 100 },
        { 0, 0 }, { 70, 30 }, { 33, 34 }, { 5, 95 } };
    uint32_t seed = 7;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int32_t width : { 1, 15, 16, 17, 47, 64 }) {
        int32_t const height = 5;
        int32_t const rowBytes = (3 * width + 3) & ~3;
        std::vector<uint8_t> a(size_t(rowBytes * height)), b(a.size()), matte(a.size());
        for (size_t i = 0; i < a.size(); ++i) {
            a[i] = uint8_t(next() >> 24);
            b[i] = uint8_t(next() >> 24);
            // Every channel sum is reached: plain grey steps as well as noise.
            matte[i] = i % 2 ? uint8_t(next() >> 24) : uint8_t((i / 3) % 256);
        }
        for (const Thresholds& t : ramps) {
            std::vector<uint8_t> plain = a, fast = a;
            MatteMix(plain.data(), b.data(), matte.data(), width, height, rowBytes, t.low, t.high,
                KernelVariant::Plain);
            MatteMix(fast.data(), b.data(), matte.data(), width, height, rowBytes, t.low, t.high,
                KernelVariant::Sse2);
            EXPECT_EQ(plain, fast) << "width " << width << ", thresholds " << t.low << ".." << t.high;
        }
    }
    // Every channel sum 0..765 against every weight step, on one long row.
    std::vector<uint8_t> a(3 * 766), b(3 * 766), matte(3 * 766);
    for (int32_t s = 0; s < 766; ++s)
        for (int c = 0; c < 3; ++c) {
            matte[size_t(3 * s + c)] = uint8_t(s / 3 + (c < s % 3 ? 1 : 0));
            a[size_t(3 * s + c)] = uint8_t(s * 7 + c);
            b[size_t(3 * s + c)] = uint8_t(255 - s * 5 - c);
        }
    for (const Thresholds& t : ramps) {
        std::vector<uint8_t> plain = a, fast = a;
        MatteMix(plain.data(), b.data(), matte.data(), 766, 1, 3 * 766, t.low, t.high, KernelVariant::Plain);
        MatteMix(fast.data(), b.data(), matte.data(), 766, 1, 3 * 766, t.low, t.high, KernelVariant::Sse2);
        EXPECT_EQ(plain, fast) << "thresholds " << t.low << ".." << t.high;
    }
}

// The alpha key's runs (transparent runs passed over, a title's runs at full
// alpha 32 and 16 pixels at a time) against the pixel-by-pixel form, byte for
// byte: every mask value, titles and keyed pictures, full and part alpha.
TEST(AlphaKeyWhereBlackIsTransparent, EveryVariantGivesTheReferenceBytes)
{
    uint32_t seed = 11;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int32_t width : { 1, 15, 16, 17, 40, 48, 300 }) {
        int32_t const height = 6;
        int32_t const rowBytes = (3 * width + 3) & ~3;
        int32_t const maskStride = (width + 3) & ~3;
        std::vector<uint8_t> frame(size_t(rowBytes * height)), layer(frame.size());
        std::vector<uint8_t> mask(size_t(maskStride * height));
        for (size_t i = 0; i < frame.size(); ++i) {
            frame[i] = uint8_t(next() >> 24);
            layer[i] = uint8_t(next() >> 24);
        }
        // Long transparent runs, every mask value in turn, and noise.
        for (size_t i = 0; i < mask.size(); ++i) {
            size_t const run = i / 32 % 3;
            mask[i] = run == 0 ? uint8_t(next() >> 30) : run == 1 ? uint8_t(i * 7) : uint8_t(next() >> 24);
        }
        for (bool title : { true, false })
            for (int32_t alpha : { 255, 254, 128, 1 }) {
                std::vector<uint8_t> plain = frame, fast = frame;
                BlendRegion const a { plain.data(), layer.data(), width, height, rowBytes };
                BlendRegion const b { fast.data(), layer.data(), width, height, rowBytes };
                AlphaKeyWhereBlackIsTransparent(a, mask.data(), maskStride, title, alpha, KernelVariant::Plain);
                AlphaKeyWhereBlackIsTransparent(b, mask.data(), maskStride, title, alpha, KernelVariant::Sse2);
                EXPECT_EQ(plain, fast) << "width " << width << (title ? ", title" : ", picture") << ", alpha "
                                       << alpha;
            }
    }
}

// A title's mask runs: every pixel above 2 in a run, mixed runs apart, a
// pixel in two runs opaque; and the title's key through the runs gives the
// bytes of the key through the whole region, for the whole frame and for
// clipped regions, at full and part alpha. The masks hold what a rendered
// title holds: long clear stretches, opaque strokes of every length, soft
// edges and single stray pixels.
TEST(AlphaKeyTitleRuns, GiveTheKeysBytesThroughTheWholeRegion)
{
    uint32_t seed = 5;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    struct Region {
        int32_t left, top, right, bottom; ///< top-down, as a clip
    };
    for (int32_t width : { 7, 16, 37, 333 }) {
        int32_t const height = 9;
        int32_t const rowBytes = (3 * width + 3) & ~3;
        int32_t const maskStride = (width + 3) & ~3;
        std::vector<uint8_t> frame(size_t(rowBytes * height)), layer(frame.size());
        std::vector<uint8_t> mask(size_t(maskStride * height), 0);
        for (size_t i = 0; i < frame.size(); ++i) {
            frame[i] = uint8_t(next() >> 24);
            layer[i] = uint8_t(next() >> 24);
        }
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width;) {
                // A stretch of one kind: clear (0..2), opaque (253..255),
                // soft (any value) or an opaque stroke with soft edges.
                int32_t const length = 1 + int32_t(next() >> 27);
                uint32_t const kind = next() >> 30;
                for (int32_t i = 0; i < length && x < width; ++i, ++x) {
                    uint8_t& k = mask[size_t(y * maskStride + x)];
                    uint32_t const r = next() >> 24;
                    k = kind == 0 ? uint8_t(r % 3)
                        : kind == 1 ? uint8_t(253 + r % 3)
                        : kind == 2 ? uint8_t(r)
                                    : (i == 0 || i + 1 == length ? uint8_t(r) : 255);
                }
            }
        std::vector<MaskRun> const runs = FindMaskRuns(mask.data(), width, height, maskStride);
        std::vector<int> mixedCover(size_t(maskStride * height)), cover(mixedCover.size());
        for (const MaskRun& run : runs) {
            ASSERT_TRUE(run.row >= 0 && run.row < height && run.left >= 0 && run.left < run.right
                && run.right <= width);
            for (int32_t x = run.left; x < run.right; ++x) {
                size_t const at = size_t(run.row * maskStride + x);
                ++cover[at];
                if (run.opaque) {
                    EXPECT_GE(mask[at], 253) << "an opaque run's pixel, row " << run.row << " pixel " << x;
                } else {
                    ++mixedCover[at];
                }
            }
        }
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                size_t const at = size_t(y * maskStride + x);
                if (mask[at] > 2) {
                    EXPECT_GE(cover[at], 1) << "row " << y << " pixel " << x << " mask " << int(mask[at]);
                }
                EXPECT_LE(mixedCover[at], 1) << "row " << y << " pixel " << x;
                if (cover[at] > 1) {
                    EXPECT_GE(mask[at], 253) << "row " << y << " pixel " << x;
                }
            }
        Region const regions[] = { { 0, 0, width, height }, { 1, 2, width - 1, height - 3 },
            { width / 2, 0, width, height / 2 } };
        for (const Region& c : regions)
            for (int32_t alpha : { 255, 254, 100 }) {
                int32_t const first = height - c.bottom;
                size_t const offset = size_t(first * rowBytes + 3 * c.left);
                std::vector<uint8_t> whole = frame, through = frame;
                BlendRegion const a { whole.data() + offset, layer.data() + offset, c.right - c.left,
                    c.bottom - c.top, rowBytes };
                BlendRegion const b { through.data() + offset, layer.data() + offset, c.right - c.left,
                    c.bottom - c.top, rowBytes };
                const uint8_t* m = mask.data() + first * maskStride + c.left;
                AlphaKeyWhereBlackIsTransparent(a, m, maskStride, true, alpha, KernelVariant::Plain);
                AlphaKeyTitleRuns(b, m, maskStride, c.left, first, runs, alpha);
                EXPECT_EQ(whole, through) << "width " << width << ", region " << c.left << "," << c.top << " to "
                                          << c.right << "," << c.bottom << ", alpha " << alpha;
            }
    }
}

TEST(BlendLayerRules, ClampRectKeepsInsideValues)
{
    win::RECT const clip { -5, 300, 400, 100 };
    win::RECT const r = ClampRect(&clip, 320, 240);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 320);
    EXPECT_EQ(r.bottom, 100);
    win::RECT const whole = ClampRect(nullptr, 32, 24);
    EXPECT_EQ(whole.right, 32);
    EXPECT_EQ(whole.bottom, 24);
}

TEST(BlendLayerRules, VectorAndPlainKernelsWriteTheSameBytes)
{
    std::vector<uint8_t> frame(3 * 37 * 3 + 16), layer(frame.size());
    for (size_t i = 0; i < frame.size(); ++i) {
        frame[i] = uint8_t(i * 37 + 11);
        layer[i] = uint8_t(i * 91 + 5);
    }
    for (int alpha : { 255, 200, 17 }) {
        std::vector<uint8_t> plain = frame, vector = frame;
        BlendRegion a { plain.data(), layer.data(), 37, 3, 37 * 3 };
        BlendRegion b { vector.data(), layer.data(), 37, 3, 37 * 3 };
        OpaqueBlend(a, alpha, KernelVariant::Plain);
        OpaqueBlend(b, alpha, KernelVariant::Sse2);
        EXPECT_EQ(plain, vector) << alpha;
        AddBlend(a, KernelVariant::Plain);
        AddBlend(b, KernelVariant::Sse2);
        EXPECT_EQ(plain, vector) << alpha;
    }
}

} // namespace
} // namespace vistrel
