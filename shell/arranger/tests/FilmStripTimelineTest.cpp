// A timeline with a video object of ffmpeg's test source, drawn through the
// arrangement drawing with its film strip, saved for a person to look at;
// and the application's idle work filling the video's frame cache.
// The import framework does not link into the shell's tests, so the frames
// come from a small reader over the raw frames ffmpeg wrote.

#include "engine/samples/Tracks.h"
#include "editing/Rud4Doc.h"
#include "engine/core/EngineState.h"
#include "engine/core/Memory.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/PicturesService.h"
#include "imaging/ImagingServices.h"
#include "imaging/VideoFrameCache.h"
#include "imaging/VideoProjects.h"
#include "imaging/VideoReader.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/testing/TestPaths.h"
#include "shell/app/Rud4App.h"
#include "shell/arranger/ObjectDrawing.h"
#include "shell/arranger/tests/ArrangerTestSupport.h"
#include "video/FilmStrips.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vistrel::testing {
namespace {

    // Checks that a video's frames reach the arrangement drawing, as a film strip on the timeline
    // and as a picture in a storyboard slot. MakeClip writes a clip and a raw copy of its frames;
    // CreateVideoProject is given the clip, while the reader from the registered factory serves
    // the raw copy. Idle calls turn frames into cached thumbnails, the drawing code paints into a
    // QImage, and the tests count or compare its pixels. The factory and the skin are members of
    // the fixture, so they stay alive while registered, and TearDown releases things in a fixed
    // order before it counts the video cache memory.
    constexpr int kWidth = 320;
    // The size and the rate recur as literals in MakeClip's ffmpeg arguments and in the tile width
    // of the film strip test, so they have to change together.
    constexpr int kHeight = 240;
    // At 40 ms a frame this is 2 s, the length of the objects that the two drawing tests place.
    constexpr int kFrames = 50;

    // The frames of one raw file of bgr24 pictures, top row first, at 25
    // frames per second.
    class RawFramesReader final : public VideoFrameReader {
    public:
        bool Open(const std::string& path, uint32_t, ProjektInfo*, double) override
        {
            m_bytes = ReadBytes(path + ".bgr");
            // The whole file has to be 320 x 240 x 3 x 50 = 11520000 bytes. GetFrame relies on
            // this, since it checks the frame number but not the size of m_bytes.
            return m_bytes.size() == size_t(kWidth) * kHeight * 3 * kFrames;
        }
        void Close() override { FreeFrame(); }
        bool GetInfo(VideoReaderInfo& info) override
        {
            info.width = kWidth;
            info.height = kHeight;
            info.framesPerSecond = 25.0;
            return true;
        }
        bool TimeRangeEndMs(int64_t& ms) override
        {
            ms = kFrames * 40;
            return true;
        }
        // The picture stays the reader's own: the next call overwrites the same buffer, and Close
        // or the destructor frees it. A caller that needs a frame for longer has to copy it.
        PackedDIB* GetFrame(int64_t ms) override
        {
            // Integer division gives the frame that is showing at ms: 400 to 439 give frame 10,
            // and 2000 gives 50, one past the last, which returns null.
            int64_t const n = ms * 25 / 1000;
            if (n < 0 || n >= kFrames)
                return nullptr;
            if (!m_frame && !AllocPackedDIB(m_frame, kWidth, kHeight, 24, kMemVideoCache))
                return nullptr;
            uint8_t* pixels = PackedDIBPixels(m_frame);
            int64_t const stride = DIBRowStride(kWidth, 24);
            // The raw file starts with the top row and the bitmap with the bottom one, so row 0 is
            // copied to row 239. The source offset counts rows across frames: frame 10 starts at
            // row 2400.
            for (int y = 0; y < kHeight; ++y)
                std::memcpy(pixels + (kHeight - 1 - y) * stride,
                    &m_bytes[size_t((n * kHeight + y) * kWidth * 3)], size_t(kWidth) * 3);
            return m_frame;
        }
        bool RefreshImportProperties(ProjektInfo*) override { return false; }
        bool ImportPropertyFlags(const ProjektInfo*, int32_t&, int32_t&) override { return false; }
        void FreeImportProperties(ProjektInfo*) override { }
        ~RawFramesReader() override { FreeFrame(); }

    private:
        // Setting the pointer to null lets Close and then the destructor run this without freeing
        // twice, and lets a later GetFrame allocate again.
        void FreeFrame()
        {
            if (m_frame)
                FreePackedDIB(m_frame, kMemVideoCache);
            m_frame = nullptr;
        }
        std::vector<uint8_t> m_bytes;
        PackedDIB* m_frame = nullptr;
    };

    class RawFramesFactory final : public VideoReaderFactory {
    public:
        std::unique_ptr<VideoFrameReader> CreateReader(const std::string&) override
        {
            return std::make_unique<RawFramesReader>();
        }
    };

    class FilmStripTimelineTest : public ArrangerTest {
    protected:
        void SetUp() override
        {
            ArrangerTest::SetUp();
            RegisterImagingServices();
            // The service gets the address of a member, so TearDown has to unregister it before
            // the fixture goes away.
            RegisterVideoReaderFactory(&factory);
            RegisterArrangerDrawSkin(nullptr);
            ASSERT_TRUE(LoadArrangerDrawSkin(realSkin, false));
            RegisterArrangerDrawSkin(&realSkin);
            Project()->rate = kRate;
            Project()->length = 6 * kRate;
            Project()->firstVisibleTrack[0] = 0;
            Project()->trackSpan[0] = 2;
            std::strcpy(Project()->name, "Holiday.dsq");
            CurrentProjekt = Project();
        }
        void TearDown() override
        {
            // The image caches hang on the play list entries, so they are freed while the lists
            // can still be walked, before the slideshow is reset.
            for (int n = 0; n < 2; ++n)
                for (ListNode* node = FirstNode(&Track(n)->playList); node; node = NextNode(node))
                    FreeObjectImageCache(*AsEntry(node));
            slideshow.reset();
            CurrentProjekt = nullptr;
            // The loop takes the first project again and again, so it ends only because
            // DeleteProjekt removes the project from the list and lowers the count.
            while (Engine()->waveProjektCount)
                DeleteProjekt(AsProjekt(FirstNode(&Engine()->waveProjekts)));
            FreeVideoScratchPicture();
            // This check has to follow the deletion of the projects and the scratch picture. A
            // reader's frame that was never freed would show up here, as it is allocated under the
            // same memory type.
            EXPECT_EQ(MemTypeCounter(kMemVideoCache), 0);
            RegisterVideoReaderFactory(nullptr);
            RegisterPicturesService(nullptr);
            ArrangerTest::TearDown();
        }

        /// The clip, and its frames as raw pictures for the reader.
        void MakeClip()
        {
            clip = PathOf("testsrc.avi");
            ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                          "testsrc=size=320x240:rate=25", "-frames:v", std::to_string(kFrames), "-c:v",
                          "rawvideo", "-pix_fmt", "bgr24", clip, "-nostdin" }),
                0);
            // The raw frames are decoded from the clip itself, not generated a second time, so
            // both hold the same pictures. The name has to be the clip's path plus ".bgr", which
            // is what RawFramesReader::Open reads.
            ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-y", "-i", clip, "-f", "rawvideo", "-pix_fmt",
                          "bgr24", clip + ".bgr", "-nostdin" }),
                0);
        }

        RawFramesFactory factory;
        ArrangerDrawSkin realSkin;
        std::string clip;
    };

    TEST_F(FilmStripTimelineTest, IdleWorkFillsOneCacheSlotPerCallUntilNoneIsMissing)
    {
        MakeClip();
        ProjektInfo* video = CreateVideoProject(clip, Project());
        ASSERT_NE(video, nullptr);
        VideoFrameCache* cache = ProjektFrameCache(video);
        ASSERT_NE(cache, nullptr);
        shell::CRud4App app;
        // The slots are counted afresh after every call, so a call that fills none or two fails at
        // once. The call that fills the last slot still returns true; the one after it finds
        // nothing to do and returns false.
        for (int call = 0; call < kVideoCacheSlots; ++call) {
            EXPECT_TRUE(app.OnIdle(call + 1)) << call;
            int filled = 0;
            for (const VideoCacheSlot& slot : cache->frames)
                filled += slot.thumbnail != nullptr;
            EXPECT_EQ(filled, call + 1);
        }
        EXPECT_FALSE(app.OnIdle(kVideoCacheSlots + 1));
    }

    TEST_F(FilmStripTimelineTest, VideoObjectShowsItsFilmStrip)
    {
        MakeClip();
        ProjektInfo* video = CreateVideoProject(clip, Project());
        ASSERT_NE(video, nullptr);
        // Draws from a full cache: the call returns false once no slot is missing, as the test
        // above shows.
        while (FillVideoFrameCacheOnIdle()) { }

        PlayListEntry* o = Add(0, kRate / 2, kRate / 2 + 2 * kRate);
        o->sourceProjekt = video;
        o->sourceTrack = FirstTrack(video);
        LockSample(o->sourceTrack); // as placing a source does
        // The object plays 2 s, the whole clip, so source time 0 lies at its left edge.
        o->sourceEnd = 2 * kRate;
        o->firstColour = 0x6A5A8A;
        o->secondColour = 0xFFB87F;
        std::strncpy(o->name, "testsrc", sizeof o->name - 1);

        QImage image(1000, 180, QImage::Format_RGB32);
        image.fill(Qt::black);
        ViewRegion views[2];
        {
            // The inner scope ends the device context before the image is saved and its pixels are
            // read.
            gdi::DeviceContext dc(image);
            for (int n = 0; n < 2; ++n) {
                views[n] = View(0, n * 90, image.width(), 90, 0, 4 * kRate);
                DrawTrackBackground(dc, Project(), Track(n), views[n], 0);
                DrawTrackObjects(nullptr, views[n], dc, { 0, n * 90, image.width(), n * 90 + 90 }, Project(),
                    Track(n), 0, 0);
            }
        }
        image.save(QString::fromStdString(std::string(VISTREL_SCREENSHOT_DIR) + "/arranger-film-strip.png"));

        // The object spans 0.5 s to 2.5 s of four: pixels 125 to 625. Its
        // content holds the test source's saturated colour bars.
        ViewRegion content;
        ASSERT_TRUE(
            CalcViewRegion(content, views[0], o, Track(0), Project(), kRegionContent, kRegionAbsolute, 0));
        EXPECT_NEAR(content.left, 125, 2);
        int saturated = 0;
        for (int x = content.left; x < content.left + content.width; ++x)
            for (int y = content.top; y < content.top + content.height; ++y) {
                QColor const c = image.pixelColor(x, y);
                if (c.saturation() > 200 && c.value() > 150)
                    ++saturated;
            }
        // A tenth of the area is enough, because labels, handles and the paler parts of the test
        // source do not count as saturated.
        EXPECT_GT(saturated, content.width * content.height / 10);
        // The second tile (the first lies under the object's edge handle)
        // is the frame at its time, as ffmpeg scales it to the tile.
        int const tileHeight = content.height;
        int const tileWidth = FilmStripTileWidth(tileHeight, 320, 240);
        win::RECT const strip { content.left, content.top, content.left + content.width,
            content.top + tileHeight };
        int64_t const ms = FilmStripTileTime(o, { content.first, content.last, 0 }, strip, tileWidth, 1);
        // The added millisecond absorbs a time rounded down just short of a frame's start: 399
        // would give 9975 / 1000 = 9, but with it 10000 / 1000 = 10.
        int const frame = int((ms + 1) * 25 / 1000);
        EXPECT_EQ(frame, 10);
        // The thumbnail (72 rows) is stretched to the tile: edges blur.
        auto differenceTo = [&](int n) {
            return TileDifferenceToFrame(image, content.left + tileWidth, content.top, tileWidth, tileHeight, clip, n);
        };
        double const own = differenceTo(frame);
        EXPECT_LT(own, 12.0);
        // A low difference alone could also come from a measure that is low for every frame, so
        // frame 20 has to fit clearly worse than frame 10.
        EXPECT_GT(differenceTo(frame + 10), own + 2.0);
    }

    TEST_F(FilmStripTimelineTest, StoryboardSlotShowsTheVideosFirstFrame)
    {
        MakeClip();
        ProjektInfo* video = CreateVideoProject(clip, Project());
        ASSERT_NE(video, nullptr);
        // No idle call runs before this drawing, so the slot cannot count on thumbnails cached
        // earlier.
        PlayListEntry* o = Add(0, 0, 2 * kRate);
        o->sourceProjekt = video;
        o->sourceTrack = FirstTrack(video);
        LockSample(o->sourceTrack); // as placing a source does
        std::strncpy(o->name, "testsrc", sizeof o->name - 1);
        Project()->displayType = 1;
        ASSERT_TRUE(IsStoryboardDisplay(Project()));

        QImage image(600, 220, QImage::Format_RGB32);
        image.fill(Qt::black);
        {
            gdi::DeviceContext dc(image);
            int const heights[2] = { 140, 80 };
            // The step adds the height of the track just drawn before n moves on, so the tops are
            // 0 and 140, and the two rows fill the 220 pixels.
            for (int n = 0, top = 0; n < 2; top += heights[n], ++n) {
                ViewRegion const v = View(0, top, image.width(), heights[n], 0, 10 * kRate);
                DrawTrackBackground(dc, Project(), Track(n), v, 0);
                DrawTrackObjects(
                    nullptr, v, dc, { 0, top, image.width(), top + heights[n] }, Project(), Track(n), 0, 0);
            }
        }
        image.save(
            QString::fromStdString(std::string(VISTREL_SCREENSHOT_DIR) + "/arranger-storyboard-video.png"));
        // The slide frame holds the test source's colour bars.
        const int slideLeft = realSkin.slideSpacing / 2;
        const int slideTop = (140 - realSkin.slide.height()) / 2;
        int saturated = 0;
        for (int x = slideLeft + realSkin.slideFrame.left; x < slideLeft + realSkin.slideFrame.right; ++x)
            for (int y = slideTop + realSkin.slideFrame.top; y < slideTop + realSkin.slideFrame.bottom; ++y) {
                QColor const c = image.pixelColor(x, y);
                if (c.saturation() > 200 && c.value() > 150)
                    ++saturated;
            }
        int const frameArea = (realSkin.slideFrame.right - realSkin.slideFrame.left)
            * (realSkin.slideFrame.bottom - realSkin.slideFrame.top);
        EXPECT_GT(saturated, frameArea / 4);
    }

} // namespace
} // namespace vistrel::testing
