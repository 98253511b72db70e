// Pictures moved by their curves, measured in rendered frames: the curves
// are read through the arrangement's own lookup (no render host of the
// test's), so the frames show what the user's curves say.

#include "editing/EffectParameters.h"
#include "editing/RubberCurveEditing.h"
#include "video/FrameRenderer.h"
#include "video/LayerGeometry.h"
#include "video/VideoFields.h"
#include "video/tests/RenderFixture.h"

#include <cmath>

namespace vistrel {
namespace {

using testing::PixelAt;
using testing::RenderFixture;

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int32_t kLength = 44100;

class CurveMovementTest : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        ASSERT_TRUE(testing::HaveProgram("convert")) << "ImageMagick's convert is missing: scripts/setup installs it";
        buffers.Resize(kWidth, kHeight);
    }

    PackedDIB* Compose(int32_t time)
    {
        return ComposeFrame(Slideshow().Project(), time, nullptr, { 0, 0, kWidth, kHeight }, buffers.Buffers(), nullptr);
    }

    // The white of row y (or column x), in pixels, and its centre.
    static double WhiteAcrossRow(const PackedDIB* frame, int y, double* centre)
    {
        double sum = 0, moment = 0;
        for (int x = 0; x < kWidth; ++x) {
            double const w = PixelAt(frame, x, y)[2] / 255.0;
            sum += w;
            moment += w * (x + 0.5);
        }
        if (centre)
            *centre = sum > 0 ? moment / sum : 0;
        return sum;
    }
    static double WhiteDownColumn(const PackedDIB* frame, int x)
    {
        double sum = 0;
        for (int y = 0; y < kHeight; ++y)
            sum += PixelAt(frame, x, y)[2] / 255.0;
        return sum;
    }

    // The curve's value at `time` as its two points say: linear from the
    // source start to the source end, truncated toward zero.
    static int32_t Linear(int32_t from, int32_t to, int32_t time)
    {
        return int32_t(std::trunc(from + double(to - from) * time / kLength));
    }

    // The zoom factor of a curve value with the largest zoom of 10.
    static double ZoomFactor(double v)
    {
        return v > 0 ? 1 + v / 32768.0 + 8.0 * v * v / 1073741824.0 : 1 + v / 32768.0;
    }

    CGraphicBuffers buffers;
};

// A black picture with a white rectangle of 160 x 120 in its middle. Zoom
// curve 0 (factor 1) to 6396 (factor 1.5); the zoom curve centres the
// picture, whatever its X curve says.
TEST_F(CurveMovementTest, ZoomCurveScalesThePictureAtEveryTime)
{
    ProjektInfo* source = PictureProject(
        "xc:black", kWidth, kHeight, kSamplePicture, { "-fill", "white", "-draw", "rectangle 80,60 239,179" });
    PlayListEntry* e = AddPicture(0, source, 0, kLength);
    int32_t const v15 = 6396;
    ASSERT_NEAR(ZoomFactor(v15), 1.5, 0.0002);
    SetRubberCurveOn(e, 8);
    AddRubberPoint(e, 8, e->sourceStart, 0);
    AddRubberPoint(e, 8, e->sourceEnd, v15);
    SetRubberCurveOn(e, 6);
    AddRubberPoint(e, 6, e->sourceStart, -32768);
    AddRubberPoint(e, 6, e->sourceEnd, 32767);
    for (int32_t time : { 0, 11025, 22050, 33075, 44099 }) {
        double const z = ZoomFactor(Linear(0, v15, time));
        const PackedDIB* frame = Compose(time);
        double centre = 0;
        EXPECT_NEAR(WhiteAcrossRow(frame, kHeight / 2, &centre), 160 * z, 0.5) << time;
        EXPECT_NEAR(centre, kWidth / 2.0, 0.5) << time;
        EXPECT_NEAR(WhiteDownColumn(frame, kWidth / 2), 120 * z, 0.5) << time;
    }
}

// A white picture at half size (static zoom) moved by its X curve from the
// left edge (-32768) to the right edge (32767): left = (320 - 160) x k with
// k = (v + 32768) / 65536.
TEST_F(CurveMovementTest, XCurveMovesThePictureAtEveryTime)
{
    ProjektInfo* source = PictureProject("xc:white", kWidth, kHeight);
    PlayListEntry* e = AddPicture(0, source, 0, kLength);
    SetObjectEffectOn(e, 8);
    e->effectParameters[8] = -29491; // factor 10 x 3277 / 65535, about 0.5
    double const width = kWidth * 10.0 * (e->effectParameters[8] + 32768.0) / 65535.0;
    SetRubberCurveOn(e, 6);
    AddRubberPoint(e, 6, e->sourceStart, -32768);
    AddRubberPoint(e, 6, e->sourceEnd, 32767);
    for (int32_t time : { 0, 11025, 22050, 33075, 44099 }) {
        double const k = (Linear(-32768, 32767, time) + 32768) / 65536.0;
        double const left = (kWidth - width) * k;
        const PackedDIB* frame = Compose(time);
        double centre = 0;
        EXPECT_NEAR(WhiteAcrossRow(frame, kHeight / 2, &centre), width, 0.5) << time;
        EXPECT_NEAR(centre, left + width / 2, 0.5) << time;
    }
}

// A slow pan and a slow zoom as a user draws them: width and height curves
// and an X curve of two points each. Every frame of 25 per second the
// picture lies where the line between the points says at that frame's
// time, not at the level rounded to a whole one, so it moves by the same
// amount from each frame to the next (a whole level of the X curve is
// 1 / 65536 of the free room, which shows as an uneven step).
TEST_F(CurveMovementTest, APanAndAZoomPlaceThePictureExactlyEveryFrame)
{
    Slideshow(3);
    ProjektInfo* source = PictureProject("xc:white", kWidth, kHeight);
    const struct {
        const char* name;
        int32_t zoomFrom, zoomTo, xFrom, xTo;
    } movements[] = {
        { "pan", 3000, 3000, -7864, 7864 },
        { "zoom in", 0, 3001, -13107, -13107 },
        { "zoom out while panning", 3001, 7, 13107, -7000 },
    };
    win::RECT const area { 0, 0, kWidth, kHeight };
    int32_t const frameSamples = 44100 / 25;
    int track = 0;
    for (const auto& m : movements) {
        PlayListEntry* e = AddPicture(track++, source, 0, kLength);
        for (int key : { kParamXPos, kParamWidth, kParamHeight }) {
            SetRubberCurveOn(e, key);
            bool const x = key == kParamXPos;
            int32_t const from = x ? m.xFrom : m.zoomFrom, to = x ? m.xTo : m.zoomTo;
            AddRubberPoint(e, key, e->sourceStart, from);
            AddRubberPoint(e, key, e->sourceEnd, to);
        }
        double lastLeft = 0, lastStep = 0;
        for (int32_t frame = 0; frame < kLength / frameSamples; ++frame) {
            int32_t const time = frame * frameSamples;
            double const along = double(time) / kLength;
            double const z = ZoomFactor(m.zoomFrom + (m.zoomTo - m.zoomFrom) * along);
            double const k = (m.xFrom + (m.xTo - m.xFrom) * along + 32768) / 65536;
            LayerGeometry const g = ComputeGeometry(*e, nullptr, time, area);
            ASSERT_TRUE(g.animated) << m.name;
            EXPECT_NEAR(g.width, kWidth * z, 1e-9) << m.name << ", frame " << frame;
            EXPECT_NEAR(g.height, kHeight * z, 1e-9) << m.name << ", frame " << frame;
            EXPECT_NEAR(g.left, (kWidth - kWidth * z) * k, 1e-9) << m.name << ", frame " << frame;
            // A straight pan without a zoom: the same step every frame.
            if (m.zoomFrom == m.zoomTo && frame >= 2) {
                EXPECT_NEAR(g.left - lastLeft, lastStep, 1e-9) << m.name << ", frame " << frame;
            }
            lastStep = g.left - lastLeft;
            lastLeft = g.left;
        }
    }
}

// The largest size a moving picture's placement reaches over the object, as
// the export decodes it for: each frame's size is at most that, and the
// largest frame has it where a curve's point peaks between the ends. A
// picture that does not move, is fitted into the frame or is turned has none.
TEST_F(CurveMovementTest, LargestPlacementIsTheLargestSizeOfAnyFrame)
{
    Slideshow(8);
    ProjektInfo* source = PictureProject("xc:white", kWidth, kHeight);
    struct Point {
        int key;
        int32_t position, value;
    };
    const struct {
        const char* name;
        std::vector<Point> curves;
        std::vector<std::pair<int, int32_t>> switches;
        double largest; ///< zoom factor of the largest size; 0 for none
        int32_t at; ///< where it has it
    } cases[] = {
        { "zoom in while panning",
            { { kParamWidth, 0, 0 }, { kParamWidth, kLength, 3000 }, { kParamHeight, 0, 0 },
                { kParamHeight, kLength, 3000 }, { kParamXPos, 0, -9000 }, { kParamXPos, kLength, 9000 } },
            {}, ZoomFactor(3000), kLength },
        { "zoom out", { { kParamWidth, 0, 3000 }, { kParamWidth, kLength, 0 }, { kParamHeight, 0, 3000 },
                          { kParamHeight, kLength, 0 }, { kParamXPos, 0, 0 }, { kParamXPos, kLength, 0 } },
            {}, ZoomFactor(3000), 0 },
        { "zoom curve peaking between its ends",
            { { kParamZoom, 0, 0 }, { kParamZoom, kLength / 2, 6396 }, { kParamZoom, kLength, 1000 } }, {},
            ZoomFactor(6396), kLength / 2 },
        { "pan at half size", { { kParamXPos, 0, -32768 }, { kParamXPos, kLength, 32767 } },
            { { kParamZoom, -29491 } }, 10.0 * (-29491 + 32768.0) / 65535.0, kLength / 3 },
        { "still at its own place", {}, { { kParamZoom, -24904 }, { kParamXPos, 0 }, { kParamYPos, 0 } }, 0,
            0 },
        { "growing, fitted into the frame", { { kParamWidth, 0, 0 }, { kParamWidth, kLength, 3000 } }, {}, 0,
            0 },
        { "turned while panning", { { kParamXPos, 0, -9000 }, { kParamXPos, kLength, 9000 } },
            { { kParamRotation, 2000 } }, 0, 0 },
    };
    win::RECT const area { 0, 0, kWidth, kHeight };
    int track = 0;
    for (const auto& c : cases) {
        PlayListEntry* e = AddPicture(track++, source, 0, kLength);
        for (const Point& p : c.curves) {
            SetRubberCurveOn(e, p.key);
            AddRubberPoint(e, p.key, e->sourceStart + p.position, p.value);
        }
        for (auto const& [key, value] : c.switches) {
            SetObjectEffectOn(e, key);
            e->effectParameters[key] = value;
        }
        double width = 0, height = 0;
        ASSERT_EQ(LargestPlacement(*e, area, width, height), c.largest > 0) << c.name;
        if (c.largest <= 0)
            continue;
        EXPECT_NEAR(width, kWidth * c.largest, 1e-6) << c.name;
        EXPECT_NEAR(height, kHeight * c.largest, 1e-6) << c.name;
        for (int32_t time = 0; time < kLength; time += 441) {
            LayerGeometry const g = ComputeGeometry(*e, nullptr, time, area);
            EXPECT_LE(g.width, width + 1e-9) << c.name << " at " << time;
            EXPECT_LE(g.height, height + 1e-9) << c.name << " at " << time;
        }
        LayerGeometry const largest = ComputeGeometry(*e, nullptr, c.at, area);
        EXPECT_NEAR(largest.width, width, 1e-6) << c.name;
        EXPECT_NEAR(largest.height, height, 1e-6) << c.name;
    }
}

} // namespace
} // namespace vistrel
