// Plug-in transitions through the loader: a plug-in file of the transition
// folder applied between two pictures becomes an attached object whose
// plug-in mixes the rendered frames, hears of its object's deletion while
// its instance data is still there, and keeps that data with the object.

#include "editing/PlaceSources.h"
#include "editing/tests/SlideshowPlacingFixture.h"
#include "engine/core/Lists.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/VideoService.h"
#include "engine/wave/MediaOpen.h"
#include "imaging/ImagingServices.h"
#include "media/registry/FileImportController.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/win/Library.h"
#include "video/FrameRenderer.h"
#include "video/GraphicBuffers.h"
#include "video/tests/RenderFixture.h"
#include "video/tests/TransitionSlideshowFixture.h"
#include "video/transitions/ShippedTransitions.h"
#include "video/transitions/TransitionInfo.h"
#include "video/transitions/VideoEffectPlugIn.h"
#include "video/tests/SampleTimes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace vistrel {
namespace {

    namespace fs = std::filesystem;
    using testing::PixelAt;

    using vistrel::testing::kFrame;
    constexpr int kWidth = 64;
    constexpr int kHeight = 48;

    class PlugInTransition : public TransitionSlideshowTest {
    protected:
        void SetUp() override
        {
            TransitionSlideshowTest::SetUp();
            AddTransitions(VISTREL_TEST_PLUGIN_DIR, { "CrossFade.vfx", "ResultInB.vfx" });
            show = NewShow(2);
            buffers = std::make_unique<CGraphicBuffers>();
            buffers->Resize(kWidth, kHeight);
        }

        void TearDown() override
        {
            buffers.reset();
            TransitionSlideshowTest::TearDown();
        }

        PackedDIB* Compose(int32_t time)
        {
            return ComposeFrame(show, time, nullptr, { 0, 0, kWidth, kHeight }, buffers->Buffers(), nullptr);
        }

        // A symbol of the plug-in library the program loaded (the same
        // library, loaded once more by path, counted and given back).
        template <typename T> T* PlugInSymbol(const char* file, const char* name)
        {
            win::HMODULE module = win::LoadLibrary((dir / "Plugins" / file).string().c_str());
            EXPECT_NE(module, nullptr);
            auto* symbol = reinterpret_cast<T*>(win::GetProcAddress(module, name));
            win::FreeLibrary(module);
            return symbol;
        }

        std::unique_ptr<CGraphicBuffers> buffers;
    };

    TEST_F(PlugInTransition, ACrossFadeByPositionMixesThePicturesThroughTheLoadedPlugIn)
    {
        PlayListEntry* a = Picture("rgb(200,0,0)", 0, 50 * kFrame);
        PlayListEntry* b = Picture("rgb(0,0,100)", 50 * kFrame, 100 * kFrame);
        PlayListEntry* attached = ApplyPlugIn(a, "CrossFade.vfx", 20 * kFrame);
        ASSERT_NE(attached, nullptr);
        ASSERT_NE(PlugInEntryOf(attached->sourceProjekt), nullptr);
        int32_t const start = attached->start;
        int32_t const length = attached->end - attached->start;
        ASSERT_EQ(start, b->start);
        // A quarter of the way: three quarters red, a quarter blue.
        PackedDIB* frame = Compose(start + length / 4);
        ASSERT_NE(frame, nullptr);
        auto const pixel = PixelAt(frame, kWidth / 2, kHeight / 2);
        EXPECT_NEAR(pixel[2], 150, 2);
        EXPECT_NEAR(pixel[0], 25, 2);
        frame = Compose(start + length / 2);
        ASSERT_NE(frame, nullptr);
        EXPECT_NEAR(PixelAt(frame, 3, 3)[2], 100, 2);
        EXPECT_NEAR(PixelAt(frame, 3, 3)[0], 50, 2);
    }

    // The shipped "Wipe from Left": a quarter, half and three quarters of the
    // way through, that share of the columns from the left shows the next
    // picture and the rest the one before, on every row.
    TEST_F(PlugInTransition, TheShippedWipeFromLeftHasItsEdgeAtTheColumnOfItsProgress)
    {
        AddTransitions(ShippedTransitionsRoot(), { "Wipe from Left.vfx" });
        PlayListEntry* a = Picture("rgb(200,0,0)", 0, 50 * kFrame);
        Picture("rgb(0,0,200)", 50 * kFrame, 100 * kFrame);
        PlayListEntry* attached = ApplyPlugIn(a, "Wipe from Left.vfx", 20 * kFrame);
        ASSERT_NE(attached, nullptr);
        int32_t const start = attached->start;
        int32_t const length = attached->end - attached->start;
        for (int quarter = 1; quarter <= 3; ++quarter) {
            PackedDIB* frame = Compose(start + length * quarter / 4);
            ASSERT_NE(frame, nullptr);
            int const edge = kWidth * quarter / 4;
            for (int y : { 0, kHeight / 2, kHeight - 1 })
                for (int x = 0; x < kWidth; ++x) {
                    auto const p = PixelAt(frame, x, y);
                    bool const next = p[0] > 100 && p[2] < 50;
                    bool const before = p[2] > 100 && p[0] < 50;
                    ASSERT_TRUE(x < edge ? next : before)
                        << quarter << "/4 of the way, column " << x << " row " << y << ": " << p[0] << ","
                        << p[1] << "," << p[2] << " (edge expected at column " << edge << ")";
                }
        }
    }

    TEST_F(PlugInTransition, ResultFlagTwoWithDirectionOneLeavesTheFrameEqualToB)
    {
        PlayListEntry* a = Picture("rgb(200,0,0)", 0, 50 * kFrame);
        Picture("rgb(0,0,100)", 50 * kFrame, 100 * kFrame);
        PlayListEntry* attached = ApplyPlugIn(a, "ResultInB.vfx", 20 * kFrame);
        ASSERT_NE(attached, nullptr);
        // B as it shows on its own, after the transition: every placed
        // picture has its row-pair smoothing on, which leaves a flat
        // picture at its level.
        PackedDIB* alone = Compose(attached->end + kFrame);
        ASSERT_NE(alone, nullptr);
        EXPECT_EQ(PixelAt(alone, 3, 3), (std::array { 100, 0, 0 }));
        std::vector<std::array<int, 3>> const b { PixelAt(alone, 0, 0), PixelAt(alone, kWidth - 1, kHeight - 1),
            PixelAt(alone, kWidth / 2, kHeight / 2) };
        int32_t* renders = PlugInSymbol<int32_t>("ResultInB.vfx", "g_renderCount");
        ASSERT_NE(renders, nullptr);
        int32_t const before = *renders;
        PackedDIB* frame = Compose(attached->start + kFrame);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(*renders, before + 1);
        // An attached transition object runs with direction 1.
        EXPECT_EQ(PixelAt(frame, 0, 0), b[0]);
        EXPECT_EQ(PixelAt(frame, kWidth - 1, kHeight - 1), b[1]);
        EXPECT_EQ(PixelAt(frame, kWidth / 2, kHeight / 2), b[2]);
    }

    // The layer's level after the fade and the row-pair smoothing that every
    // placed picture has on: the fade's share x / 65535 in 256ths, rounded,
    // scales the bytes (rounded); the smoothing keeps a flat picture's level.
    int FadedAndSmoothed(int value, double x)
    {
        int const f = int(x * 256 / 65535 + 0.5);
        return f < 256 ? (value * f + 128) >> 8 : value;
    }

    TEST_F(PlugInTransition, APlugInInPlaceOfACrossfadeMixesTheNeighboursUnfaded)
    {
        PlayListEntry* a = Picture("rgb(200,0,0)", 0, 50 * kFrame);
        PlayListEntry* b = Picture("rgb(0,0,100)", 50 * kFrame, 100 * kFrame);
        int32_t const length = 20 * kFrame;

        // Two overlapping pictures without a transition object: their fades
        // are the crossfade, and the second layer is added to the first.
        CTransitionInfo crossfade;
        ASSERT_TRUE(crossfade.SetKind(kTransitionCrossfade, ""));
        ASSERT_TRUE(crossfade.ApplyToObject(a, length, false));
        ASSERT_EQ(b->start, a->end - length);
        ASSERT_EQ(a->fadeOut, length);
        ASSERT_EQ(b->fadeIn, length);
        int32_t const time = b->start + length / 4;
        PackedDIB* frame = Compose(time);
        ASSERT_NE(frame, nullptr);
        int const red = FadedAndSmoothed(200, 0.75 * 65535);
        int const blue = FadedAndSmoothed(100, 0.25 * 65535);
        ASSERT_EQ(red, 150);
        ASSERT_EQ(blue, 25);
        EXPECT_EQ(PixelAt(frame, kWidth / 2, kHeight / 2), (std::array { blue, 0, red }));

        // A plug-in transition in its place takes the fades away: the
        // plug-in gets A and B at their full level, and this one answers B.
        PlayListEntry* attached = ApplyPlugIn(a, "ResultInB.vfx", length);
        ASSERT_NE(attached, nullptr);
        ASSERT_EQ(attached->start, b->start);
        EXPECT_EQ(a->fadeOut, 0);
        EXPECT_EQ(b->fadeIn, 0);
        frame = Compose(time);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(PixelAt(frame, kWidth / 2, kHeight / 2), (std::array { FadedAndSmoothed(100, 65535), 0, 0 }));
        EXPECT_EQ(PixelAt(frame, 0, 0), (std::array { 100, 0, 0 }));
    }

    TEST_F(PlugInTransition, DeletingTheObjectSendsReleaseWhileItsInstanceDataIsThere)
    {
        PlayListEntry* a = Picture("rgb(200,0,0)", 0, 50 * kFrame);
        Picture("rgb(0,0,100)", 50 * kFrame, 100 * kFrame);
        PlayListEntry* attached = ApplyPlugIn(a, "ResultInB.vfx", 20 * kFrame);
        ASSERT_NE(attached, nullptr);
        // The settings command creates the instance data through the host.
        ASSERT_TRUE(RunObjectEffectPlugIn(attached));
        auto* call = static_cast<VideoFxCall*>(attached->pictureBlock);
        ASSERT_NE(call, nullptr);
        ASSERT_EQ(ReadUInt32LE(call->instanceData), 12u);
        // The project file keeps the data with the object.
        EXPECT_EQ(Video().VideoFxPlugInDataBytes(call).size(), 12u);

        int32_t* releases = PlugInSymbol<int32_t>("ResultInB.vfx", "g_releaseCount");
        int32_t* mark = PlugInSymbol<int32_t>("ResultInB.vfx", "g_markSeenOnRelease");
        ASSERT_TRUE(releases && mark);
        *mark = 0;
        int32_t const before = *releases;
        // A crossfade in its place deletes the plug-in object.
        CTransitionInfo crossfade;
        ASSERT_TRUE(crossfade.SetKind(kTransitionCrossfade, ""));
        ASSERT_TRUE(crossfade.ApplyToObject(a, 10 * kFrame, false));
        EXPECT_FALSE(NextNode(&a->node) && (AsEntry(NextNode(&a->node))->flags2 & 0x10000));
        EXPECT_EQ(*releases, before + 1);
        EXPECT_EQ(uint32_t(*mark), 0x5A17C0DEu);
    }

    TEST_F(PlugInTransition, APlugInOutsideTheTransitionFolderIsNotLoaded)
    {
        fs::create_directories(dir / "Plugins" / "sub");
        fs::copy_file(dir / "Plugins" / "CrossFade.vfx", dir / "Plugins" / "sub" / "CrossFade.vfx");
        EXPECT_EQ(LoadVideoEffectPlugIn((dir / "Plugins" / "sub" / "CrossFade.vfx").string(), show), nullptr);
        ProjektInfo* project = LoadVideoEffectPlugIn((dir / "Plugins" / "CrossFade.vfx").string(), show);
        ASSERT_NE(project, nullptr);
        EXPECT_NE(PlugInEntryOf(project), nullptr);
        DeleteProjekt(project);
    }

} // namespace
} // namespace vistrel
