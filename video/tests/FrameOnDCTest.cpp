// Composition for a caller with its own drawing target: with a target the
// frame is composed and presented, without one nothing is touched.

#include "video/FrameOnDC.h"

#include "video/FrameRenderer.h"
#include "video/tests/RenderFixture.h"

#include <gtest/gtest.h>

#include <array>

namespace vistrel {

namespace {

    using testing::PixelAt;
    using testing::RenderFixture;
    using Bgr = std::array<int, 3>;
    using testing::kBlack;
    using testing::kBlue;
    using testing::kRed;

    // Counts the calls and ignores the arguments, so a test learns whether and how often a frame
    // was presented, while the pixels are checked in the buffers.
    class CountingPresenter : public FramePresenter {
    public:
        void PresentFrame(const PackedDIB*, const win::RECT&, ProjektInfo*) override { presented += 1; }
        int presented = 0;
    };

    class FrameOnDCTest : public RenderFixture {
    protected:
        void SetUp() override
        {
            RenderFixture::SetUp();
            // A fatal failure here returns before the buffers are sized, and the test body is then
            // not run.
            ASSERT_TRUE(testing::HaveProgram("convert")) << "ImageMagick's convert is missing";
            buffers.Resize(320, 240);
        }
        CGraphicBuffers buffers;
        CountingPresenter presenter;
    };

    TEST_F(FrameOnDCTest, ComposesAndPresentsOnlyWithATarget)
    {
        // The picture is as large as the 320 x 240 area, so no black bar can lie at pixel (10,
        // 10), and time 100 falls inside 0 to 44100.
        AddPicture(0, PictureProject("xc:red", 320, 240), 0, 44100);
        // Without a target the frame buffer keeps what it held (black).
        EXPECT_EQ(ComposeFrameOnDC(Slideshow().Project(), 100, nullptr, { 0, 0, 320, 240 }, buffers.Buffers(), nullptr),
            nullptr);
        // Must be read before the next call, which composes into the same buffers.
        EXPECT_EQ(PixelAt(buffers.Buffers().frame, 10, 10), kBlack);
        PackedDIB* frame
            = ComposeFrameOnDC(Slideshow().Project(), 100, &presenter, { 0, 0, 320, 240 }, buffers.Buffers(), nullptr);
        // Fatal, because the next line reads a pixel through this pointer.
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(PixelAt(frame, 10, 10), kRed);
        EXPECT_EQ(presenter.presented, 1);
    }

    TEST_F(FrameOnDCTest, DrawsTheObjectAloneOnlyWithATarget)
    {
        PlayListEntry* object = AddPicture(0, PictureProject("xc:blue", 320, 240), 0, 44100);
        DrawObjectPictureToDC(object, 0, nullptr, { 0, 0, 320, 240 }, buffers.Buffers(), 0);
        EXPECT_EQ(presenter.presented, 0);
        EXPECT_EQ(PixelAt(buffers.Buffers().frame, 10, 10), kBlack);
        // Object, position, area and buffers are those of the call above, so the presenter alone
        // accounts for the change from black to blue.
        DrawObjectPictureToDC(object, 0, &presenter, { 0, 0, 320, 240 }, buffers.Buffers(), 0);
        EXPECT_EQ(presenter.presented, 1);
        EXPECT_EQ(PixelAt(buffers.Buffers().frame, 10, 10), kBlue);
    }

} // namespace

} // namespace vistrel
