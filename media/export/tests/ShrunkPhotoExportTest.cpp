// Photos shrunk into the frame, exported: where a slow zoom and pan shrink
// them and where a still photo is fitted into the frame, detail finer than
// the frame can hold comes out as its mean grey instead of false patterns
// (which crawl against a pan), while a coarse pattern keeps its full
// contrast and white stays white.

#include "media/export/tests/ExportFixture.h"

#include "engine/projects/Projects.h"
#include "imaging/PictureDecoding.h"
#include "imaging/PictureProjects.h"
#include "imaging/ShrinkCopies.h"

#include <algorithm>
#include <cmath>

namespace vistrel::testing {
namespace {

    constexpr int32_t kShownLength = 44100;
    constexpr int32_t kFilmWidth = 320, kFilmHeight = 240;

    // The grey levels (the green channel) of the middle of an exported frame,
    // clear of the picture's edges however it moves.
    std::vector<int> MiddleLevels(const std::vector<uint8_t>& bmp)
    {
        std::vector<int> levels;
        if (bmp.size() < 54)
            return levels;
        size_t const offset = size_t(bmp[10]) | size_t(bmp[11]) << 8 | size_t(bmp[12]) << 16;
        size_t const stride = size_t(DIBRowStride(kFilmWidth, 24));
        if (bmp.size() < offset + stride * kFilmHeight)
            return levels;
        for (int y = 30; y < kFilmHeight - 30; ++y)
            for (int x = 40; x < kFilmWidth - 40; ++x)
                levels.push_back(bmp[offset + size_t(y) * stride + size_t(x) * 3 + 1]);
        return levels;
    }

    class ShrunkPhotoExport_ : public ExportTest {
    protected:
        // One second of a black and white picture of `width` x `height` drawn
        // by the ImageMagick expression `fx` of the column i and the row j,
        // growing by about a tenth while it pans from left to right, exported.
        std::vector<std::vector<uint8_t>> ExportMoving(const std::string& fx, int width, int height)
        {
            std::string const drawn = PathOf("drawn.png");
            EXPECT_EQ(RunProgram({ "convert", "-size", std::to_string(width) + "x" + std::to_string(height),
                          "xc:", "-fx", fx, drawn }),
                0);
            MakeTone(kShownLength, 2);
            Picture(0, drawn, width, height, 0, kShownLength);
            PlayListEntry* shown = FirstTrackEntry(slideshow->Track(1));
            LineCurve(shown, kParamWidth, 0, 3000);
            LineCurve(shown, kParamHeight, 0, 3000);
            LineCurve(shown, kParamXPos, -20000, 20000);
            return ExportBitmaps(2, "film");
        }
    };

    // Each square of 16 pixels shrunk 2.4 times keeps black and white about its
    // middle.
    TEST_F(ShrunkPhotoExport_, ACoarsePatternKeepsItsContrast)
    {
        std::vector<std::vector<uint8_t>> const frames
            = ExportMoving("(floor(i/16)+floor(j/16))%2", 800, 600);
        ASSERT_EQ(frames.size(), 25u);
        for (size_t k = 0; k < frames.size(); k += 3) {
            std::vector<int> const levels = MiddleLevels(frames[k]);
            ASSERT_FALSE(levels.empty());
            int const black = int(std::count_if(levels.begin(), levels.end(), [](int v) { return v <= 8; }));
            int const white
                = int(std::count_if(levels.begin(), levels.end(), [](int v) { return v >= 247; }));
            EXPECT_GT(black, int(levels.size()) / 8) << "frame " << k;
            EXPECT_GT(white, int(levels.size()) / 8) << "frame " << k;
        }
        // The smoothed copies were the export's: none is left behind.
        EXPECT_EQ(ShrinkCopyCount(), 0);
    }

    // A white photo shrunk stays white to the last level.
    TEST_F(ShrunkPhotoExport_, WhiteStaysWhite)
    {
        std::vector<std::vector<uint8_t>> const frames = ExportMoving("1", 800, 600);
        ASSERT_EQ(frames.size(), 25u);
        for (size_t k = 0; k < frames.size(); ++k) {
            std::vector<int> const levels = MiddleLevels(frames[k]);
            ASSERT_FALSE(levels.empty());
            EXPECT_EQ(std::count(levels.begin(), levels.end(), 255), std::ptrdiff_t(levels.size()))
                << "frame " << k;
        }
    }

    // A photo opened as a drop opens it and shown still is fitted into the
    // frame once, at the start of its export: one-pixel checkers come out as
    // their mean grey there too.
    TEST_F(ShrunkPhotoExport_, AStillPhotoFittedIntoTheFrameComesOutAsItsMeanGrey)
    {
        std::string const path = PathOf("checkers.png");
        ASSERT_EQ(RunProgram({ "convert", "-size", "800x600", "xc:", "-fx", "(i+j)%2", path }), 0);
        MakeTone(kShownLength, 2);
        ProjektInfo* project = CreatePictureProject(path, slideshow->Project(), kPictureQuick);
        ASSERT_NE(project, nullptr);
        PlayListEntry* shown = slideshow->AddObject(1, 0, kShownLength);
        shown->sourceProjekt = project;
        shown->sourceTrack = FirstTrack(project);
        shown->sourceStart = 0;
        shown->sourceEnd = kShownLength;
        std::vector<std::vector<uint8_t>> const frames = ExportBitmaps(2, "film");
        ASSERT_EQ(frames.size(), 25u);
        for (size_t k = 0; k < frames.size(); k += 6) {
            std::vector<int> const levels = MiddleLevels(frames[k]);
            ASSERT_FALSE(levels.empty());
            auto const [low, high] = std::minmax_element(levels.begin(), levels.end());
            EXPECT_GE(*low, 116) << "frame " << k;
            EXPECT_LE(*high, 139) << "frame " << k;
        }
        shown->sourceProjekt = nullptr;
        shown->sourceTrack = nullptr;
        ReleaseProjektPictures(project); // the imaging service is not registered here
        DeleteProjekt(project);
    }

    struct FinePattern {
        const char* fx;
        int width, height; ///< shrunk about 2.4 or 1.4 times into 320 x 240
    };

    class ShrunkFineDetail_ : public ShrunkPhotoExport_,
                              public ::testing::WithParamInterface<FinePattern> { };

    // One-pixel checkers and stripes: without a low-pass first they come out as
    // patterns of nearly full contrast that move against the pan.
    TEST_P(ShrunkFineDetail_, ComesOutAsItsMeanGrey)
    {
        FinePattern const p = GetParam();
        std::vector<std::vector<uint8_t>> const frames = ExportMoving(p.fx, p.width, p.height);
        ASSERT_EQ(frames.size(), 25u);
        for (size_t k = 0; k < frames.size(); k += 3) {
            std::vector<int> const levels = MiddleLevels(frames[k]);
            ASSERT_FALSE(levels.empty());
            double mean = 0;
            for (int v : levels)
                mean += v / double(levels.size());
            auto const [low, high] = std::minmax_element(levels.begin(), levels.end());
            EXPECT_NEAR(mean, 127.5, 1.0) << "frame " << k;
            EXPECT_GE(*low, 116) << "frame " << k;
            EXPECT_LE(*high, 139) << "frame " << k;
        }
    }

    INSTANTIATE_TEST_SUITE_P(Patterns, ShrunkFineDetail_,
        ::testing::Values(FinePattern { "(i+j)%2", 800, 600 }, FinePattern { "i%2", 464, 348 },
            FinePattern { "j%2", 800, 600 }));

} // namespace
} // namespace vistrel::testing
