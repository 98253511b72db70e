// Clippings of picture objects on a 320 x 240 monitor frame: the zoom
// commands, the check marks and the limits of the parameters.

#include "video/PictureClipping.h"

#include "editing/Rud4Doc.h"
#include "video/VideoFields.h"
#include "video/monitor/MonitorGeometry.h"
#include "video/tests/RenderFixture.h"

namespace vistrel {
namespace {

    // Places a red picture as large as the frame, clips it through the commands or the direct
    // calls, and reads the result back both as a rectangle in frame pixels and as the effect
    // parameters and switches behind it. Frame size and clipping mode are global, so SetUp sets
    // both once the base fixture is ready. An object without a clipping reads back with a width of
    // -1.
    class PictureClipping : public testing::RenderFixture {
    protected:
        void SetUp() override
        {
            RenderFixture::SetUp();
            SetMonitorFrameSize(320, 240);
            PictureClippingMode = 0;
        }
        void TearDown() override
        {
            // Later tests would inherit the 320 x 240 frame if the size were not put back.
            SetMonitorFrameSize(kInitialMonitorFrameWidth, kInitialMonitorFrameHeight);
            RenderFixture::TearDown();
        }
        PlayListEntry* SelectedPicture(int32_t sampleFlags = kSamplePicture)
        {
            PlayListEntry* e = AddPicture(0, PictureProject("xc:red", 320, 240, sampleFlags), 0, 44100);
            // SetObjectClipping and CenterClipping get the project but no entry, so the picture
            // goes out with its selected flag set.
            e->flags |= kEntrySelected;
            return e;
        }
    };

    struct ZoomCase {
        const char* name;
        int32_t index;
        ClippingRect want;
        int32_t checked; ///< the one command index with a check mark, -1 none
        int mode;
    };
    // ZoomTwo by the same arithmetic as the note below: k = 0.5 - 1/4 = 0.25, so x = 320 x 0.25 =
    // 80 and y = 60, which leaves 160 x 120.
    const ZoomCase kZooms[] = {
        { "ZoomTwo", 0, { 80, 60, 160, 120 }, 0, kClippingModeNone },
        // k = 0.5 - 1/6: x = 106, y = 80, right 212, bottom 160.
        // The truncated 106 x 80 is no uniform zoom (320 / 108 differs from
        // 240 / 80 by more than 1 %), but keeps the frame's proportions; the
        // whole frame is a zoom of 1, neither free nor proportional.
        { "ZoomThree", 1, { 106, 80, 106, 80 }, 3, kClippingModeNone },
        { "Free", 2, { 0, 0, 320, 240 }, -1, kClippingModeFree },
        { "FixProportions", 3, { 0, 0, 320, 240 }, -1, kClippingModeProportional },
        { "Reset", 4, { 0, 0, 320, 240 }, -1, kClippingModeNone },
    };
    class ClippingCommands : public PictureClipping, public ::testing::WithParamInterface<ZoomCase> { };

    TEST_P(ClippingCommands, ClipTheCentreAndCheckTheirOwnEntry)
    {
        const ZoomCase& c = GetParam();
        PlayListEntry* e = SelectedPicture();
        OnClippingCommand(e, Slideshow().Project(), c.index);
        ClippingRect const got = GetObjectClipping(*e);
        EXPECT_EQ(got.x, c.want.x);
        EXPECT_EQ(got.y, c.want.y);
        EXPECT_EQ(got.width, c.want.width);
        EXPECT_EQ(got.height, c.want.height);
        EXPECT_EQ(PictureClippingMode, c.mode);
        // Goes through all the commands, so a second check mark would be noticed too. After
        // ZoomThree the mark must be on index 3, not on its own index 1; a `checked` of -1 matches
        // no index.
        for (int32_t i = 0; i < kClippingCommandCount; ++i)
            EXPECT_EQ(OnUpdateClippingCommand(e, i), i == c.checked) << i;
        // The width is switched on even where the whole frame remains, as after Reset, while the
        // zoom parameter stays off.
        EXPECT_TRUE(SwitchOn(*e, kParamWidth));
        EXPECT_FALSE(SwitchOn(*e, kParamZoom));
    }
    // gtest builds the test names from these strings, so they must be unique and free of blanks
    // and punctuation.
    INSTANTIATE_TEST_SUITE_P(Clipping, ClippingCommands, ::testing::ValuesIn(kZooms),
        [](const auto& info) { return std::string(info.param.name); });

    TEST_F(PictureClipping, ZoomTwoGivesTheParametersOfItsArithmetic)
    {
        PlayListEntry* e = SelectedPicture();
        OnClippingCommand(e, Slideshow().Project(), 0);
        // 320 x 65535 / 160 / 10 - 32768 and 32768 - (80 + 160) x 65535 / 480.
        EXPECT_EQ(e->effectParameters[kParamWidth], int32_t(320.0 * 65535 / 160 / 10 - 32768));
        // Frame over clipping: 240 x 65535 / 120 / 10 = 13107, less 32768 gives -19661. The width,
        // 320 over 160, comes to the same value.
        EXPECT_EQ(e->effectParameters[kParamHeight], int32_t(240.0 * 65535 / 120 / 10 - 32768));
        // 240 x 65535 / 480 = 32767.5, which leaves 0.5, cut to 0: a centred clipping has position
        // 0. The y below does the same with 180 / 360.
        EXPECT_EQ(e->effectParameters[kParamXPos], 0);
        EXPECT_EQ(e->effectParameters[kParamYPos], int32_t(32768 - (0 - 60 + 240) * 65535.0 / 360));
        EXPECT_FLOAT_EQ(e->floats[0], 50.0f);
        EXPECT_FLOAT_EQ(e->floats[2], 50.0f);
    }

    TEST_F(PictureClipping, NarrowBandsAreRefusedAndParametersStayInTheirRange)
    {
        PlayListEntry* e = SelectedPicture();
        // One side under 4 pixels is enough for a refusal. These cases come first, while the
        // picture has no clipping, so a width of -1 shows that nothing was stored.
        for (auto [w, h] : { std::pair { 3, 100 }, { 100, 3 }, { 0, 0 }, { -5, 50 } }) {
            SetObjectClipping(Slideshow().Project(), 10, 10, w, h);
            EXPECT_EQ(GetObjectClipping(*e).width, -1) << w << "x" << h;
        }
        // A 4-pixel band zooms 80 times: 320 x 65535 / 4 / 10 - 32768 = 491512
        // does not fit and is held at the greatest value.
        SetObjectClipping(Slideshow().Project(), 316, 236, 4, 4);
        // The band ends exactly at the frame's edges, 316 + 4 = 320 and 236 + 4 = 240. The
        // rectangle is kept as given although its parameters are held at their limit.
        EXPECT_EQ(GetObjectClipping(*e).width, 4);
        for (int key : { kParamWidth, kParamHeight, kParamXPos, kParamYPos }) {
            EXPECT_GE(e->effectParameters[key], -32768) << key;
            EXPECT_LE(e->effectParameters[key], 32767) << key;
        }
        EXPECT_EQ(e->effectParameters[kParamWidth], 32767);

        SetObjectClippingExact(e, -5000.0f, 0.0f, 400000.0f, 1.0f, 320.0f, 240.0f);
        EXPECT_EQ(e->effectParameters[kParamWidth], 32767);
        // This call puts the size over the frame, the reverse of SetObjectClipping: 1 x 65535 /
        // 2400 is about 27.3, and less 32768 it is cut to -32740.
        EXPECT_EQ(e->effectParameters[kParamHeight], int32_t(1.0 * 65535 / 2400 - 32768));
        EXPECT_GE(e->effectParameters[kParamXPos], -32768);
        EXPECT_EQ(e->effectParameters[kParamZoom], 32767);
        EXPECT_FALSE(SwitchOn(*e, kParamYPos));
    }

    TEST_F(PictureClipping, ObjectsWithFurtherKindBitsAreLeftAlone)
    {
        // The picture is selected like the others; the added video bit alone must keep the
        // clipping away from it.
        PlayListEntry* e = SelectedPicture(kSamplePicture | kSampleVideo);
        CenterClipping(Slideshow().Project(), 2.0);
        EXPECT_EQ(GetObjectClipping(*e).width, -1);
        EXPECT_FALSE(SwitchOn(*e, kParamWidth));
    }

    TEST_F(PictureClipping, RescaleFollowsTheFrameSize)
    {
        PlayListEntry* e = SelectedPicture();
        OnClippingCommand(e, Slideshow().Project(), 0);
        // The two axes scale by different factors, 360 / 320 = 1.125 and 288 / 240 = 1.2, so
        // mixing them up would show: 80 becomes 90 and 60 becomes 72.
        RescaleObjectClippings(Slideshow().Project(), 320, 240, 360, 288);
        ClippingRect const got = GetObjectClipping(*e);
        EXPECT_EQ(got.x, 90);
        EXPECT_EQ(got.y, 72);
        EXPECT_EQ(got.width, 180);
        EXPECT_EQ(got.height, 144);
    }

} // namespace
} // namespace vistrel
