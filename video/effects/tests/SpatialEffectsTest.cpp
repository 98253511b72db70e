// The static effect group, the frame-history effects, the palette step, the
// key masks and the neighbourhood filters, run through the renderer's
// effect path on the rose photo and checked against ImageMagick and OpenCV.

#include "imaging/PalEffect.h"
#include "imaging/tests/PictureTestSupport.h"
#include "platform/ProgramFolder.h"
#include "video/VideoFields.h"
#include "video/effects/FrameHistoryEffects.h"
#include "video/effects/KeyMask.h"
#include "video/effects/ObjectPictureEffects.h"
#include "video/effects/SpatialEffects.h"
#include "video/tests/RenderFixture.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace vistrel {
namespace {

using namespace vistrel::testing;

using Layer = DibPtr;

// Runs picture effects on a 70 x 46 photo and compares the resulting bytes with ImageMagick,
// OpenCV or a formula worked out in the test. SetUp fetches the photo once as tight rows, top row
// first; Photo copies it into a fresh layer, On switches an effect on, Apply sends the layer
// through the renderer, and Bgr reads it back in the first layout. The key mask and edge
// sharpening tests call their functions directly. Frame histories and the palette effect live
// outside the fixture, so they are cleared around the tests to keep one from colouring the next.
class EffectsOnRose : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        ASSERT_TRUE(HaveTools({ "convert" }));
        rose = MagickBgr("rose:", dir / "rose.bgr");
        // Photo copies fixed row lengths without looking at the size, so a short conversion has to
        // stop the test here.
        ASSERT_EQ(rose.size(), 70u * 46 * 3);
        ResetFrameHistories();
    }
    void TearDown() override
    {
        ResetFrameHistories();
        DeleteGlobalPalEffect();
        RenderFixture::TearDown();
    }
    Layer Photo() const
    {
        PackedDIB* dib = nullptr;
        AllocFrameDIB(dib, 70, 46, 24);
        // The photo has its top row first and no padding, while the layer has its bottom row first
        // and rows padded from 210 to 212 bytes. Row y therefore goes to stored row 45 - y.
        for (int y = 0; y < 46; ++y)
            std::copy_n(rose.data() + 3 * 70 * y, 3 * 70, PackedDIBPixels(dib) + (45 - y) * DIBRowStride(70, 24));
        return Layer(dib);
    }
    PlayListEntry* Object() { return Slideshow().AddObject(0, 0, 44100 * 4); }
    // Both halves are needed: 0 is a working setting in the middle of the range, not "off", so
    // only the switch tells that the effect runs.
    static void On(PlayListEntry* object, int key, int32_t value = 0)
    {
        object->effectSwitches.SetBit(key);
        object->effectParameters[key] = value;
    }
    // The time stays 0 unless a test gives one. Frame histories still move on, since they advance
    // with each call; the echo test sends three frames this way.
    void Apply(PackedDIB* layer, PlayListEntry* object, int32_t time = 0, PackedDIB* mask = nullptr,
        int32_t layerIndex = 1)
    {
        win::RECT const area { 0, 0, DIBWidth(layer), DIBHeight(layer) };
        win::RECT clip = area;
        RenderEffects().ApplyObjectPictureEffects(
            layer, mask, area, &clip, object, Slideshow().Track(0), time, layerIndex, 0);
    }
    // Returns raw 8-bit BGR with the top row first, the layout Bgr gives, so the two compare byte
    // by byte. The size follows the operation: a crop scaled to one pixel returns 3 bytes. Each
    // call overwrites the same output file.
    std::vector<uint8_t> Magick(const std::vector<std::string>& operation)
    {
        std::vector<std::string> args { "convert", "rose:" };
        args.insert(args.end(), operation.begin(), operation.end());
        args.insert(args.end(), { "-depth", "8", "bgr:" + (dir / "want.bgr").string() });
        EXPECT_TRUE(RunTool(args));
        return ReadAllBytes(dir / "want.bgr");
    }
    // Gives the largest difference of any byte. A border of 1 leaves out the outermost pixel on
    // each side, for filters that treat the picture's edge differently from the reference.
    static int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int border = 0)
    {
        EXPECT_EQ(a.size(), b.size());
        int worst = 0;
        for (int y = border; y < 46 - border; ++y)
            for (int x = 3 * border; x < 3 * (70 - border); ++x) {
                size_t const i = size_t(y) * 210 + x;
                // A failed size check above does not end the function, so this keeps the reads
                // inside both vectors.
                if (i < std::min(a.size(), b.size()))
                    worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
            }
        return worst;
    }
    static std::vector<uint8_t> Bgr(PackedDIB* layer) { return TopDownBgr(layer, PackedDIBPixels(layer)); }
    void MakePaletteTable()
    {
        std::filesystem::create_directories(ProgramFolder() / "Bitmaps");
        table = ProgramFolder() / "Bitmaps" / "Palette.bmp";
        // The exclamation mark forces 768 x 260 whatever the photo's proportions. The 768 columns
        // take every sum of three bytes, 0 to 765, looked up at 767 - sum. The file has to be
        // there before the palette effect is created.
        ASSERT_TRUE(RunTool({ "convert", "rose:", "-resize", "768x260!", "-type", "TrueColor", "bmp3:" + table.string() }));
        CreateGlobalPalEffect();
        ASSERT_TRUE(GlobalPalEffect()->Loaded());
    }
    TempDir dir;
    std::vector<uint8_t> rose;
    std::filesystem::path table;
};

TEST_F(EffectsOnRose, ReflectionsAndKaleidoscopeMatchImageMagick)
{
    struct Case {
        int key;
        std::vector<std::string> magick;
    };
    // The last two cases keep only part of the photo. The left half, or the top left quarter, is
    // cut out and a mirrored clone is appended on its right; for the quarter, a flipped clone of
    // that strip is then appended below.
    for (const Case& c : { Case { 46, { "-flop" } }, Case { 45, { "-flip" } },
             Case { 43, { "-crop", "35x46+0+0", "+repage", "(", "+clone", "-flop", ")", "+append" } },
             Case { 44, { "-crop", "35x23+0+0", "+repage", "(", "+clone", "-flop", ")", "+append", "(", "+clone",
                            "-flip", ")", "-append" } } }) {
        PlayListEntry* object = Object();
        On(object, c.key);
        Layer photo = Photo();
        Apply(photo.get(), object);
        EXPECT_EQ(MaxDifference(Bgr(photo.get()), Magick(c.magick)), 0) << c.key;
    }
}

TEST_F(EffectsOnRose, TheMaskIsMirroredWithAnAlphaPlaneLayer)
{
    PlayListEntry* object = Object();
    On(object, 46);
    // The plane is filled by hand here, so the entry is marked as having its mask already built.
    SecondVideoFlags(*object) |= kVideoMaskBuilt;
    Layer photo = Photo();
    PackedDIB* plane = nullptr;
    AllocFrameDIB(plane, 70, 46, 8);
    Layer mask(plane);
    for (int y = 0; y < 46; ++y)
        for (int x = 0; x < 70; ++x)
            PackedDIBPixels(plane)[y * DIBRowStride(70, 8) + x] = uint8_t(x);
    Apply(photo.get(), object, 0, plane);
    // Each row held its own column numbers, so a left-right mirror puts 69 first and 0 last. A
    // plane left behind by the mirrored picture would still start with 0.
    EXPECT_EQ(PackedDIBPixels(plane)[0], 69);
    EXPECT_EQ(PackedDIBPixels(plane)[69], 0);
}

TEST_F(EffectsOnRose, EchoFirstFrameUnchangedThenTrailsOverBlack)
{
    PlayListEntry* object = Object();
    On(object, kParamEcho, 32767); // s = 32767, w = 65534 / 65536 x factor
    Layer photo = Photo();
    Apply(photo.get(), object);
    EXPECT_EQ(Bgr(photo.get()), rose);
    // A black frame keeps the trail: the previous result stays.
    Layer black = Photo();
    FillDIB24(black.get(), 0, 0, 0);
    Apply(black.get(), object);
    EXPECT_EQ(Bgr(black.get()), rose);
    // A white frame mixes white over the trail by 0.9, 0.7 and 0.2.
    Layer white = Photo();
    FillDIB24(white.get(), 255, 255, 255);
    Apply(white.get(), object);
    double const w = 65534.0 / 65536;
    // The trail is still the photo, as the black frame left it. The result is cut, not rounded:
    // over a trail value of 100, red gives 255 x 0.199994 + 100 x 0.800006 = 130.999, hence 130,
    // because w is just below 1.
    std::array<int, 3> const want { int(255 * w * 0.9 + rose[0] * (1 - w * 0.9)),
        int(255 * w * 0.7 + rose[1] * (1 - w * 0.7)), int(255 * w * 0.2 + rose[2] * (1 - w * 0.2)) };
    EXPECT_EQ(PixelAt(white.get(), 0, 0), want);
}

TEST_F(EffectsOnRose, PaletteStepRecoloursAsImageMagickLooksUp)
{
    MakePaletteTable();
    PlayListEntry* object = Object();
    On(object, kParamPalette, 0); // row 79
    Layer photo = Photo();
    Apply(photo.get(), object);
    // In this formula u's channels run from 0 to 1, so 255 times their sum is the sum of the three
    // bytes. Table rows count from the bottom and ImageMagick's from the top, so row 79 is read at
    // 259 - 79 = 180. Integer interpolation takes one table pixel without blending neighbours.
    ASSERT_TRUE(RunTool({ "convert", "rose:", table.string(), "-interpolate", "integer", "-fx",
        "v.p{767 - round(255 * (u.r + u.g + u.b)), 259 - 79}", "-depth", "8", "bgr:" + (dir / "want.bgr").string() }));
    EXPECT_EQ(MaxDifference(Bgr(photo.get()), ReadAllBytes(dir / "want.bgr")), 0);
}

TEST_F(EffectsOnRose, DifferenceColouringPaintsChangeFromTheTableRow)
{
    MakePaletteTable();
    PlayListEntry* object = Object();
    On(object, kParamDifferenceColouring, 32767); // L = 65535 / 800 + 100 = 181: row 241, no accumulation
    Layer first = Photo();
    Apply(first.get(), object);
    // Against the zeroed history the change is the pixel's own sum.
    int const s = rose[0] + rose[1] + rose[2];
    const uint8_t* c = GlobalPalEffect()->TablePixel(241, 767 - s);
    EXPECT_EQ(PixelAt(first.get(), 0, 0), (std::array<int, 3> { c[0], c[1], c[2] }));
    // The same picture again: no change, the row's last colour everywhere.
    Layer still = Photo();
    Apply(still.get(), object);
    const uint8_t* end = GlobalPalEffect()->TablePixel(241, 767);
    EXPECT_EQ(PixelAt(still.get(), 33, 20), (std::array<int, 3> { end[0], end[1], end[2] }));
}

// Difference colouring as it read the table before, pixel by pixel through
// TablePixel, with its own history: the effect must paint the same bytes
// frame after frame, on both paths of the level.
void DifferenceColouringAsBefore(std::vector<uint8_t>& pixels, std::vector<uint8_t>& previous,
    std::vector<int16_t>& accumulated, int32_t width, int32_t height, int32_t stride, int32_t value)
{
    CPalEffect* palette = GlobalPalEffect();
    // The level runs from 100 to 181: the value 0 gives 32768 / 800 = 40 and so 140. The table row
    // is 60 above it, 160 to 241.
    int32_t const level = (std::clamp(value, -32768, 32767) + 32768) / 800 + 100;
    int32_t const row = level + 60;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = pixels.data() + y * stride;
        uint8_t* before = previous.data() + size_t(y) * width * 3;
        int16_t* acc = accumulated.data() + size_t(y) * width;
        for (int32_t x = 0; x < width; ++x, p += 3, before += 3, ++acc) {
            int32_t const e = std::abs(p[0] - before[0]) + std::abs(p[1] - before[1]) + std::abs(p[2] - before[2]);
            // The history has to take the incoming pixel before the colour is painted over it, or
            // the next frame would be compared with the painted picture.
            std::memcpy(before, p, 3);
            const uint8_t* colour;
            if (level >= 160) {
                colour = palette->TablePixel(row, 767 - e);
            } else {
                // The change builds up over frames while the level drains it. At level 140 a
                // change of 200 leaves 60 and paints column 707; a still frame after it gives 60 -
                // 140, below zero, so the store empties and column 767 is painted.
                int32_t const m = e + *acc - level;
                if (m < 0) {
                    colour = palette->TablePixel(row, 767);
                    *acc = 0;
                } else if (m <= 767) {
                    colour = palette->TablePixel(row, 767 - m);
                    *acc = int16_t(m);
                } else {
                    *acc = int16_t(std::min(m, 1000));
                    // The cap at 1000 limits how long a large change lingers. At level 100, still
                    // frames bring a full store to 900, 800 and 700, and only the last is back
                    // within the 768 columns of the row.
                    colour = palette->TablePixel(0, 0);
                }
            }
            std::memcpy(p, colour, 3);
        }
    }
}

TEST_F(EffectsOnRose, DifferenceColouringPaintsTheBytesItPaintedBefore)
{
    MakePaletteTable();
    // The levels are 140, 103 and 181: two that accumulate and one on the direct path from 160 up.
    for (int32_t value : { 0, -30000, 32767 }) {
        SCOPED_TRACE(value);
        // The reference starts each value with zeroed vectors, so the effect's own history has to
        // start empty as well.
        ResetFrameHistories();
        PlayListEntry* object = Object();
        On(object, kParamDifferenceColouring, value);
        int32_t const stride = DIBRowStride(70, 24);
        size_t const bytes = size_t(stride) * 46;
        std::vector<uint8_t> previous(70 * 46 * 3, 0);
        std::vector<int16_t> accumulated(70 * 46, 0);
        // The rose, its negative, the rose held for eight frames, darkened
        // for two, the rose: large changes fill the history, still frames
        // drain it below the level, small ones fill it again.
        for (int frame = 0; frame < 13; ++frame) {
            Layer layer = Photo();
            uint8_t* bits = PackedDIBPixels(layer.get());
            for (size_t i = 0; i < bytes; ++i)
                bits[i] = frame == 1 ? uint8_t(~bits[i])
                    : frame == 10 || frame == 11 ? uint8_t(bits[i] * 3 / 4)
                                                 : bits[i];
            // This copy is taken after the frame is altered and includes the row padding. The
            // reference leaves padding alone, so comparing all bytes also checks that the effect
            // does.
            std::vector<uint8_t> want(bits, bits + bytes);
            DifferenceColouringAsBefore(want, previous, accumulated, 70, 46, stride, value);
            Apply(layer.get(), object);
            EXPECT_TRUE(std::equal(want.begin(), want.end(), PackedDIBPixels(layer.get()))) << "frame " << frame;
        }
    }
}

// The mask falls from 255 at the lower limit to 0 at the upper one. Halfway, 50 x 167772 / 65536
// is cut to 127, so the result is (65280 - 32385) / 256 = 128.
TEST(KeyMasks, MeasureMaskEdges)
{
    // White key upper 90 %: hi = 459; pure white measures 510.
    EXPECT_EQ(MeasureMaskValue(510, 0, 459), 0);
    EXPECT_EQ(MeasureMaskValue(0, 0, 459), 255);
    // Halfway up the ramp: c = 16777216 / 100 = 167772, (65280 - (50 x 167772 / 65536) x 255) / 256.
    EXPECT_EQ(MeasureMaskValue(150, 100, 200), (65280 - (50 * 167772 / 65536) * 255) / 256);
    EXPECT_EQ(MeasureMaskValue(101, 100, 100), 0); // lo = hi: a hard edge
}

TEST_F(EffectsOnRose, WhiteKeyMaskMatchesImageMagickThreshold)
{
    PlayListEntry* object = Object();
    VideoFlags(*object) |= kVideoWhiteKey;
    SetWhiteKeyThresholds(*object, 50, 50); // lo = hi = 255: a hard key
    Layer photo = Photo();
    PackedDIB* plane = nullptr;
    AllocFrameDIB(plane, 70, 46, 8);
    Layer mask(plane);
    BuildKeyMask(plane, PackedDIBPixels(plane), photo.get(), PackedDIBPixels(photo.get()), *object);
    // Twice the mean of the three bytes is the measure, 0 to 510, and anything above 255 is keyed
    // out. The small addend keeps a whole number that floating point left just short from flooring
    // one too low: a byte sum of 384 has to measure 256, not 255.
    ASSERT_TRUE(RunTool({ "convert", "rose:", "-fx", "floor(2 * 255 * (r + g + b) / 3 + 0.0001) <= 255 ? 1 : 0",
        "-depth", "8", "gray:" + (dir / "want.gray").string() }));
    std::vector<uint8_t> const want = ReadAllBytes(dir / "want.gray");
    ASSERT_EQ(want.size(), 70u * 46);
    int wrong = 0;
    for (int y = 0; y < 46; ++y)
        for (int x = 0; x < 70; ++x)
            wrong += PackedDIBPixels(plane)[(45 - y) * DIBRowStride(70, 8) + x] != want[y * 70 + x];
    EXPECT_EQ(wrong, 0);

    // No key mode and not opaque: 0x7F everywhere; opaque: 0xFF.
    PlayListEntry* plain = Object();
    // The plane still holds the 0 and 255 of the hard key, so 0x7F shows that it was written anew.
    BuildKeyMask(plane, PackedDIBPixels(plane), photo.get(), PackedDIBPixels(photo.get()), *plain);
    EXPECT_EQ(PackedDIBPixels(plane)[5], 0x7F);
    VideoFlags(*plain) |= kVideoOpaque;
    BuildKeyMask(plane, PackedDIBPixels(plane), photo.get(), PackedDIBPixels(photo.get()), *plain);
    EXPECT_EQ(PackedDIBPixels(plane)[5], 0xFF);
}

TEST_F(EffectsOnRose, DilateAtZeroRunsSevenTimesAsImageMagick)
{
    PlayListEntry* object = Object();
    // Seven passes of a 3 x 3 maximum spread each bright pixel by 7 in every direction, the same
    // as one 15 x 15 window.
    On(object, kParamDilate, 0);
    Layer photo = Photo();
    Apply(photo.get(), object);
    EXPECT_EQ(MaxDifference(Bgr(photo.get()), Magick({ "-morphology", "Dilate:7", "Square:1" })), 0);
    // -32768 gives n = -8: skipped.
    PlayListEntry* skipped = Object();
    On(skipped, kParamDilate, -32768);
    Layer unchanged = Photo();
    Apply(unchanged.get(), skipped);
    EXPECT_EQ(Bgr(unchanged.get()), rose);
}

TEST_F(EffectsOnRose, BlurNearTheBoxFilterOfOpenCv)
{
    PlayListEntry* object = Object();
    On(object, kParamBlur, -32768 + 24999); // n = 3, c = 0.11110, d = 0.11119: nearly a 3 x 3 box
    Layer photo = Photo();
    Apply(photo.get(), object);
    // The matrix only wraps the photo's bytes and does not copy them, which works because its rows
    // are tight. The comparison below skips the outermost pixels, where cv::blur mirrors the
    // picture beyond its edge.
    cv::Mat source(46, 70, CV_8UC3, rose.data()), box;
    cv::blur(source, box, cv::Size(3, 3));
    std::vector<uint8_t> const want(box.data, box.data + box.total() * 3);
    EXPECT_LE(MaxDifference(Bgr(photo.get()), want, 1), 1);
}

TEST_F(EffectsOnRose, SoftenIsTheIdentityAtItsFloorAndSharpensAsFilter2D)
{
    PlayListEntry* identity = Object();
    On(identity, kParamSoften, -32767);
    Layer photo = Photo();
    Apply(photo.get(), identity);
    EXPECT_EQ(Bgr(photo.get()), rose);

    PlayListEntry* object = Object();
    On(object, kParamSoften, 32767); // k = 95, h = 7: outer -11, centre 120, / 32
    Layer sharp = Photo();
    Apply(sharp.get(), object);
    cv::Mat source(46, 70, CV_8UC3, rose.data()), result;
    // The weights add up to (120 - 8 x 11) / 32 = 1, so flat areas keep their level. The border is
    // compared too, with the edge pixels repeated outwards.
    cv::Mat kernel(3, 3, CV_32F, cv::Scalar(-11.0 / 32));
    kernel.at<float>(1, 1) = 120.0f / 32;
    cv::filter2D(source, result, CV_8U, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    std::vector<uint8_t> const want(result.data, result.data + result.total() * 3);
    EXPECT_LE(MaxDifference(Bgr(sharp.get()), want), 1); // a shift floors where filter2D rounds
}

// The edge sharpening against its formula in doubles, with the window
// clipped at the border, on random pictures of small and odd sizes.
TEST(EdgeSharpen, FollowsItsFormulaInsideAndAtTheBorder)
{
    std::mt19937 random(5);
    // Sizes one or two pixels wide or high have no pixel with a full window, 3 x 3 has just one,
    // and the odd widths add row padding.
    for (auto [width, height] : { std::pair { 37, 23 }, { 3, 3 }, { 1, 5 }, { 5, 1 }, { 2, 2 }, { 64, 9 } }) {
        PackedDIB* sourceDib = nullptr;
        PackedDIB* destinationDib = nullptr;
        AllocFrameDIB(sourceDib, width, height, 24);
        AllocFrameDIB(destinationDib, width, height, 24);
        Layer source(sourceDib), destination(destinationDib);
        int64_t const stride = DIBRowStride(width, 24);
        uint8_t* src = PackedDIBPixels(sourceDib);
        for (int64_t i = 0; i < stride * height; ++i)
            src[i] = uint8_t(random() % 4 == 0 ? random() : 120 + random() % 16);
        // At strength 1 the neighbours weigh nothing and both branches give the centre. The source
        // mixes calm bytes from 120 to 135 with random ones in about a quarter of the places, so
        // windows fall on both sides of the thresholds.
        for (int32_t strength = 1; strength <= 4; ++strength)
            for (int32_t threshold : { 1, 4, 40 }) {
                EdgeSharpen(sourceDib, destinationDib, threshold, strength);
                for (int32_t y = 0; y < height; ++y)
                    for (int32_t x = 0; x < width; ++x)
                        for (int c = 0; c < 3; ++c) {
                            int const centre = src[y * stride + 3 * x + c];
                            int differences = 0, sum = 0;
                            for (int dy = -1; dy <= 1; ++dy)
                                for (int dx = -1; dx <= 1; ++dx) {
                                    int const ny = y + dy, nx = x + dx;
                                    // Neighbours outside the picture are dropped and nothing makes
                                    // up for their weight. At strength 2, a corner of 100 with
                                    // three neighbours of 50 gives 200 - 150 / 8 = 181.25, hence
                                    // 181; inside, eight such neighbours give 150.
                                    if ((!dx && !dy) || ny < 0 || ny >= height || nx < 0 || nx >= width)
                                        continue;
                                    int const n = src[ny * stride + 3 * nx + c];
                                    differences += std::abs(centre - n);
                                    sum += n;
                                }
                            double const value = strength * centre + (-(strength - 1) / 8.0) * sum;
                            // The limit stays at 8 times the threshold at the border, where fewer
                            // neighbours can add to the differences. A window that reaches it
                            // exactly is sharpened.
                            int const want
                                = differences >= 8 * threshold ? int(std::clamp(value, 0.0, 255.0)) : centre;
                            ASSERT_EQ(PackedDIBPixels(destinationDib)[y * stride + 3 * x + c], want)
                                << width << "x" << height << " s " << strength << " T " << threshold << " at " << x
                                << "," << y << " channel " << c;
                        }
            }
    }
}

TEST_F(EffectsOnRose, SelectiveSmoothingKeepsEdgesAndSmoothsNoise)
{
    PlayListEntry* object = Object();
    On(object, kParamBlur, 32767); // radius 4: the plain loop
    On(object, kParamSelectiveFilter, -32768 + 257 * 40); // threshold 40
    Layer photo = Photo();
    Apply(photo.get(), object);
    // A smoothing stays within the range of its window, and changes the
    // photo. The weights are scaled by C = 65536 / B truncated (B = 80 x 40,
    // C = 20), which may take the result down to 64000 / 65536 of it.
    EXPECT_NE(Bgr(photo.get()), rose);
    // Radius 4 means a 9 x 9 window, so eroding and dilating with 9 x 9 ones gives the lowest and
    // highest value each channel can draw on.
    cv::Mat source(46, 70, CV_8UC3, rose.data()), lo, hi;
    cv::erode(source, lo, cv::Mat::ones(9, 9, CV_8U));
    cv::dilate(source, hi, cv::Mat::ones(9, 9, CV_8U));
    std::vector<uint8_t> const got = Bgr(photo.get());
    for (size_t i = 0; i < got.size(); ++i) {
        // With C cut from 20.48 to 20, full weights add up to 3200 x 20 = 64000 instead of 65536.
        // A window that is 200 throughout may therefore come out as low as 195.
        ASSERT_GE(got[i], lo.data[i] * 64000 / 65536) << i;
        ASSERT_LE(got[i], hi.data[i]) << i;
    }
}

TEST_F(EffectsOnRose, MosaicAtZeroMakesTilesOf25)
{
    PlayListEntry* object = Object();
    On(object, kParamMosaic, 0);
    Layer photo = Photo();
    Apply(photo.get(), object);
    // The tile at the top left is one colour: ImageMagick's mean of it.
    std::vector<uint8_t> const mean = Magick({ "-crop", "25x25+0+0", "-scale", "1x1!" });
    ASSERT_EQ(mean.size(), 3u);
    // This is the tile's far corner, and the last line compares it with the near one. 46 rows do
    // not divide by 25, so tiles counted from the bottom row would put an edge between the two.
    auto const p = PixelAt(photo.get(), 24, 24);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(p[c], mean[c], 1) << c;
    EXPECT_EQ(PixelAt(photo.get(), 0, 0), p);
}

} // namespace
} // namespace vistrel
