// The film-strip tiles of video objects on the timeline: planned on the
// ruler's major ticks of the track's first view, with a clip of ffmpeg's
// test source read through the import framework, and drawn from the plan.

#include "engine/samples/Tracks.h"
#include "platform/testing/TestPaths.h"
#include "shell/arranger/VideoThumbnails.h"
#include "editing/RangesTrackViews.h"
#include "editing/Rud4Doc.h"
#include "editing/TimeFormats.h"
#include "engine/core/EngineState.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/PicturesService.h"
#include "imaging/ImagingServices.h"
#include "imaging/VideoFrameCache.h"
#include "imaging/VideoProjects.h"
#include "media/registry/FileImportController.h"
#include "platform/gdi/DeviceContext.h"
#include "shell/arranger/ObjectDrawing.h"
#include "shell/arranger/Rulers.h"
#include "shell/arranger/tests/ArrangerTestSupport.h"
#include "video/FilmStrips.h"
#include "video/SourcePosition.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <cmath>
#include <cstring>

namespace vistrel::testing {
namespace {

    constexpr int kStripViewWidth = 800;
    constexpr int kStripViewHeight = 80;

    class VideoThumbnailsTest : public ArrangerTest {
    protected:
        void SetUp() override
        {
            ArrangerTest::SetUp();
            RegisterImagingServices();
            CreateImportController();
            RegisterArrangerDrawSkin(nullptr);
            ASSERT_TRUE(LoadArrangerDrawSkin(realSkin, false));
            RegisterArrangerDrawSkin(&realSkin);
            Project()->rate = kRate;
            Project()->length = 10 * kRate;
            Project()->timeFormat = kTimeFormatMilliseconds;
            Project()->firstVisibleTrack[0] = 0;
            Project()->trackSpan[0] = 2;
            CurrentProjekt = Project();
            clip = PathOf("testsrc.avi");
            ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                          "testsrc=size=160x120:rate=25", "-frames:v", "100", "-c:v", "mpeg4", "-q:v", "2",
                          clip, "-nostdin" }),
                0);
            video = CreateVideoProject(clip, Project());
            ASSERT_NE(video, nullptr);
        }
        void TearDown() override
        {
            for (int n = 0; n < 2; ++n)
                for (ListNode* node = FirstNode(&Track(n)->playList); node; node = NextNode(node))
                    FreeObjectImageCache(*AsEntry(node));
            slideshow.reset();
            CurrentProjekt = nullptr;
            while (Engine()->waveProjektCount)
                DeleteProjekt(AsProjekt(FirstNode(&Engine()->waveProjekts)));
            FreeVideoScratchPicture();
            DestroyImportController();
            RegisterPicturesService(nullptr);
            ArrangerTest::TearDown();
        }

        /// The first view of track 0 shows [first, last) in 800 x 80 pixels.
        ViewRegion SetFirstView(int32_t first, int32_t last)
        {
            int32_t* v = Track(0)->views[0];
            v[kViewLeft] = 0;
            v[kViewTop] = 0;
            v[kViewWidth] = kStripViewWidth;
            v[kViewHeight] = kStripViewHeight;
            v[kViewTopValue] = 32767;
            v[kViewBottomValue] = -32768;
            v[kViewFirstSample] = first;
            v[kViewRightSample] = last;
            return View(0, 0, kStripViewWidth, kStripViewHeight, first, last);
        }

        PlayListEntry* AddVideo(int32_t start, int32_t end, int32_t sourceStart = 0)
        {
            PlayListEntry* o = Add(0, start, end);
            o->sourceProjekt = video;
            o->sourceTrack = FirstTrack(video);
            LockSample(o->sourceTrack); // as placing a source does
            o->sourceStart = sourceStart;
            o->sourceEnd = sourceStart + end - start;
            return o;
        }

        int TileCount(const PlayListEntry* o)
        {
            int n = 0;
            while (n < kEntryThumbnailCount && o->thumbnailX[n] != kNoThumbnailX)
                ++n;
            return n;
        }

        int TilePixels(const ViewRegion& view, const PlayListEntry* o)
        {
            ViewRegion region;
            EXPECT_TRUE(
                CalcViewRegion(region, view, o, Track(0), Project(), kRegionObject, kRegionAbsolute, 0));
            return ThumbnailWidthPixels(160, 120, region.height);
        }

        ArrangerDrawSkin realSkin;
        std::string clip;
        ProjektInfo* video = nullptr;
    };

    TEST_F(VideoThumbnailsTest, TilesSitOnTheMajorTicksBetweenTheStartAndTheEnd)
    {
        ViewRegion const view = SetFirstView(0, 4 * kRate);
        // From 0.5 s to 3.7 s of the video's 4, playing it from 0.2 s.
        PlayListEntry* o = AddVideo(kRate / 2, kRate / 2 + 32 * kRate / 10, kRate / 5);
        CalcTrackCrossfades(Project(), Track(0));
        PlanVideoThumbnails(Project(), Track(0));

        ViewTicks const ticks = CalcViewTicks(Project(), view, ProgramFramesPerSecond());
        ASSERT_TRUE(ticks.valid);
        double const perPixel = double(4 * kRate) / kStripViewWidth;
        int const tile = TilePixels(view, o);
        ASSERT_GT(tile, 0);
        // The ticks leave room for a tile and the pixel after it.
        EXPECT_GE(ticks.majorStep, (tile + 1) * perPixel);
        EXPECT_EQ(o->thumbnailSpacing, int32_t(std::lround(ticks.majorStep)));

        int const n = TileCount(o);
        ASSERT_GE(n, 3);
        // The first tile at the object's start, showing the video at 0.2 s.
        EXPECT_EQ(o->thumbnailX[0], 0);
        EXPECT_EQ(o->thumbnailMs[0], 200 + 1);
        // The middle ones on ticks, each showing where the object plays there.
        for (int i = 1; i < n - 1; ++i) {
            double const time = o->start + o->thumbnailX[i] * perPixel;
            double const ticksIn = (time - ticks.firstMajor) / ticks.majorStep;
            EXPECT_NEAR(ticksIn, std::round(ticksIn), 1.0 / ticks.majorStep * perPixel) << i;
            EXPECT_GE(time, o->start + tile * perPixel - perPixel) << i;
            int32_t const tick
                = int32_t(std::lround(ticks.firstMajor + std::round(ticksIn) * ticks.majorStep));
            int64_t const ms = int64_t(ProjektSamplesToMs(video, ObjectSourcePosition(o, tick)));
            EXPECT_EQ(o->thumbnailMs[i], ms + 1) << i;
        }
        // The last tile ends at the end and shows the frame before it: the
        // end plays the video at 3.4 s, a frame boundary at 25 frames per
        // second, so it shows 3.399 s.
        EXPECT_NEAR(o->thumbnailX[n - 1] + tile, (o->end - o->start) / perPixel, 1.0);
        EXPECT_EQ(o->thumbnailMs[n - 1], 3399);
        // No tile overlaps the next.
        for (int i = 0; i + 1 < n; ++i)
            EXPECT_LE(o->thumbnailX[i] + tile, o->thumbnailX[i + 1]) << i;
        for (int i = n; i < kEntryThumbnailCount; ++i)
            EXPECT_EQ(o->thumbnailMs[i], -1);
    }

    TEST_F(VideoThumbnailsTest, AnObjectStartingLeftOfTheViewKeepsTheTileThatStillReachesIn)
    {
        // From 1.1 s, between two ticks.
        PlayListEntry* o = AddVideo(kRate + kRate / 10, 4 * kRate);
        int const tile = TilePixels(SetFirstView(0, 8 * kRate), o);
        double const perPixel = double(8 * kRate) / kStripViewWidth;
        // The view starts half a tile after the object.
        int32_t const first = o->start + int32_t(tile * perPixel / 2);
        ViewRegion const view = SetFirstView(first, first + 8 * kRate);
        PlanVideoThumbnails(Project(), Track(0));
        ASSERT_GE(TileCount(o), 1);
        EXPECT_NEAR(o->thumbnailX[0], -tile / 2, 1);
        EXPECT_EQ(o->thumbnailMs[0], 1);
        EXPECT_TRUE(HasThumbnailPlanFor(o, view));

        // Scrolled so far that the start's tile is gone, the first tile is
        // the one on the tick before the first visible tick, when it reaches
        // into the view.
        int32_t const later = 2 * kRate + kRate / 3;
        ViewRegion const scrolled = SetFirstView(later, later + 8 * kRate);
        PlanVideoThumbnails(Project(), Track(0));
        EXPECT_FALSE(HasThumbnailPlanFor(o, view));
        EXPECT_TRUE(HasThumbnailPlanFor(o, scrolled));
        ASSERT_GE(TileCount(o), 1);
        EXPECT_LE(o->thumbnailX[0], 0);
        EXPECT_GT(o->thumbnailX[0] + tile, 0);
    }

    TEST_F(VideoThumbnailsTest, TracksOutsideTheVisibleRangeAreNotPlanned)
    {
        SetFirstView(0, 8 * kRate);
        PlayListEntry* o = AddVideo(0, 2 * kRate);
        Project()->firstVisibleTrack[0] = 1;
        o->thumbnailX[0] = kNoThumbnailX;
        PlanVideoThumbnails(Project(), Track(0));
        EXPECT_EQ(TileCount(o), 0);
        Project()->firstVisibleTrack[0] = 0;
        PlanVideoThumbnails(Project(), Track(0));
        EXPECT_GT(TileCount(o), 0);
    }

    TEST_F(VideoThumbnailsTest, TheDrawnStripShowsThePlannedFramesAtTheTicks)
    {
        ViewRegion const view = SetFirstView(0, 4 * kRate);
        PlayListEntry* o = AddVideo(kRate / 2, kRate / 2 + 3 * kRate);
        o->firstColour = 0x6A5A8A;
        QImage image(kStripViewWidth, kStripViewHeight, QImage::Format_RGB32);
        image.fill(Qt::black);
        {
            gdi::DeviceContext dc(image);
            DrawTrackObjects(
                nullptr, view, dc, { 0, 0, kStripViewWidth, kStripViewHeight }, Project(), Track(0), 0, 0);
        }
        QDir().mkpath(VISTREL_SCREENSHOT_DIR);
        image.save(
            QString::fromStdString(std::string(VISTREL_SCREENSHOT_DIR) + "/arranger-planned-strip.png"));
        ASSERT_TRUE(HasThumbnailPlanFor(o, view));
        ASSERT_GE(TileCount(o), 3);

        ViewRegion content;
        ASSERT_TRUE(
            CalcViewRegion(content, view, o, Track(0), Project(), kRegionContent, kRegionAbsolute, 0));
        int const tileHeight = content.height;
        int const tileWidth = FilmStripTileWidth(tileHeight, 160, 120);
        // The second tile: the frame of its planned time, as ffmpeg scales it.
        int const left = content.left + o->thumbnailX[1];
        int const frame = int((o->thumbnailMs[1] - 1) * 25 / 1000);
        auto differenceTo = [&](int n) {
            return TileDifferenceToFrame(image, left, content.top, tileWidth, tileHeight, clip, n);
        };
        double const own = differenceTo(frame);
        EXPECT_LT(own, 16.0);
        EXPECT_GT(differenceTo(frame + 12), own + 2.0);
    }

    TEST_F(VideoThumbnailsTest, VideoObjectsWidenTheRulersTicksToTheirTiles)
    {
        ViewRegion const view = SetFirstView(0, 4 * kRate);
        ViewTicks const plain = CalcViewTicks(Project(), view, ProgramFramesPerSecond());
        EXPECT_EQ(GetWidestThumbnailSamples(Project(), view), 0.0);
        PlayListEntry* o = AddVideo(0, 2 * kRate);
        double const widest = GetWidestThumbnailSamples(Project(), view);
        // 160 / 120 x (80 - 12) + 1 = 91 pixels and one more, at 220.5
        // samples per pixel.
        EXPECT_DOUBLE_EQ(widest, 92 * 4.0 * kRate / kStripViewWidth);
        ViewTicks const widened = CalcViewTicks(Project(), view, ProgramFramesPerSecond());
        EXPECT_GT(widened.majorStep, widest);
        EXPECT_GE(widened.majorStep, plain.majorStep);
        (void)o;
    }

} // namespace
} // namespace vistrel::testing
