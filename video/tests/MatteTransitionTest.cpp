// The shipped alpha-matte transitions between two pictures: chosen as the
// menu does, their video becomes the attached transition object, and each
// of its frames shows picture B where it is white and A where it is black.

#include "editing/PlaceSources.h"
#include "editing/tests/SlideshowPlacingFixture.h"
#include "engine/core/Lists.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/wave/MediaOpen.h"
#include "imaging/ImagingServices.h"
#include "media/registry/FileImportController.h"
#include "platform/testing/TestMain.h"
#include "video/FrameRenderer.h"
#include "video/GraphicBuffers.h"
#include "video/LayerRendering.h"
#include "video/RenderServices.h"
#include "video/SourcePosition.h"
#include "video/tests/RenderFixture.h"
#include "video/tests/TransitionSlideshowFixture.h"
#include "video/transitions/ShippedTransitions.h"
#include "video/transitions/TransitionInfo.h"
#include "video/tests/SampleTimes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <memory>
#include <vector>

namespace vistrel {
namespace {

    namespace fs = std::filesystem;
    using testing::PixelAt;

    using vistrel::testing::kFrame;
    constexpr int kWidth = 64;
    constexpr int kHeight = 48;
    constexpr std::array kRed { 0, 0, 199 };
    constexpr std::array kBlue { 99, 0, 0 };

    // Within 2 of `colour` in each channel (the placed pictures' smoothing).
    ::testing::AssertionResult Near(const std::array<int, 3>& pixel, const std::array<int, 3>& colour)
    {
        for (int i = 0; i < 3; ++i)
            if (std::abs(pixel[i] - colour[i]) > 2)
                return ::testing::AssertionFailure()
                    << "{" << pixel[0] << ", " << pixel[1] << ", " << pixel[2] << "} is not near {" << colour[0]
                    << ", " << colour[1] << ", " << colour[2] << "}";
        return ::testing::AssertionSuccess();
    }

    class MatteTransition : public TransitionSlideshowTest {
    protected:
        void SetUp() override
        {
            TransitionSlideshowTest::SetUp();
            AddTransitions(ShippedTransitionsRoot(), { "Iris.avi", "Diagonal Wipe.avi" });
            show = NewShow(2);
            buffers = std::make_unique<CGraphicBuffers>();
            buffers->Resize(kWidth, kHeight);
        }

        void TearDown() override
        {
            buffers.reset();
            TransitionSlideshowTest::TearDown();
        }

        // The matte chosen from the transition menu's list after the
        // built-in kinds (no plug-in or user files here).
        PlayListEntry* ApplyMatte(PlayListEntry* a, const char* file)
        {
            CTransitionInfo info;
            int32_t const index = info.matteFiles.Find((dir / "Plugins" / file).string());
            EXPECT_GE(index, 0) << file;
            EXPECT_TRUE(info.SetFromMenuIndex(3 + index));
            EXPECT_EQ(info.kind, kTransitionMatte);
            EXPECT_TRUE(info.ApplyToObject(a, 25 * kFrame, false));
            PlayListEntry* attached = AsEntry(NextNode(&a->node));
            EXPECT_TRUE(attached && (attached->flags4 & kEntryMatteTransition));
            return attached;
        }

        PackedDIB* Compose(int32_t time)
        {
            return ComposeFrame(show, time, nullptr, { 0, 0, kWidth, kHeight }, buffers->Buffers(), nullptr);
        }

        std::unique_ptr<CGraphicBuffers> buffers;
    };

    TEST_F(MatteTransition, TheIrisOpensPictureBFromTheMiddle)
    {
        PlayListEntry* a = Picture("rgb(200,0,0)", 0, 100 * kFrame);
        Picture("rgb(0,0,100)", 100 * kFrame, 200 * kFrame);
        PlayListEntry* attached = ApplyMatte(a, "Iris.avi");
        ASSERT_NE(attached, nullptr);
        EXPECT_EQ(attached->end - attached->start, 25 * kFrame);
        int32_t const start = attached->start;
        PackedDIB* frame = Compose(start);
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(Near(PixelAt(frame, kWidth / 2, kHeight / 2), kRed)) << "the first matte frame is black";
        frame = Compose(start + 12 * kFrame);
        EXPECT_TRUE(Near(PixelAt(frame, kWidth / 2, kHeight / 2), kBlue)) << "open in the middle";
        EXPECT_TRUE(Near(PixelAt(frame, 0, 0), kRed)) << "closed in the corner";
        frame = Compose(start + 24 * kFrame);
        EXPECT_TRUE(Near(PixelAt(frame, 0, 0), kBlue)) << "the last matte frame is white";
    }

    TEST_F(MatteTransition, TheDiagonalWipeRunsFromTheTopLeft)
    {
        PlayListEntry* a = Picture("rgb(200,0,0)", 0, 100 * kFrame);
        Picture("rgb(0,0,100)", 100 * kFrame, 200 * kFrame);
        PlayListEntry* attached = ApplyMatte(a, "Diagonal Wipe.avi");
        ASSERT_NE(attached, nullptr);
        PackedDIB* frame = Compose(attached->start + 12 * kFrame);
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(Near(PixelAt(frame, 2, 2), kBlue));
        EXPECT_TRUE(Near(PixelAt(frame, kWidth - 3, kHeight - 3), kRed));
    }


    // The renderer's own effects, except that they never say they keep the
    // layer's pixels: the matte is then scaled whole and mixed as before.
    class WholeMatteEffects final : public LayerEffects {
    public:
        bool PictureEffectsKeepPixels(PlayListEntry*, SampleInfo*, int32_t, int32_t) override { return false; }
    };

    // The frame the iris makes while it opens is the same, byte for byte,
    // whether the mix reads the small matte or the matte scaled whole to the
    // frame, at sizes above and below the matte's.
    TEST_F(MatteTransition, TheIrisFramesAreThoseOfTheWholeScaledMatte)
    {
        PlayListEntry* a = Picture("rgb(200,30,0)", 0, 100 * kFrame);
        Picture("rgb(10,90,250)", 100 * kFrame, 200 * kFrame);
        PlayListEntry* attached = ApplyMatte(a, "Iris.avi");
        ASSERT_NE(attached, nullptr);
        auto* track = reinterpret_cast<SampleInfo*>(FirstNode(&show->tracks));
        WholeMatteEffects whole;
        struct Size {
            int32_t width, height;
        };
        for (Size size : { Size { 64, 48 }, Size { 333, 250 }, Size { 720, 576 } }) {
            buffers->Resize(size.width, size.height);
            win::RECT const area { 0, 0, size.width, size.height };
            for (int32_t step : { 1, 5, 9, 12, 16, 20, 23 }) {
                int32_t const time = attached->start + step * kFrame;
                // The small matte is what the mix reads here.
                EXPECT_NE(WholeLayerScaleSource(attached->sourceProjekt, track, attached,
                              ObjectSourcePosition(attached, time), time, area, buffers->Buffers().transition, 0),
                    nullptr);
                auto compose = [&] {
                    PackedDIB* frame
                        = ComposeFrame(show, time, nullptr, area, buffers->Buffers(), nullptr);
                    EXPECT_NE(frame, nullptr);
                    size_t const bytes = size_t(DIBRowStride(size.width, 24)) * size_t(size.height);
                    return frame ? std::vector<uint8_t>(PackedDIBPixels(frame), PackedDIBPixels(frame) + bytes)
                                 : std::vector<uint8_t>();
                };
                std::vector<uint8_t> const small = compose();
                RegisterLayerEffects(&whole);
                std::vector<uint8_t> const scaledWhole = compose();
                RegisterLayerEffects(nullptr);
                EXPECT_TRUE(small == scaledWhole) << size.width << " x " << size.height << ", frame " << step;
            }
        }
    }

} // namespace
} // namespace vistrel
