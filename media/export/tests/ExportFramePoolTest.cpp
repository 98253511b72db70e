// Frames composed ahead on the pool's threads: an export of moving,
// cross-fading pictures written with the pool is the same, file for file,
// as the one written on the calling thread alone; a slideshow with what the
// pool leaves to the renderer keeps its frames too; and pictures keep their
// levels where they move and fade into each other. Photos the program
// opened from JPEG files are decoded on the pool's threads.

#include "media/export/tests/ExportFixture.h"

#include "engine/projects/Projects.h"
#include "engine/projects/RubberCurves.h"
#include "imaging/PictureDecoding.h"
#include "imaging/PictureProjects.h"
#include "media/export/BMPSeriesExport.h"
#include "media/export/ExportFramePool.h"
#include "video/FrameRenderer.h"
#include "video/GraphicBuffers.h"
#include "video/VideoFields.h"

#include <filesystem>

namespace vistrel::testing {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kSecond = 44100;

class ExportFramePool_ : public ExportTest {
protected:
    // Two seconds: a zooming, panning gradient fading over 0.4 s into a
    // panning pattern that zooms out.
    void MakeMovingShow()
    {
        MakeTone(2 * kSecond, 2);
        Picture(0, "gradient:red-blue", 400, 300, 0, kSecond + kSecond / 5);
        Picture(1, "pattern:checkerboard", 300, 200, kSecond - kSecond / 5, 2 * kSecond);
        std::vector<PlayListEntry*> shown;
        for (PlayListEntry* e = FirstTrackEntry(slideshow->Track(1)); e; e = NextEntry(e))
            shown.push_back(e);
        ASSERT_EQ(shown.size(), 2u);
        shown[0]->fadeOut = 2 * kSecond / 5;
        shown[1]->fadeIn = 2 * kSecond / 5;
        for (int i = 0; i < 2; ++i) {
            int const turn = i ? -1 : 1;
            LineCurve(shown[size_t(i)], kParamWidth, turn > 0 ? 0 : 9000, turn > 0 ? 9000 : 0);
            LineCurve(shown[size_t(i)], kParamHeight, turn > 0 ? 0 : 9000, turn > 0 ? 9000 : 0);
            LineCurve(shown[size_t(i)], kParamXPos, -20000 * turn, 20000 * turn);
            LineCurve(shown[size_t(i)], kParamYPos, -9000 * turn, 9000 * turn);
        }
    }
};

TEST_F(ExportFramePool_, PooledFramesEqualTheCallingThreadsOwn)
{
    MakeMovingShow();
    ASSERT_TRUE(CanComposeExportInParallel(slideshow->Project(), 0, 2 * kSecond));
    std::vector<std::vector<uint8_t>> const alone = ExportBitmaps(0, "alone");
    int64_t const aloneTaken = LastExportFramePoolCounts().taken;
    std::vector<std::vector<uint8_t>> const pooled = ExportBitmaps(3, "pooled");
    ExportFramePoolCounts const counts = LastExportFramePoolCounts();
    ASSERT_EQ(alone.size(), 50u);
    ASSERT_EQ(pooled.size(), alone.size());
    for (size_t k = 0; k < alone.size(); ++k)
        EXPECT_TRUE(alone[k] == pooled[k]) << "frame " << k;
    EXPECT_EQ(aloneTaken, 0) << "without threads nothing is composed ahead";
    EXPECT_GE(counts.taken, 48) << "the pool composed the frames; the caller composed " << counts.missed;
    EXPECT_EQ(counts.threads, 3);
}

// Photos opened from JPEG files (one progressive), as a drop opens them,
// with no picture held: the pool's threads decode them, touching no
// project, and the film equals the calling thread's, frame for frame.
TEST_F(ExportFramePool_, PhotosDecodedOnThePoolGiveTheCallingThreadsFrames)
{
    MakeTone(2 * kSecond, 2);
    std::vector<ProjektInfo*> photos;
    std::vector<PlayListEntry*> shown;
    struct Photo {
        const char* pattern;
        const char* name;
        int32_t start, end;
    };
    for (const Photo& photo : { Photo { "plasma:", "a.jpg", 0, kSecond + kSecond / 5 },
             Photo { "gradient:yellow-navy", "b.jpg", kSecond - kSecond / 5, 2 * kSecond } }) {
        std::string const path = PathOf(photo.name);
        ASSERT_EQ(RunProgram({ "convert", "-size", "1200x900", "-seed", "3", photo.pattern, "-interlace",
                      photo.name[0] == 'a' ? "JPEG" : "None", "-quality", "90", path }),
            0);
        ProjektInfo* project = CreatePictureProject(path, slideshow->Project(), kPictureQuick);
        ASSERT_NE(project, nullptr);
        photos.push_back(project);
        PlayListEntry* e = slideshow->AddObject(1, photo.start, photo.end);
        e->sourceProjekt = project;
        e->sourceTrack = FirstTrack(project);
        e->sourceStart = 0;
        e->sourceEnd = photo.end - photo.start;
        shown.push_back(e);
    }
    shown[0]->fadeOut = 2 * kSecond / 5;
    shown[1]->fadeIn = 2 * kSecond / 5;
    LineCurve(shown[1], kParamXPos, -9000, 9000);
    ASSERT_TRUE(CanComposeExportInParallel(slideshow->Project(), 0, 2 * kSecond));
    // Each export starts as after the drop: nothing decoded for a frame.
    auto const forget = [&] {
        for (ProjektInfo* project : photos)
            FreeProjectPicture(project);
    };
    forget();
    std::vector<std::vector<uint8_t>> const pooled = ExportBitmaps(3, "pooled");
    ExportFramePoolCounts const counts = LastExportFramePoolCounts();
    forget();
    std::vector<std::vector<uint8_t>> const alone = ExportBitmaps(0, "alone");
    ASSERT_EQ(alone.size(), 50u);
    ASSERT_EQ(pooled.size(), alone.size());
    for (size_t k = 0; k < alone.size(); ++k)
        EXPECT_TRUE(alone[k] == pooled[k]) << "frame " << k;
    // The first frame is asked for before any ahead, so its photo may be
    // decoded by the caller; the one that starts later is the threads'.
    EXPECT_GE(counts.decoded, 1) << "no photo was decoded on the pool's threads";
    EXPECT_GE(counts.taken, 48) << "the caller composed " << counts.missed;
    for (size_t i = 0; i < photos.size(); ++i) {
        shown[i]->sourceProjekt = nullptr;
        shown[i]->sourceTrack = nullptr;
        ReleaseProjektPictures(photos[i]); // the imaging service is not registered here
        DeleteProjekt(photos[i]);
    }
}

// A keyed picture shares its mask and flags with the blend: such a show is
// composed on the calling thread alone, and gives the same frames.
TEST_F(ExportFramePool_, WhatThePoolLeavesToTheRendererGivesTheSameFrames)
{
    MakeMovingShow();
    PlayListEntry* last = FirstTrackEntry(slideshow->Track(1));
    while (NextEntry(last))
        last = NextEntry(last);
    VideoFlags(*last) |= kVideoBlackKey;
    EXPECT_FALSE(CanComposeExportInParallel(slideshow->Project(), 0, 2 * kSecond));
    EXPECT_TRUE(CanComposeExportInParallel(slideshow->Project(), 0, kSecond / 2));
    std::vector<std::vector<uint8_t>> const alone = ExportBitmaps(0, "alone");
    std::vector<std::vector<uint8_t>> const pooled = ExportBitmaps(3, "pooled");
    EXPECT_EQ(LastExportFramePoolCounts().threads, 0);
    ASSERT_EQ(pooled.size(), 50u);
    EXPECT_TRUE(alone == pooled);
}

// White pictures stay white: where one fades into the other (each layer
// scaled by its share, the shares adding up to the whole), and where a
// picture zooms and pans at fractions of a pixel.
TEST_F(ExportFramePool_, WhitePicturesFadingAndMovingStayWhite)
{
    MakeTone(2 * kSecond, 2);
    Picture(0, "xc:white", 400, 300, 0, kSecond + kSecond / 2);
    Picture(1, "xc:white", 400, 300, kSecond / 2, 2 * kSecond);
    PlayListEntry* first = FirstTrackEntry(slideshow->Track(1));
    PlayListEntry* second = NextEntry(first);
    first->fadeOut = kSecond;
    second->fadeIn = kSecond;
    LineCurve(second, kParamWidth, 3000, 9000);
    LineCurve(second, kParamHeight, 3000, 9000);
    LineCurve(second, kParamXPos, -7000, 5000);
    CGraphicBuffers renderer;
    renderer.Resize(320, 240);
    for (int32_t time : { kSecond / 2 + 1764, kSecond - 17, kSecond + kSecond / 3, kSecond + kSecond / 2 + 3528 }) {
        PackedDIB* frame = ComposeExportPixels(slideshow->Project(), time, renderer.Buffers());
        ASSERT_NE(frame, nullptr);
        int64_t const stride = DIBRowStride(320, 24);
        int below = 0;
        for (int32_t y = 0; y < 240; ++y)
            for (int32_t x = 0; x < 3 * 320; ++x)
                below += PackedDIBPixels(frame)[y * stride + x] != 255;
        EXPECT_EQ(below, 0) << "bytes below white at " << time;
    }
}

} // namespace
} // namespace vistrel::testing
