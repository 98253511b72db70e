// The object picture effects on a rendered layer: the fade, the title fade,
// the pixel effects, the colour control, and effects on a photo against
// ImageMagick.

#include "video/effects/ObjectPictureEffects.h"

#include "imaging/tests/PictureTestSupport.h"
#include "imaging/PictureEffects.h"
#include "imaging/PictureLoader.h"
#include "video/BlendLayer.h"
#include "video/StopWatch.h"
#include "video/VideoFields.h"
#include "video/effects/ColourControl.h"
#include "video/effects/PixelEffects.h"
#include "video/tests/RenderFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace vistrel {
namespace {

using namespace vistrel::testing;

using Layer = DibPtr;

Layer FilledLayer(int width, int height, uint8_t b, uint8_t g, uint8_t r)
{
    PackedDIB* dib = nullptr;
    AllocFrameDIB(dib, width, height, 24);
    FillDIB24(dib, b, g, r);
    return Layer(dib);
}

class ObjectEffects : public RenderFixture {
protected:
    PlayListEntry* Object(int32_t start = 0, int32_t end = 44100 * 4)
    {
        return Slideshow().AddObject(0, start, end);
    }
    SampleInfo* Track() { return Slideshow().Track(0); }
    static void On(PlayListEntry* object, int key, int32_t value = 0)
    {
        object->effectSwitches.SetBit(key);
        object->effectParameters[key] = value;
    }
    void Apply(PackedDIB* layer, PlayListEntry* object, int32_t time, int32_t flags = 0)
    {
        win::RECT const area { 0, 0, DIBWidth(layer), DIBHeight(layer) };
        RenderEffects().ApplyObjectPictureEffects(layer, nullptr, area, nullptr, object, Track(), time, 1, flags);
    }
};

TEST_F(ObjectEffects, HalfwayThroughAOneSecondFadeInHalvesTheLayer)
{
    PlayListEntry* object = Object(44100);
    object->fadeIn = 44100;
    Layer layer = FilledLayer(5, 3, 200, 100, 7);
    Apply(layer.get(), object, 44100 + 22050);
    EXPECT_EQ(GlobalAlpha(), 127);
    // x = 32767.5: the factor 128 of 256, each byte halved and rounded.
    EXPECT_EQ(PixelAt(layer.get(), 4, 2), (std::array<int, 3> { 100, 50, 4 }));

    // After the fade the layer is left at full level.
    Layer full = FilledLayer(5, 3, 200, 100, 7);
    Apply(full.get(), object, 44100 * 3);
    EXPECT_EQ(GlobalAlpha(), 255);
    EXPECT_EQ(PixelAt(full.get(), 0, 0), (std::array<int, 3> { 200, 100, 7 }));

    // Flags bit 0: no fade at all.
    Layer unfaded = FilledLayer(5, 3, 200, 100, 7);
    Apply(unfaded.get(), object, 44100 + 22050, 1);
    EXPECT_EQ(PixelAt(unfaded.get(), 0, 0), (std::array<int, 3> { 200, 100, 7 }));
}

// Every fifth run writes the average, minimum and maximum into the
// performance display once it exists, and the statistics restart.
TEST_F(ObjectEffects, EveryFifthRunReportsItsTimesAndRestarts)
{
    VideoPerformanceTexts& texts = TheVideoPerformanceTexts();
    VideoPerformanceTexts const saved = texts;
    texts.created = true;
    texts.effects.clear();
    PlayListEntry* object = Object();
    On(object, kParamInverse);
    Layer layer = FilledLayer(640, 480, 200, 100, 7);
    // Runs without a layer are not timed.
    win::RECT const area { 0, 0, 640, 480 };
    RenderEffects().ApplyObjectPictureEffects(nullptr, nullptr, area, nullptr, object, Track(), 0, 1, 0);
    int32_t const before = EffectTiming().count;
    for (int i = before; i < 4; ++i)
        Apply(layer.get(), object, 100);
    EXPECT_EQ(EffectTiming().count, 4);
    EXPECT_TRUE(texts.effects.empty());
    double const sum = EffectTiming().sum;
    EXPECT_GT(sum, 0.0);
    EXPECT_LE(EffectTiming().minimum, EffectTiming().maximum);
    Apply(layer.get(), object, 100);
    EXPECT_EQ(EffectTiming().count, 0);
    EXPECT_EQ(EffectTiming().minimum, 1e32);
    ASSERT_EQ(texts.effects.size(), 32u) << texts.effects; // "%8.4lf  (%8.4lf ,%8.4lf  )"
    double average = 0, minimum = 0, maximum = 0;
    ASSERT_EQ(std::sscanf(texts.effects.c_str(), "%lf  (%lf ,%lf  )", &average, &minimum, &maximum), 3);
    EXPECT_LE(minimum, average);
    EXPECT_LE(average, maximum);
    EXPECT_GE(average * 5, sum);
    texts = saved;
}

TEST_F(ObjectEffects, FadeLevelFollowsVideoLevelTrackLevelAndFadeOut)
{
    PlayListEntry* object = Object(0, 44100);
    EXPECT_DOUBLE_EQ(FadeLevel(object, Track(), 100), 65535);
    On(object, kParamVideoLevel, 32767);
    EXPECT_DOUBLE_EQ(FadeLevel(object, Track(), 100), 65534);
    object->effectSwitches.Init(0, 0, 0, 0);
    object->fadeOut = 4410;
    EXPECT_NEAR(FadeLevel(object, Track(), 44100 - 441), 6553.5, 1e-6);
    Track()->volume = 0; // half level
    EXPECT_NEAR(FadeLevel(object, Track(), 100), 32768, 1e-6);
}

// A title's record takes the fade; its pixels stay.
class TitleRecords : public MediaFrameSource {
public:
    bool SetTitleOpacity(PlayListEntry*, double value) override
    {
        opacity = value;
        return true;
    }
    double opacity = -1;
};

TEST_F(ObjectEffects, ATitleIsNotScaledItsRecordCarriesTheFade)
{
    ProjektInfo* title = PictureProject("xc:white", 4, 4, kSampleTitle);
    PlayListEntry* object = AddPicture(0, title, 0, 88200);
    object->fadeIn = 44100;
    alignas(8) static std::byte record[136];
    object->titleData = reinterpret_cast<TitleRecord*>(record);
    TitleRecords records;
    RegisterMediaFrameSource(&records);
    Layer layer = FilledLayer(4, 4, 90, 90, 90);
    Apply(layer.get(), object, 22050);
    RegisterMediaFrameSource(nullptr);
    object->titleData = nullptr;
    EXPECT_NEAR(records.opacity, 32767.5, 1e-6);
    EXPECT_EQ(GlobalAlpha(), 127);
    EXPECT_EQ(PixelAt(layer.get(), 1, 1), (std::array<int, 3> { 90, 90, 90 }));
}

TEST_F(ObjectEffects, QuantizeStrongAndColourShifts)
{
    PlayListEntry* object = Object();
    On(object, kParamQuantizeStrong);
    PackedDIB* dib = nullptr;
    AllocFrameDIB(dib, 256, 1, 24);
    Layer ramp(dib);
    for (int i = 0; i < 256; ++i)
        std::fill_n(PackedDIBPixels(dib) + 3 * i, 3, uint8_t(i));
    Apply(ramp.get(), object, 0);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(PixelAt(ramp.get(), i, 0)[1], i >= 128 ? 255 : 0) << i;

    struct Case {
        int key;
        std::array<int, 3> bgr;
    };
    for (Case c : { Case { kParamColourShift1, { 0, 255, 0 } }, Case { kParamColourShift2, { 255, 0, 0 } } }) {
        PlayListEntry* shifted = Object();
        On(shifted, c.key);
        Layer red = FilledLayer(3, 2, 0, 0, 255);
        Apply(red.get(), shifted, 0);
        EXPECT_EQ(PixelAt(red.get(), 2, 1), c.bgr) << c.key;
    }
}

TEST_F(ObjectEffects, GreyscaleAndColourBalance)
{
    PlayListEntry* object = Object();
    object->flags4 |= kVideoGreyscale;
    Layer layer = FilledLayer(3, 3, 30, 60, 120);
    PaletteAndGreyscale(layer.get(), object);
    EXPECT_EQ(PixelAt(layer.get(), 0, 0), (std::array<int, 3> { 70, 70, 70 }));

    // Red alone at +1: red gets offset 220 and scale 35, then the luminance
    // is put back through green.
    PlayListEntry* balanced = Object();
    On(balanced, kParamRed, 32767);
    Layer grey = FilledLayer(2, 2, 100, 100, 100);
    ColourBalance(grey.get(), balanced, 0);
    auto const p = PixelAt(grey.get(), 1, 1);
    EXPECT_GT(p[2], p[1]);
    double const luma = 0.587 * p[1] + 0.299 * p[2] + 0.114 * p[0];
    EXPECT_NEAR(luma, 100, 1.5);
}

TEST_F(ObjectEffects, ColourSelectionKeepsTheChangeOnlyOnSelectedColours)
{
    PlayListEntry* object = Object();
    On(object, kParamBrightness, -16384); // halves every byte
    std::vector<uint8_t> table(768, 0);
    table[255] = 255; // red 255 selected
    for (int i = 0; i < 256; ++i)
        table[256 + i] = table[512 + i] = 255;
    object->colourTable = table.data();
    Layer layer = FilledLayer(4, 2, 0, 0, 255);
    // The left half is grey: not selected, so it returns unchanged.
    for (int y = 0; y < 2; ++y)
        std::fill_n(PackedDIBPixels(layer.get()) + y * DIBRowStride(4, 24), 6, uint8_t(200));
    DoColorControl(layer.get(), nullptr, object, Track(), 0);
    object->colourTable = nullptr;
    EXPECT_EQ(PixelAt(layer.get(), 0, 0), (std::array<int, 3> { 200, 200, 200 }));
    EXPECT_EQ(PixelAt(layer.get(), 3, 0), (std::array<int, 3> { 0, 0, 127 }));
}

TEST_F(ObjectEffects, RowPairSmoothingDrawsDifferingRowsTogether)
{
    Layer layer = FilledLayer(2, 2, 0, 0, 0);
    std::fill_n(PackedDIBPixels(layer.get()), 6, uint8_t(200)); // stored row 0 (the pair's upper)
    RowPairSmoothing(layer.get());
    // d = min(127, 600 x 128 / 256) = 127; the lower row first, then the
    // upper one from the lower's new value.
    int const lower = (127 * 200 + 129 * 0 + 128) / 256;
    int const upper = (127 * lower + 129 * 200 + 128) / 256;
    EXPECT_EQ(PackedDIBPixels(layer.get())[0], upper);
    EXPECT_EQ(PackedDIBPixels(layer.get())[DIBRowStride(2, 24)], lower);
}

// Rows that agree keep their levels in every form: white stays 255 and no
// flat level darkens.
TEST(RowPairSmoothingForms, FlatRowsKeepTheirLevels)
{
    for (KernelVariant variant : { KernelVariant::Plain, KernelVariant::Avx2 })
        for (int level : { 0, 1, 17, 128, 254, 255 }) {
            Layer layer = FilledLayer(70, 4, uint8_t(level), uint8_t(level), uint8_t(level));
            RowPairSmoothing(layer.get(), variant);
            const uint8_t* p = PackedDIBPixels(layer.get());
            int64_t const stride = DIBRowStride(70, 24);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 3 * 70; ++x)
                    ASSERT_EQ(p[y * stride + x], level) << "level " << level << " at " << x << ", " << y;
        }
}

// The 32- and 16-pixel forms give the reference form's bytes (a row is
// taken 32 pixels at a time, then 16, then one by one, so the widths reach
// each form): random rows (the
// full range of differences, from equal pairs to the clamp at 127) at
// widths around the 16-pixel steps and an odd row count, whose last row
// has no partner and stays as it was.
TEST(RowPairSmoothingForms, WideFormsEqualTheReference)
{
    std::mt19937 random(7);
    for (int width : { 1, 5, 15, 16, 17, 31, 32, 33, 47, 48, 63, 70, 1920 }) {
        for (int spread : { 0, 8, 60, 255 }) {
            Layer plain = FilledLayer(width, 5, 0, 0, 0);
            Layer fast = FilledLayer(width, 5, 0, 0, 0);
            uint8_t* p = PackedDIBPixels(plain.get());
            int64_t const stride = DIBRowStride(width, 24);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 3 * width; ++x) {
                    int const base = int(random() % 256);
                    int const v = y % 2 ? base : std::clamp(base + int(random() % (2 * spread + 1)) - spread, 0, 255);
                    p[y * stride + x] = uint8_t(v);
                }
            std::copy_n(p, 5 * stride, PackedDIBPixels(fast.get()));
            RowPairSmoothing(plain.get(), KernelVariant::Plain);
            RowPairSmoothing(fast.get(), KernelVariant::Avx2);
            ASSERT_TRUE(std::equal(p, p + 5 * stride, PackedDIBPixels(fast.get())))
                << "width " << width << ", spread " << spread;
        }
    }
}

// The 16-byte form of the fade's darkening gives the byte loop's result for
// every factor, at widths whose rows end off the 16-byte steps.
TEST(ScaleByFactorForms, SixteenAtATimeEqualsTheByteLoop)
{
    std::mt19937 random(11);
    for (int width : { 1, 5, 6, 17, 70 })
        for (int32_t a : { -3, 0, 1, 77, 128, 200, 254, 255, 256 }) {
            Layer plain = FilledLayer(width, 3, 0, 0, 0);
            Layer fast = FilledLayer(width, 3, 0, 0, 0);
            size_t const bytes = size_t(DIBRowStride(width, 24) * 3);
            for (size_t i = 0; i < bytes; ++i)
                PackedDIBPixels(plain.get())[i] = PackedDIBPixels(fast.get())[i] = uint8_t(random());
            ScaleByFactor(plain.get(), a, KernelVariant::Plain);
            ScaleByFactor(fast.get(), a, KernelVariant::Sse2);
            ASSERT_TRUE(std::equal(PackedDIBPixels(plain.get()), PackedDIBPixels(plain.get()) + bytes,
                PackedDIBPixels(fast.get())))
                << "width " << width << ", a " << a;
        }
}

class ObjectEffectsPhoto : public ObjectEffects {
protected:
    void SetUp() override
    {
        ObjectEffects::SetUp();
        ASSERT_TRUE(HaveTools({ "convert" }));
        source = (m_dir / "rose.png").string();
        ASSERT_TRUE(RunTool({ "convert", "rose:", source }));
        std::vector<uint8_t> const bgr = MagickBgr(source, m_dir / "rose.bgr");
        ASSERT_EQ(bgr.size(), 70u * 46 * 3);
        PackedDIB* dib = nullptr;
        AllocFrameDIB(dib, 70, 46, 24);
        photo.reset(dib);
        for (int y = 0; y < 46; ++y)
            std::copy_n(bgr.data() + 3 * 70 * y, 3 * 70, PackedDIBPixels(dib) + (45 - y) * DIBRowStride(70, 24));
    }
    std::vector<uint8_t> Magick(const std::vector<std::string>& operation)
    {
        std::vector<std::string> args { "convert", source };
        args.insert(args.end(), operation.begin(), operation.end());
        args.push_back("png:" + (m_dir / "out.png").string());
        EXPECT_TRUE(RunTool(args));
        return MagickBgr(m_dir / "out.png", m_dir / "out.bgr");
    }
    int MaxDifference(const std::vector<uint8_t>& expected)
    {
        std::vector<uint8_t> const got = TopDownBgr(photo.get(), PackedDIBPixels(photo.get()));
        EXPECT_EQ(got.size(), expected.size());
        int worst = 0;
        for (size_t i = 0; i < std::min(got.size(), expected.size()); ++i)
            worst = std::max(worst, std::abs(int(got[i]) - int(expected[i])));
        return worst;
    }
    std::string source;
    Layer photo;
};

TEST_F(ObjectEffectsPhoto, InverseMatchesNegate)
{
    PlayListEntry* object = Object();
    On(object, kParamInverse);
    Apply(photo.get(), object, 0);
    EXPECT_EQ(MaxDifference(Magick({ "-negate" })), 0);
}

TEST_F(ObjectEffectsPhoto, QuantizeStrongMatchesThreshold)
{
    PlayListEntry* object = Object();
    On(object, kParamQuantizeStrong);
    Apply(photo.get(), object, 0);
    EXPECT_EQ(MaxDifference(Magick({ "-channel", "RGB", "-threshold", "50%" })), 0);
}

TEST_F(ObjectEffectsPhoto, DarkeningBrightnessMatchesMultiply)
{
    PlayListEntry* object = Object();
    On(object, kParamBrightness, -8192); // factor 0.75
    Apply(photo.get(), object, 0);
    EXPECT_LE(MaxDifference(Magick({ "-evaluate", "multiply", "0.75" })), 1);
}

TEST_F(ObjectEffectsPhoto, FadeMatchesMultiply)
{
    PlayListEntry* object = Object(0, 44100 * 2);
    object->fadeIn = 44100;
    // x = 16383.75: the blend alpha 63, the layer scaled by the fade's share
    // 0.25 (64 of 256).
    Apply(photo.get(), object, 11025);
    EXPECT_EQ(GlobalAlpha(), 63);
    EXPECT_LE(MaxDifference(Magick({ "-evaluate", "multiply", "0.25" })), 1);
}

// Solarize, posterize, saturation and colour angle without an alpha plane
// work on the layer in place: the same bytes, row padding included, as the
// toolkit's effect on its copy of the layer.
TEST_F(ObjectEffects, ToolkitColourEffectsInPlaceGiveTheToolkitsBytes)
{
    struct Case {
        const char* name;
        int key;
        int32_t value;
        ToolkitStatus (*effect)(ToolkitBitmap&, int32_t);
        int32_t argument; ///< what the switch's value gives the toolkit
    };
    Case const cases[] = {
        { "solarize", kParamSolarize, 0, SolarizeBitmap, 255 - (0 * 255 / 65536 + 128) },
        { "solarize -20000", kParamSolarize, -20000, SolarizeBitmap, 255 - (-20000 * 255 / 65536 + 128) },
        { "posterize", kParamPosterize, 0, PosterizeBitmap, 66 - 32 },
        { "posterize 30000", kParamPosterize, 30000, PosterizeBitmap, 66 - int32_t(30000 * 0.000946044921875 + 32) },
        { "saturation 8000", kParamSaturation, 8000, ChangeBitmapSaturation, int32_t(8000 * 0.030517578125) },
        { "saturation -20000", kParamSaturation, -20000, ChangeBitmapSaturation, int32_t(-20000 * 0.030517578125) },
        { "colour angle 8000", kParamColorAngle, 8000, ChangeBitmapHue, 8000 * 180 / 32768 },
        { "colour angle -30000", kParamColorAngle, -30000, ChangeBitmapHue, -30000 * 180 / 32768 },
    };
    std::mt19937 random(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 37 pixels: each row ends in a byte of padding.
        Layer layer = FilledLayer(37, 5, 0, 0, 0);
        size_t const bytes = size_t(DIBRowStride(37, 24) * 5);
        for (size_t i = 0; i < bytes; ++i)
            PackedDIBPixels(layer.get())[i] = uint8_t(random());
        Layer expected = FilledLayer(37, 5, 0, 0, 0);
        std::copy_n(PackedDIBPixels(layer.get()), bytes, PackedDIBPixels(expected.get()));
        ToolkitBitmapPtr bitmap = DIBToLeadBitmap(expected.get(), PackedDIBPixels(expected.get()), nullptr, nullptr, false);
        ASSERT_TRUE(bitmap);
        ASSERT_EQ(c.effect(*bitmap, c.argument), ToolkitStatus::Success);
        LeadBitmapToDIB(PackedDIBPixels(expected.get()), nullptr, nullptr, std::move(bitmap));
        PlayListEntry* object = Object();
        On(object, c.key, c.value);
        DoColorControl(layer.get(), nullptr, object, Track(), 0);
        EXPECT_TRUE(std::equal(PackedDIBPixels(layer.get()), PackedDIBPixels(layer.get()) + bytes,
            PackedDIBPixels(expected.get())));
    }
}

// The fade's darkening folded into row-pair smoothing's pass gives the
// bytes of the two passes one after the other (the reference forms), for
// every factor and an odd row count (its last row only darkened).
TEST(RowPairSmoothingForms, DarkenedInTheSamePassEqualsTheTwoPasses)
{
    std::mt19937 random(13);
    for (int width : { 5, 33, 70 })
        for (int height : { 4, 5 })
            for (int32_t a : { -3, 0, 1, 77, 128, 255, 256 })
                for (KernelVariant variant : { KernelVariant::Plain, KernelVariant::Avx2 }) {
                    Layer twoPasses = FilledLayer(width, height, 0, 0, 0);
                    Layer onePass = FilledLayer(width, height, 0, 0, 0);
                    size_t const bytes = size_t(DIBRowStride(width, 24) * height);
                    uint8_t* p = PackedDIBPixels(twoPasses.get());
                    for (size_t i = 0; i < bytes; ++i)
                        p[i] = PackedDIBPixels(onePass.get())[i] = uint8_t(random());
                    ScaleByFactor(twoPasses.get(), a, KernelVariant::Plain);
                    RowPairSmoothing(twoPasses.get(), KernelVariant::Plain);
                    ScaleAndSmoothRowPairs(onePass.get(), a, variant);
                    ASSERT_TRUE(std::equal(p, p + bytes, PackedDIBPixels(onePass.get())))
                        << "width " << width << ", height " << height << ", a " << a;
                }
}

// The fade and the row-pair smoothing made row by row as the placement
// hands the rows over, from the top row down, give the bytes of the passes
// over the whole layer: odd widths (padded rows), one, odd and even row
// counts, with and without the smoothing, every form.
TEST(RowPairSmoothingForms, FinishedRowByRowEqualsThePassOverTheLayer)
{
    std::mt19937 random(29);
    for (int width : { 5, 33, 70 })
        for (int height : { 1, 4, 5 })
            for (int32_t a : { -3, 0, 77, 255, 256 })
                for (bool smooth : { false, true })
                    for (KernelVariant variant : { KernelVariant::Plain, KernelVariant::Sse2, KernelVariant::Avx2 }) {
                        Layer whole = FilledLayer(width, height, 0, 0, 0);
                        Layer byRow = FilledLayer(width, height, 0, 0, 0);
                        int64_t const stride = DIBRowStride(width, 24);
                        size_t const bytes = size_t(stride * height);
                        uint8_t* p = PackedDIBPixels(whole.get());
                        uint8_t* q = PackedDIBPixels(byRow.get());
                        for (size_t i = 0; i < bytes; ++i)
                            p[i] = q[i] = uint8_t(random());
                        if (smooth)
                            ScaleAndSmoothRowPairs(whole.get(), a, KernelVariant::Plain);
                        else
                            ScaleByFactor(whole.get(), a, KernelVariant::Plain);
                        LayerRowFinish finish { a, smooth, width, height, stride, variant };
                        for (int32_t row = height - 1; row >= 0; --row)
                            FinishLayerRow(&finish, q + row * stride, row);
                        EXPECT_EQ(finish.rows, height);
                        ASSERT_TRUE(std::equal(p, p + bytes, q)) << "width " << width << ", height " << height
                                                                 << ", a " << a << ", smoothed " << smooth
                                                                 << ", variant " << int(variant);
                    }
}

} // namespace
} // namespace vistrel
