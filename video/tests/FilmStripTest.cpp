// Film strips of a video object made from ffmpeg's test source through the
// import registry: the time each tile shows, the tiles' pixels against
// ffmpeg's own frames at those times, the strip drawn again from the
// thumbnails, the idle filling of the frame cache, a missing file and the
// interrupt test.

#include "engine/samples/Tracks.h"
#include "editing/Rud4Doc.h"
#include "engine/core/EngineState.h"
#include "engine/core/Memory.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/testing/FakeSlideshow.h"
#include "engine/testing/SampleStoreFixture.h"
#include "engine/services/PicturesService.h"
#include "imaging/ImagingServices.h"
#include "imaging/VideoFrameCache.h"
#include "imaging/VideoProjects.h"
#include "media/registry/FileImportController.h"
#include "platform/gdi/DeviceContext.h"
#include "video/FilmStrips.h"
#include "video/RenderServices.h"
#include "video/VideoFields.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace vistrel::testing {
namespace {

    constexpr int kRate = 44100;
    constexpr int kFrames = 50; // two seconds at 25 frames per second
    constexpr int kClipSamples = 2 * kRate;

    void SetSwitch(PlayListEntry& object, int key)
    {
        uint32_t words[4];
        for (int i = 0; i < 4; ++i)
            words[i] = object.effectSwitches.GetWord(i);
        words[key / 32] |= 1u << (key % 32);
        object.effectSwitches.Init(words[0], words[1], words[2], words[3]);
    }

    class FilmStripTest : public SampleStoreTest {
    protected:
        void SetUp() override
        {
            SampleStoreTest::SetUp();
            slideshow = std::make_unique<FakeSlideshow>(1);
            RegisterImagingServices();
            CreateImportController();
            Project()->rate = kRate;
            Project()->length = 6 * kRate;
            clip = PathOf("testsrc.avi");
            // Raw pictures in AVI: the reader's frames are ffmpeg's own.
            ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                          "testsrc=size=320x240:rate=25", "-frames:v", std::to_string(kFrames), "-c:v",
                          "rawvideo", "-pix_fmt", "bgr24", clip, "-nostdin" }),
                0);
            CurrentProjekt = Project();
            video = CreateVideoProject(clip, Project());
            ASSERT_NE(video, nullptr);
        }
        void TearDown() override
        {
            slideshow.reset();
            CurrentProjekt = nullptr;
            while (Engine()->waveProjektCount)
                DeleteProjekt(AsProjekt(FirstNode(&Engine()->waveProjekts)));
            FreeVideoScratchPicture();
            EXPECT_EQ(ThumbnailListCount(), 0);
            EXPECT_EQ(MemTypeCounter(kMemVideoCache), 0);
            EXPECT_EQ(MemTypeCounter(kMemTemporary), 0);
            DestroyImportController();
            RegisterPicturesService(nullptr);
            SampleStoreTest::TearDown();
        }

        ProjektInfo* Project() { return slideshow->Project(); }
        SampleInfo* Track(int n) { return slideshow->Track(n); }

        /// The whole clip as an object on track `n` from `start`.
        PlayListEntry* PlaceClip(int n, int32_t start)
        {
            PlayListEntry* o = slideshow->AddObject(n, start, start + kClipSamples);
            o->displayEnd = o->end;
            o->sourceStart = 0;
            o->sourceEnd = kClipSamples;
            o->sourceProjekt = video;
            o->sourceTrack = FirstTrack(video);
            LockSample(o->sourceTrack); // as placing a source does
            o->firstColour = 0x6A5A8A;
            o->secondColour = 0xFFB87F;
            std::strncpy(o->name, "testsrc", sizeof o->name - 1);
            return o;
        }

        /// Frame `n` of the clip by ffmpeg, scaled to `w` x `h`, as RGB rows.
        std::vector<uint8_t> FfmpegFrame(int n, int w, int h)
        {
            std::string const out = PathOf("frame" + std::to_string(n) + ".rgb");
            EXPECT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-y", "-i", clip, "-vf",
                          "select=eq(n\\," + std::to_string(n) + "),scale=" + std::to_string(w) + ":"
                              + std::to_string(h) + ":flags=area",
                          "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", out, "-nostdin" }),
                0);
            return ReadBytes(out);
        }

        /// Mean absolute difference of a tile of `image` and RGB rows.
        static double MeanDifference(const QImage& image, const QRect& tile, const std::vector<uint8_t>& rgb)
        {
            if (rgb.size() != size_t(tile.width() * tile.height() * 3))
                return 255.0;
            double sum = 0;
            for (int y = 0; y < tile.height(); ++y)
                for (int x = 0; x < tile.width(); ++x) {
                    QRgb const p = image.pixel(tile.left() + x, tile.top() + y);
                    const uint8_t* q = &rgb[size_t((y * tile.width() + x) * 3)];
                    sum += std::abs(qRed(p) - q[0]) + std::abs(qGreen(p) - q[1]) + std::abs(qBlue(p) - q[2]);
                }
            return sum / (3.0 * tile.width() * tile.height());
        }

        std::unique_ptr<FakeSlideshow> slideshow;
        std::string clip;
        ProjektInfo* video = nullptr;
    };

    struct TileTimeCase {
        const char* name;
        int key; ///< effect switch, -1 none
        double speed;
        int64_t want[4]; ///< milliseconds of tiles 0..3 of a strip over the whole clip
    };
    // Tiles 97 pixels wide over 388 pixels: a quarter of the clip each.
    const TileTimeCase kTileTimes[] = {
        { "Plain", -1, 1.0, { 0, 500, 1000, 1500 } },
        { "DoubleSpeed", kParamDoubleSpeed, 1.0, { 0, 1000, 2000, 3000 } },
        { "HalfSpeed", kParamHalfSpeed, 1.0, { 0, 250, 500, 750 } },
        // From the end of the video: its length less the position.
        { "Reverse", kParamReversePlay, 1.0, { 2000, 1500, 1000, 500 } },
    };
    class FilmStripTileTimes : public FilmStripTest, public ::testing::WithParamInterface<TileTimeCase> { };

    TEST_P(FilmStripTileTimes, FollowTheObjectsSpeedSwitches)
    {
        const TileTimeCase& c = GetParam();
        PlayListEntry* o = PlaceClip(0, kRate);
        if (c.key >= 0)
            SetSwitch(*o, c.key);
        ASSERT_EQ(FilmStripTileWidth(72, 320, 240), 97);
        win::RECT const rect { 0, 0, 4 * 97, 72 };
        FilmStripView const view { 0, kClipSamples, 0 };
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(FilmStripTileTime(o, view, rect, 97, i), c.want[i]) << i;
    }
    INSTANTIATE_TEST_SUITE_P(Strip, FilmStripTileTimes, ::testing::ValuesIn(kTileTimes),
        [](const auto& info) { return std::string(info.param.name); });

    TEST_F(FilmStripTest, TilesShowFfmpegsFramesAndComeFromTheThumbnailsTheSecondTime)
    {
        PlayListEntry* o = PlaceClip(0, 0);
        int const tileWidth = FilmStripTileWidth(72, video->frameWidth, video->frameHeight);
        ASSERT_EQ(tileWidth, 97);
        constexpr int kTiles = 8;
        win::RECT const rect { 0, 0, kTiles * tileWidth + 40, 72 };
        FilmStripView const view { 0, int32_t(int64_t(kClipSamples) * (rect.right) / (kTiles * tileWidth)),
            0 };
        QImage first(rect.right, rect.bottom, QImage::Format_RGB32);
        first.fill(Qt::magenta);
        {
            gdi::DeviceContext dc(first);
            EXPECT_EQ(DrawVideoObjectStrip(dc, o, Track(0), view, rect), kTiles);
        }
        // The part narrower than a tile stays as it was.
        EXPECT_EQ(first.pixel(rect.right - 1, 36), QColor(Qt::magenta).rgb());

        // Drawn again, every tile is a kept thumbnail: nothing new is
        // decoded, and the smaller pictures still show the same frames.
        int32_t const kept = ThumbnailListCount();
        EXPECT_GE(kept, 1);
        QImage second(first.size(), QImage::Format_RGB32);
        second.fill(Qt::magenta);
        {
            gdi::DeviceContext dc(second);
            EXPECT_EQ(DrawVideoObjectStrip(dc, o, Track(0), view, rect), kTiles);
        }
        EXPECT_EQ(ThumbnailListCount(), kept);

        for (int i = 0; i < kTiles; ++i) {
            int64_t const ms = FilmStripTileTime(o, view, rect, tileWidth, i);
            ASSERT_GE(ms, 0);
            // The picture on screen at the tile's time.
            int const frame = int(ms * 25 / 1000);
            QRect const tile(i * tileWidth, 0, tileWidth, 72);
            std::vector<uint8_t> const own = FfmpegFrame(frame, tileWidth, 72);
            // Ten frames away the picture is plainly another.
            std::vector<uint8_t> const other
                = FfmpegFrame(frame >= 10 ? frame - 10 : frame + 10, tileWidth, 72);
            for (const QImage* image : { &first, &second }) {
                double const d = MeanDifference(*image, tile, own);
                EXPECT_LT(d, 6.0) << "tile " << i << " at " << ms << " ms, frame " << frame;
                EXPECT_GT(MeanDifference(*image, tile, other), d + 2.0) << i;
            }
        }
    }

    TEST_F(FilmStripTest, IdleFillsTheTwentySlotsAndTheStripTakesThem)
    {
        VideoFrameCache* cache = ProjektFrameCache(video);
        ASSERT_NE(cache, nullptr);
        int calls = 0;
        while (FillVideoFrameCacheOnIdle())
            ++calls;
        EXPECT_EQ(calls, kVideoCacheSlots);
        EXPECT_EQ(FillVideoFrameCacheOnIdle(), 0);

        // A strip whose tiles lie on the slots' frames decodes nothing.
        PlayListEntry* o = PlaceClip(0, 0);
        int const tileWidth = 97;
        win::RECT const rect { 0, 0, 2 * tileWidth, 72 };
        int32_t const slotSample = int32_t(std::ceil(cache->frames[10].time * 44.1));
        FilmStripView const view { 0, 2 * slotSample, 0 };
        QImage image(rect.right, rect.bottom, QImage::Format_RGB32);
        gdi::DeviceContext dc(image);
        EXPECT_EQ(DrawVideoObjectStrip(dc, o, Track(0), view, rect), 2);
        EXPECT_EQ(ThumbnailListCount(), 0);
    }

    struct ToleranceCase {
        const char* name;
        int32_t mode;
        int32_t interruptFlag;
        int32_t decoded; ///< new thumbnails the strip adds to the list
    };
    const ToleranceCase kTolerances[] = {
        // Every tile wants its own frame.
        { "Exact", 0, kStripNoInterrupt, 1 },
        // The quick drawing lets the middle tile take a slot's frame within
        // a twentieth of its 40 frames; the first and last tiles stay exact.
        { "QuickDrawing", 2, kStripNoInterrupt, 0 },
        { "AnyCachedFrame", 0, kStripAnyCachedFrame, 0 },
    };
    class FilmStripTolerance : public FilmStripTest, public ::testing::WithParamInterface<ToleranceCase> { };

    TEST_P(FilmStripTolerance, DecidesWhetherANearbyThumbnailWillDo)
    {
        const ToleranceCase& c = GetParam();
        while (FillVideoFrameCacheOnIdle()) { }
        VideoFrameCache* cache = ProjektFrameCache(video);
        ASSERT_NE(cache, nullptr);
        PlayListEntry* o = PlaceClip(0, 0);
        // Three tiles of 0.8 s (20 frames): the first at slot 0, the middle
        // one a frame before a slot's frame (slot 8, 841 ms), the last one
        // kept in the thumbnail list below.
        int32_t const middleMs = 800;
        ASSERT_EQ(MsToStreamUnits(video, middleMs) + 1, cache->frames[8].streamTime);
        ASSERT_EQ(MsToStreamUnits(video, middleMs) - 2, cache->frames[7].streamTime);
        win::RECT const rect { 0, 0, 3 * 97, 72 };
        FilmStripView const view { 0, int32_t(3 * middleMs * 44.1), c.mode };
        // The middle tile lasts 20 frames, a twentieth of which is one.
        int64_t const lastMs = FilmStripTileTime(o, view, rect, 97, 2);
        ASSERT_EQ(lastMs, 1600);
        QImage image(rect.right, rect.bottom, QImage::Format_RGB32);
        gdi::DeviceContext dc(image);
        // The last tile's frame is kept first, so that only the middle
        // tile can want a new one.
        ASSERT_NE(GetVideoFrame(video, lastMs, 0), nullptr);
        int32_t const kept = ThumbnailListCount();
        EXPECT_EQ(DrawVideoFilmStrip(dc, video, view, -1, rect, o, Track(0), 72, c.interruptFlag), 3);
        EXPECT_EQ(ThumbnailListCount() - kept, c.decoded);
    }
    INSTANTIATE_TEST_SUITE_P(Strip, FilmStripTolerance, ::testing::ValuesIn(kTolerances),
        [](const auto& info) { return std::string(info.param.name); });

    struct SlotCase {
        const char* name;
        int32_t frameWidth;
        int32_t frameHeight;
        win::RECT slot;
        win::RECT want;
    };
    const SlotCase kSlots[] = {
        // 55 rows give a tile of trunc(55 x 4 / 3 + 1) = 74, centred.
        { "FourByThree", 320, 240, { 10, 20, 100, 75 }, { 18, 20, 92, 75 } },
        // A wide video is shrunk to the slot's width: 89 x 720 / 1280 = 50
        // rows, 89 columns, centred vertically.
        { "Wide", 1280, 720, { 10, 20, 100, 75 }, { 10, 22, 99, 72 } },
        { "NoRoom", 320, 240, { 10, 20, 11, 75 }, { 0, 0, 0, 0 } },
    };
    class StoryboardTile : public ::testing::TestWithParam<SlotCase> { };

    TEST_P(StoryboardTile, FitsOneWholeTileIntoTheSlot)
    {
        const SlotCase& c = GetParam();
        win::RECT const got = StoryboardTileRect(c.slot, c.frameWidth, c.frameHeight);
        EXPECT_EQ(got.left, c.want.left);
        EXPECT_EQ(got.top, c.want.top);
        EXPECT_EQ(got.right, c.want.right);
        EXPECT_EQ(got.bottom, c.want.bottom);
    }
    INSTANTIATE_TEST_SUITE_P(Strip, StoryboardTile, ::testing::ValuesIn(kSlots),
        [](const auto& info) { return std::string(info.param.name); });

    TEST_F(FilmStripTest, StoryboardSlotShowsTheObjectsFirstFrameCentred)
    {
        PlayListEntry* o = PlaceClip(0, 0);
        o->sourceStart = int32_t(kRate); // one second in: frame 25
        win::RECT const slot { 0, 0, 200, 72 };
        QImage image(slot.right, slot.bottom, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        {
            gdi::DeviceContext dc(image);
            EXPECT_EQ(DrawVideoObjectStrip(dc, o, Track(0),
                          { o->sourceStart, o->sourceStart + kClipSamples, 0 }, slot, nullptr, true),
                1);
        }
        win::RECT const tile = StoryboardTileRect(slot, 320, 240);
        EXPECT_EQ(image.pixel(tile.left - 1, 36), QColor(Qt::magenta).rgb());
        EXPECT_EQ(image.pixel(tile.right, 36), QColor(Qt::magenta).rgb());
        QRect const drawn(tile.left, tile.top, tile.right - tile.left, tile.bottom - tile.top);
        EXPECT_LT(MeanDifference(image, drawn, FfmpegFrame(25, drawn.width(), drawn.height())), 6.0);
    }

    // Picture effects that invert the layer.
    class InvertingEffects final : public LayerEffects {
    public:
        void ApplyObjectPictureEffects(PackedDIB* layer, PackedDIB*, const win::RECT&, win::RECT*,
            PlayListEntry*, SampleInfo*, int32_t, int32_t, int32_t) override
        {
            uint8_t* p = PackedDIBPixels(layer);
            size_t const bytes
                = size_t(DIBRowStride(DIBWidth(layer), 24)) * size_t(std::abs(DIBHeight(layer)));
            for (size_t i = 0; i < bytes; ++i)
                p[i] = uint8_t(255 - p[i]);
            ++calls;
        }
        bool PictureEffectsKeepPixels(PlayListEntry*, SampleInfo*, int32_t, int32_t) override { return false; }
        int calls = 0;
    };

    TEST_F(FilmStripTest, TilesOfAnObjectGetItsPictureEffectsOnACopy)
    {
        PlayListEntry* o = PlaceClip(0, 0);
        win::RECT const rect { 0, 0, 97, 72 };
        QRect const tile(0, 0, 97, 72);
        std::vector<uint8_t> const reference = FfmpegFrame(0, 97, 72);
        std::vector<uint8_t> inverted = reference;
        for (uint8_t& b : inverted)
            b = uint8_t(255 - b);
        QImage image(rect.right, rect.bottom, QImage::Format_RGB32);
        InvertingEffects effects;
        RegisterLayerEffects(&effects);
        {
            gdi::DeviceContext dc(image);
            EXPECT_EQ(DrawVideoObjectStrip(dc, o, Track(0), { 0, kClipSamples, 0 }, rect), 1);
        }
        EXPECT_EQ(effects.calls, 1);
        EXPECT_LT(MeanDifference(image, tile, inverted), 6.0);
        // The frame at a fixed time without an object is drawn as it is.
        {
            gdi::DeviceContext dc(image);
            EXPECT_EQ(DrawVideoFilmStrip(dc, video, {}, 0, rect, nullptr, nullptr, 72, kStripNoInterrupt), 1);
        }
        EXPECT_EQ(effects.calls, 1);
        EXPECT_LT(MeanDifference(image, tile, reference), 6.0);
        RegisterLayerEffects(nullptr);
        // The kept thumbnail was not touched.
        {
            gdi::DeviceContext dc(image);
            EXPECT_EQ(DrawVideoObjectStrip(dc, o, Track(0), { 0, kClipSamples, 0 }, rect), 1);
        }
        EXPECT_LT(MeanDifference(image, tile, reference), 6.0);
    }

    TEST_F(FilmStripTest, MissingFileOrNoStreamDrawsNothing)
    {
        PlayListEntry* o = PlaceClip(0, 0);
        win::RECT const rect { 0, 0, 400, 72 };
        QImage image(rect.right, rect.bottom, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QImage const before = image;
        gdi::DeviceContext dc(image);
        std::filesystem::rename(clip, clip + ".gone");
        EXPECT_EQ(DrawVideoObjectStrip(dc, o, Track(0), { 0, kClipSamples, 0 }, rect), 0);
        std::filesystem::rename(clip + ".gone", clip);
        o->sourceProjekt = nullptr;
        EXPECT_EQ(DrawVideoObjectStrip(dc, o, Track(0), { 0, kClipSamples, 0 }, rect), 0);
        EXPECT_EQ(image, before);
    }

    bool StopAtOnce() { return true; }

    TEST_F(FilmStripTest, InterruptEndsTheStripAfterItsFirstTile)
    {
        PlayListEntry* o = PlaceClip(0, 0);
        win::RECT const rect { 0, 0, 4 * 97, 72 };
        QImage image(rect.right, rect.bottom, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        gdi::DeviceContext dc(image);
        EXPECT_EQ(DrawVideoObjectStrip(dc, o, Track(0), { 0, kClipSamples, 0 }, rect, StopAtOnce),
            kStripInterrupted);
        EXPECT_NE(image.pixel(10, 36), QColor(Qt::magenta).rgb());
        EXPECT_EQ(image.pixel(97 + 10, 36), QColor(Qt::magenta).rgb());
        // Without interruption the same call draws every tile.
        EXPECT_EQ(DrawVideoFilmStrip(dc, video, { 0, kClipSamples, 0 }, -1, rect, o, Track(0), 72,
                      kStripNoInterrupt, StopAtOnce),
            4);
    }

} // namespace
} // namespace vistrel::testing
