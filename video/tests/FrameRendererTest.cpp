#include "video/FrameRenderer.h"

#include "editing/Rud4Doc.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Projects.h"
#include "imaging/ImagingServices.h"
#include "imaging/PictureDecoding.h"
#include "imaging/PictureProjects.h"
#include "video/LayerGeometry.h"
#include "video/SourcePosition.h"
#include "video/VideoFields.h"
#include "video/tests/RenderFixture.h"

#include <QImage>

#include <cmath>

namespace vistrel {
namespace {

using testing::PixelAt;
using testing::RenderFixture;

using Bgr = std::array<int, 3>;
using testing::kBlack;
using testing::kBlue;
using testing::kRed;
constexpr Bgr kMagenta { 255, 0, 255 };

class FrameRendererTest : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        ASSERT_TRUE(testing::HaveProgram("convert")) << "ImageMagick's convert is missing: scripts/setup installs it";
        buffers.Resize(320, 240);
    }

    PackedDIB* Compose(int32_t time)
    {
        return ComposeFrame(Slideshow().Project(), time, nullptr, { 0, 0, 320, 240 }, buffers.Buffers(), nullptr);
    }

    CGraphicBuffers buffers;
};

TEST_F(FrameRendererTest, UpperTrackPictureLiesOverTheLowerOne)
{
    AddPicture(0, PictureProject("xc:red", 320, 240), 0, 44100);
    PlayListEntry* upper = AddPicture(1, PictureProject("xc:blue", 320, 240), 0, 44100, kVideoOpaque);
    EXPECT_EQ(PixelAt(Compose(100), 10, 10), kBlue);
    EXPECT_EQ(PixelAt(Compose(100), 319, 239), kBlue);
    // Without a mode the upper layer is added: red and blue give magenta.
    upper->flags4 = 0;
    EXPECT_EQ(PixelAt(Compose(100), 160, 120), kMagenta);
}

// Track 0 shows red over [0, 44100), track 1 blue (opaque) over [1000, 2000).
struct VisibilityCase {
    const char* name;
    int32_t lowerState;
    int32_t upperState;
    int32_t time;
    Bgr want;
};
const VisibilityCase kVisibility[] = {
    { "BeforeStart", 0, 0, 999, kRed },
    { "AtStart", 0, 0, 1000, kBlue },
    { "LastSample", 0, 0, 1999, kBlue },
    { "AtEnd", 0, 0, 2000, kRed },
    { "UpperMuted", 0, 0x1, 1500, kRed },
    { "LowerMutedUpperShown", 0x1, 0, 1500, kBlue },
    { "LowerMutedBeforeUpper", 0x1, 0, 999, kBlack },
    { "LowerSoloed", 0x4, 0, 1500, kRed },
    { "UpperSoloedAndMuted", 0, 0x5, 1500, kBlue },
    { "UpperSoloedAtEnd", 0, 0x4, 2000, kBlack },
    { "BothMuted", 0x1, 0x1, 1500, kBlack },
};

class VisibilityTable : public FrameRendererTest, public ::testing::WithParamInterface<VisibilityCase> {};

TEST_P(VisibilityTable, ObjectsShowFromStartUpToButNotIncludingEnd)
{
    const VisibilityCase& c = GetParam();
    AddPicture(0, PictureProject("xc:red", 320, 240), 0, 44100);
    AddPicture(1, PictureProject("xc:blue", 320, 240), 1000, 2000, kVideoOpaque);
    // A frame shown before, so that a black frame is drawn when nothing is.
    Compose(1500);
    Slideshow().Track(0)->state = c.lowerState;
    Slideshow().Track(1)->state = c.upperState;
    EXPECT_EQ(PixelAt(Compose(c.time), 100, 100), c.want);
}

INSTANTIATE_TEST_SUITE_P(Renderer, VisibilityTable, ::testing::ValuesIn(kVisibility),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameRendererTest, ExportFitsAWidePictureBetweenBlackBarsAsImageMagickDoes)
{
    ProjektInfo* source = PictureProject("gradient:yellow-navy", 640, 360);
    AddPicture(0, source, 0, 44100);
    PackedDIB* frame = Compose(0);
    std::string const expected = (m_dir / "expected.png").string();
    ASSERT_EQ(testing::RunProgram({ "convert", (m_dir / "p0.png").string(), "-resize", "320x240", "-background",
                  "black", "-gravity", "center", "-extent", "320x240", "-depth", "8", "PNG24:" + expected }),
        0);
    QImage const want = QImage(QString::fromStdString(expected)).convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(want.width(), 320);
    int worst = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            Bgr const got = PixelAt(frame, x, y);
            const uchar* w = want.constScanLine(y) + x * 3;
            worst = std::max({ worst, std::abs(got[2] - w[0]), std::abs(got[1] - w[1]), std::abs(got[0] - w[2]) });
        }
    EXPECT_LE(worst, 3);
    // The bars: 30 rows above and below a 320 x 180 picture.
    EXPECT_EQ(PixelAt(frame, 160, 29), kBlack);
    EXPECT_NE(PixelAt(frame, 160, 30), kBlack);
    EXPECT_NE(PixelAt(frame, 160, 209), kBlack);
    EXPECT_EQ(PixelAt(frame, 160, 210), kBlack);
}

TEST_F(FrameRendererTest, AMissingPictureFileLeavesNoStalePixels)
{
    ProjektInfo* source = PictureProject("xc:red", 320, 240);
    AddPicture(0, source, 0, 44100);
    EXPECT_EQ(PixelAt(Compose(0), 5, 5), kRed);
    std::filesystem::remove(m_dir / "p0.png");
    PictureSources().ForgetPictures();
    EXPECT_EQ(PixelAt(Compose(1), 5, 5), kBlack);
}

// A picture project of a JPEG far larger than a 1920 x 1080 frame: the
// renderer gets the project's display copy at the size shown, decoded
// reduced, and no full-size picture is kept.
TEST_F(FrameRendererTest, ALargeJpegIsDecodedReducedForTheFrame)
{
    RegisterImagingServices(); // the engine frees a project's pictures with it
    std::string const path = (m_dir / "large.jpg").string();
    ASSERT_EQ(testing::RunProgram({ "convert", "-size", "3840x2400", "gradient:red-navy", "-quality", "85", path }), 0);
    ProjektInfo* project = CreatePictureProject(path, nullptr, kPictureQuick);
    ASSERT_NE(project, nullptr);
    ASSERT_EQ(project->picture, nullptr);
    int32_t const before = MemTypeCounter(kMemGraphics);
    win::RECT const frame { 0, 0, 1920, 1080 };
    const PackedDIB* picture = PictureSources().ObjectPicture(project, nullptr, frame, false);
    ASSERT_NE(picture, nullptr);
    // 16:10 fitted into 16:9: the full height, 1728 wide.
    EXPECT_EQ(DIBWidth(picture), 1728);
    EXPECT_EQ(DIBHeight(picture), 1080);
    EXPECT_TRUE(project->pictureFlags & kPictureDisplayCopy);
    EXPECT_LE(MemTypeCounter(kMemGraphics) - before, project->pictureSize);
    EXPECT_EQ(PictureSources().FitPictureRect(project, nullptr, frame).left, (1920 - 1728) / 2);
    // Shown again at that size: the same copy, nothing decoded again.
    EXPECT_EQ(PictureSources().ObjectPicture(project, nullptr, frame, false), picture);
    DeleteProjekt(project);
}

TEST_F(FrameRendererTest, OnlyAnAudioObjectGivesOneBlackFrame)
{
    ProjektInfo* sound = PictureProject("xc:red", 8, 8, kSampleVisualEffect);
    AddPicture(0, PictureProject("xc:red", 320, 240), 0, 100);
    AddPicture(1, sound, 0, 44100);
    EXPECT_EQ(PixelAt(Compose(50), 5, 5), kRed);
    EXPECT_TRUE(PictureShown(Slideshow().Project()));
    EXPECT_EQ(PixelAt(Compose(200), 5, 5), kBlack);
    EXPECT_FALSE(PictureShown(Slideshow().Project()));
}

// Source positions: the stroboscope steps on the current project's bars.
struct StrobeCase {
    const char* name;
    int key;
    double tempo;
    bool withProject;
    int32_t position;
    int32_t want;
};
const StrobeCase kStrobe[] = {
    { "TwoBarsAt120", kParamStrobe2Bar, 120, true, 100000, 88200 },
    { "TwoBarsBelowOneStep", kParamStrobe2Bar, 120, true, 44099, 0 },
    { "FourBarsAt120", kParamStrobe4Bar, 120, true, 100000, 88200 },
    { "HalfBarAt120", kParamStrobeHalfBar, 120, true, 100000, 99225 },
    { "TempoZeroLeavesIt", kParamStrobe2Bar, 0, true, 100000, 100000 },
    { "NegativeTempoLeavesIt", kParamStrobe2Bar, -120, true, 100000, 100000 },
    { "StepZeroLeavesIt", kParamStrobeHalfBar, 1e9, true, 100000, 100000 },
    { "NoProjectLeavesIt", kParamStrobe2Bar, 120, false, 100000, 100000 },
};

class StrobeTable : public RenderFixture, public ::testing::WithParamInterface<StrobeCase> {};

TEST_P(StrobeTable, LowersThePositionToTheStep)
{
    const StrobeCase& c = GetParam();
    Slideshow().Project()->tempo = c.tempo;
    CurrentProjekt = c.withProject ? Slideshow().Project() : nullptr;
    PlayListEntry* e = Slideshow().AddObject(0, 0, 1000000);
    e->effectSwitches.SetBit(c.key);
    EXPECT_EQ(ApplySourceModifiers(e, c.position), c.want);
    CurrentProjekt = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Renderer, StrobeTable, ::testing::ValuesIn(kStrobe),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameRendererTest, ReversePlayIsTwoMillisecondsLaterAtTheEndAndEarlierElsewhere)
{
    ProjektInfo* source = PictureProject("xc:red", 8, 8);
    PlayListEntry* e = AddPicture(0, source, 1000, 5000);
    e->sourceStart = 0;
    e->sourceEnd = 4000;
    e->effectSwitches.SetBit(kParamReversePlay);
    // 1 ms at 44100 Hz is 44.1 samples, rounded up to 45.
    EXPECT_EQ(ObjectSourcePosition(e, 2000), 1000 + 4000 - 2000 - 1 - 90);
    EXPECT_EQ(ObjectSourcePosition(e, 5000), 0 + 90);
}

// A host whose curves give fixed values, per parameter key.
class FixedCurves : public RenderHost {
public:
    double CurveValue(PlayListEntry&, int key, int32_t) override { return values[key]; }
    int32_t values[84] = {};
};

TEST_F(FrameRendererTest, GeometryOfPositionZoomAndRotation)
{
    FixedCurves curves;
    RegisterRenderHost(&curves);
    ProjektInfo* source = PictureProject("xc:red", 320, 240);
    PlayListEntry* e = AddPicture(0, source, 0, 44100);
    win::RECT const area { 0, 0, 320, 240 };

    // Both position switches make the position explicit.
    e->effectSwitches.SetBit(kParamXPos);
    e->effectSwitches.SetBit(kParamYPos);
    e->effectParameters[kParamXPos] = -32768;
    LayerGeometry g = ComputeGeometry(*e, nullptr, 0, area);
    EXPECT_DOUBLE_EQ(g.left, -g.width);
    e->effectParameters[kParamXPos] = 0;
    g = ComputeGeometry(*e, nullptr, 0, area);
    EXPECT_DOUBLE_EQ(g.left, (320 - g.width) / 2);
    e->curveSwitches.SetBit(kParamXPos);
    curves.values[kParamXPos] = -32768;
    g = ComputeGeometry(*e, nullptr, 0, area);
    EXPECT_DOUBLE_EQ(g.left, 0);
    EXPECT_TRUE(g.animated);

    // Vertically the switch counts upward from below the area: at -32768
    // the picture lies just below it, at 16384 three quarters of the way
    // up; a curve places it inside the area, top edge at -32768. A
    // picture half as high (height curve at -16384) tells the formulas
    // apart.
    e->curveSwitches.Init(0, 0, 0, 0);
    e->effectParameters[kParamXPos] = 0;
    const struct {
        int32_t y;
        bool curve;
        bool half;
        double top;
    } vertical[] = {
        { -32768, false, false, 240 }, // 240 - 480 x 0
        { 16384, false, false, -120 }, // 240 - 480 x 0.75
        { 16384, false, true, -30 }, // 240 - 360 x 0.75
        { -16384, false, true, 150 }, // 240 - 360 x 0.25
        { -32768, true, true, 0 }, // (240 - 120) x 0
        { -16384, true, true, 30 }, // (240 - 120) x 0.25
        { 16384, true, true, 90 }, // (240 - 120) x 0.75
    };
    for (const auto& row : vertical) {
        e->curveSwitches.Init(0, 0, 0, 0);
        e->effectParameters[kParamYPos] = row.y;
        curves.values[kParamYPos] = row.y;
        if (row.curve)
            e->curveSwitches.SetBit(kParamYPos);
        curves.values[kParamHeight] = -16384;
        if (row.half)
            e->curveSwitches.SetBit(kParamHeight);
        g = ComputeGeometry(*e, nullptr, 0, area);
        EXPECT_DOUBLE_EQ(g.height, row.half ? 120 : 240) << row.y;
        EXPECT_DOUBLE_EQ(g.top, row.top) << row.y << (row.curve ? " curve" : " switch");
    }

    EXPECT_NEAR(CurveFactor(32767), 10.0, 0.01);
    EXPECT_DOUBLE_EQ(CurveFactor(-32768), 0.0);

    // A quarter turn of a centred 320 x 240 picture: the clip is the
    // bounding box of the turned rectangle, 240 wide and 320 high.
    e->effectSwitches.Init(0, 0, 0, 0);
    e->curveSwitches.Init(0, 0, 0, 0);
    e->effectSwitches.SetBit(kParamRotation);
    e->effectParameters[kParamRotation] = 16384;
    EXPECT_DOUBLE_EQ(RotationDegrees(*e, 0), 90.0);
    win::RECT clip {};
    const PackedDIB* picture = PictureSources().ObjectPicture(source, e, area, false);
    RenderGeometryRotated(source, nullptr, *e, 0, area, buffers.Buffers().layer, nullptr, clip, picture);
    EXPECT_NEAR(clip.left, 40, 1);
    EXPECT_NEAR(clip.right, 280, 1);
    EXPECT_LE(clip.top, 0);
    EXPECT_GE(clip.bottom, 240);
    EXPECT_EQ(PixelAt(buffers.Buffers().layer, 160, 120), kRed);
    EXPECT_EQ(PixelAt(buffers.Buffers().layer, 20, 120), kBlack);
    RegisterRenderHost(nullptr);
}

// Titles placed a quarter of the way down the area's height plus their own.
class QuarterDownPlacement : public MediaFrameSource {
public:
    bool TitlePlacement(PlayListEntry*, double& horizontal, double& vertical, double& opacity) override
    {
        horizontal = 0.5;
        vertical = 0.25;
        opacity = 65535.0;
        return true;
    }
};

// A title 80 rows high in an area of 240 (H' = 320): its top is H - v H',
// moved along the object from v to 1 - v when animated; the "Y-pos." switch
// bends it through -80 (at 32767), the unchanged top (at -1) and H'.
TEST_F(FrameRendererTest, VerticalPlacementOfATitle)
{
    QuarterDownPlacement placement;
    RegisterMediaFrameSource(&placement);
    CGraphicBuffers small;
    small.Resize(160, 80);
    const PackedDIB* picture = small.Buffers().layer;
    PlayListEntry* e = AddPicture(0, PictureProject("xc:white", 8, 8, kSampleTitle), 0, 44100);
    win::RECT const area { 0, 0, 320, 240 };
    LayerGeometry g = ComputeGeometry(*e, nullptr, 0, area, picture);
    EXPECT_DOUBLE_EQ(g.height, 80);
    EXPECT_DOUBLE_EQ(g.top, 160); // 240 - 0.25 x 320
    EXPECT_FALSE(g.animated);
    e->titleWord = 0x20;
    g = ComputeGeometry(*e, nullptr, 22050, area, picture);
    EXPECT_DOUBLE_EQ(g.top, 80); // halfway from 0.25 to 0.75
    EXPECT_TRUE(g.animated);
    g = ComputeGeometry(*e, nullptr, 44100, area, picture);
    EXPECT_DOUBLE_EQ(g.top, 0);
    e->titleWord = 0;
    e->effectSwitches.SetBit(kParamYPos);
    const struct {
        int32_t y;
        double top;
    } rows[] = {
        { 32767, -80 }, // g = 0
        { -1, 160 }, // g = 0.5
        { 16383, 50 }, // g = 0.25: 0.25 x (0.25 x -160 + 560) - 80
        { -16385, 250 }, // g = 0.75: 0.75 x (0.75 x -160 + 560) - 80
    };
    for (const auto& row : rows) {
        e->effectParameters[kParamYPos] = row.y;
        g = ComputeGeometry(*e, nullptr, 0, area, picture);
        EXPECT_DOUBLE_EQ(g.top, row.top) << row.y;
    }
    RegisterMediaFrameSource(nullptr);
}

TEST_F(FrameRendererTest, ThinFittedBordersFillTheWholeArea)
{
    // 330 x 240 fitted into 320 x 240 leaves borders of 3 rows, thinner
    // than 240 / 11.
    ProjektInfo* source = PictureProject("xc:red", 330, 240);
    PlayListEntry* e = AddPicture(0, source, 0, 44100);
    LayerGeometry const g = ComputeGeometry(*e, nullptr, 0, { 0, 0, 320, 240 });
    EXPECT_EQ(g.width, 320);
    EXPECT_EQ(g.height, 240);
    RenderSettings().stretchThreshold = 0;
    LayerGeometry const fitted = ComputeGeometry(*e, nullptr, 0, { 0, 0, 320, 240 });
    EXPECT_EQ(fitted.height, 233);
    RenderSettings().stretchThreshold = 11;
}

} // namespace
} // namespace vistrel
