// The key mask an opaque picture builds from itself when it does not cover
// the frame: the frame around it shows the track below, measured in frames
// the renderer composes.

#include "imaging/PictureDecoding.h"
#include "imaging/PictureProjects.h"
#include "editing/EffectParameters.h"
#include "video/FrameRenderer.h"
#include "video/VideoFields.h"
#include "video/effects/KeyMask.h"
#include "video/tests/RenderFixture.h"

#include <array>

namespace vistrel {
namespace {

using testing::PixelAt;
using Bgr = std::array<int, 3>;

using testing::kBlue;
using testing::kRed;

class PictureKeyTest : public testing::RenderFixture {
protected:
    void TearDown() override
    {
        for (ProjektInfo* p : planes)
            FreeProjectAlphaPlane(p);
        RenderFixture::TearDown();
    }

    PackedDIB* Compose(int32_t time)
    {
        return ComposeFrame(Slideshow().Project(), time, nullptr, { 0, 0, 320, 240 }, buffers.Buffers(), nullptr);
    }

    CGraphicBuffers buffers;
    std::vector<ProjektInfo*> planes; // source projects whose key planes the test frees
};

// A wide blue picture fitted between bars over a red one: opaque, its bars
// show the red below; without the opaque flag the picture is added (blue
// plus red) and the bars stay red as well.
TEST_F(PictureKeyTest, AnOpaquePictureBetweenBarsShowsTheTrackBelowInTheBars)
{
    buffers.Resize(320, 240);
    AddPicture(0, PictureProject("xc:red", 320, 240), 0, 44100);
    ProjektInfo* wide = PictureProject("xc:blue", 640, 360);
    planes.push_back(wide);
    AddPicture(1, wide, 0, 44100, kVideoOpaque);
    const PackedDIB* frame = Compose(100);
    EXPECT_EQ(PixelAt(frame, 160, 120), kBlue);
    // 640 x 360 fitted into 320 x 240 is 320 x 180: 30 rows above and below.
    EXPECT_EQ(PixelAt(frame, 160, 10), kRed);
    EXPECT_EQ(PixelAt(frame, 160, 229), kRed);
    EXPECT_EQ(PixelAt(frame, 160, 40), kBlue);
    EXPECT_EQ(PixelAt(frame, 160, 199), kBlue);
    // The mask lives in the source project as its plane, of the source
    // picture's size, and is filled again, not made again, frame by frame.
    const auto* plane = static_cast<const PackedDIB*>(wide->alphaPlane);
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(DIBBitCount(plane), 8);
    EXPECT_EQ(DIBWidth(plane), 640);
    EXPECT_EQ(DIBHeight(plane), 360);
    Compose(200);
    EXPECT_EQ(wide->alphaPlane, plane);
}

// Turned by 45 degrees, the opaque picture's corners leave parts of the
// frame uncovered: there the track below shows.
TEST_F(PictureKeyTest, ATurnedOpaquePictureShowsTheTrackBelowOutsideIt)
{
    buffers.Resize(320, 240);
    AddPicture(0, PictureProject("xc:red", 320, 240), 0, 44100);
    ProjektInfo* blue = PictureProject("xc:blue", 320, 240);
    planes.push_back(blue);
    PlayListEntry* e = AddPicture(1, blue, 0, 44100, kVideoOpaque);
    SetObjectEffectOn(e, 11);
    e->effectParameters[11] = 8192; // 8192 x 180 / 32768 = 45 degrees
    const PackedDIB* frame = Compose(100);
    EXPECT_EQ(PixelAt(frame, 160, 120), kBlue);
    EXPECT_EQ(PixelAt(frame, 3, 3), kRed);
    EXPECT_EQ(PixelAt(frame, 316, 236), kRed);
}

// A white key on the picture key: the white half of the picture is keyed
// out, so the red below shows through it, the black half stays.
TEST_F(PictureKeyTest, TheBuiltPlaneFollowsTheObjectsKeyMode)
{
    ProjektInfo* source = PictureProject("xc:black", 64, 32, kSamplePicture,
        { "-fill", "white", "-draw", "rectangle 32,0 63,31" });
    planes.push_back(source);
    ASSERT_NE(DecodeProjectPicture(source, 0), nullptr);
    PlayListEntry* e = AddPicture(1, source, 0, 44100, kVideoOpaque | kVideoWhiteKey);
    SetWhiteKeyThresholds(*e, 90, 80);
    ASSERT_TRUE(BuildPictureKeyMaskFromProject(e));
    const auto* plane = static_cast<const PackedDIB*>(source->alphaPlane);
    ASSERT_NE(plane, nullptr);
    const uint8_t* row = PackedDIBPixels(plane);
    EXPECT_EQ(row[0], 255) << "black (measure 0) shows";
    EXPECT_EQ(row[63], 0) << "white (measure 510) above 90 percent is keyed out";
    EXPECT_EQ(source->alphaPlaneSize, 40 + int32_t(DIBRowStride(64, 8)) * 32);
    ReleaseProjektPictures(source);
    EXPECT_FALSE(BuildPictureKeyMaskFromProject(e)) << "no decoded picture";
}

} // namespace
} // namespace vistrel
