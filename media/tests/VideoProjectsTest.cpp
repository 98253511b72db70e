// Video projects made from clips of ffmpeg's test source through the import
// registry: the slot targets of the frame cache, its filling at idle, the
// thumbnail list's bound and order of dropping, and the project length.

#include "engine/core/EngineState.h"
#include "engine/core/Memory.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "imaging/ImagingServices.h"
#include "imaging/VideoFrameCache.h"
#include "imaging/VideoProjects.h"
#include "media/registry/FileImportController.h"
#include "media/tests/MediaFixtures.h"
#include "platform/Clock.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

namespace vistrel {
namespace {

    using testing::ProbeDurationMs;
    using testing::RunTool;

    class VideoProjects : public ::testing::Test {
    protected:
        void SetUp() override
        {
            ASSERT_EQ(InitEngine(), 1);
            RegisterImagingServices();
            CreateImportController();
        }
        void TearDown() override
        {
            while (Engine()->waveProjektCount)
                DeleteProjekt(AsProjekt(FirstNode(&Engine()->waveProjekts)));
            FreeVideoScratchPicture();
            EXPECT_EQ(ThumbnailListCount(), 0);
            EXPECT_EQ(MemTypeCounter(kMemVideoCache), 0);
            DestroyImportController();
            ExitEngine();
            SetClockForTests(std::nullopt);
            SetRulerStepSource(nullptr);
            Settings().SlideDirectory.clear();
        }

        /// testsrc at 320 x 240 as MPEG-4 in AVI.
        std::string MakeClip(const std::filesystem::path& path, const char* rate, const char* frames)
        {
            std::filesystem::create_directories(path.parent_path());
            QStringList args { "-v", "error", "-y", "-f", "lavfi", "-i",
                QString("testsrc=size=320x240:rate=%1").arg(rate), "-frames:v", frames, "-c:v", "mpeg4", "-g", "5",
                QString::fromStdString(path.string()), "-nostdin" };
            RunTool("ffmpeg", args);
            EXPECT_TRUE(std::filesystem::exists(path)) << path;
            return path.string();
        }

        ui::ScriptedRequesters requesters;
        testing::TempDir dir;
    };

    TEST_F(VideoProjects, SlotTargetsFollowTheStepAndTwentyIdleCallsFillThem)
    {
        std::string const clip = MakeClip(dir / "testsrc.avi", "25", "50");
        ProjektInfo* video = CreateVideoProject(clip, nullptr);
        ASSERT_NE(video, nullptr);
        EXPECT_TRUE(IsVideoProjekt(video));
        EXPECT_EQ(video->frameWidth, 320);
        EXPECT_EQ(video->frameHeight, 240);
        EXPECT_DOUBLE_EQ(GetProjectAspect(video), 320.0 / 240.0);

        // The reader's end is the stream's duration as ffprobe reads it.
        int64_t const end = ProbeDurationMs(clip, false);
        ASSERT_EQ(end, 2000);
        // 44100 Hz, two seconds, rounded up.
        EXPECT_EQ(video->length, 88200);

        // Without ruler steps the slots sit on the raw step E / 19.
        VideoFrameCache* cache = ProjektFrameCache(video);
        ASSERT_NE(cache, nullptr);
        int64_t const raw = end / 19;
        EXPECT_EQ(cache->frames[0].time, 0);
        EXPECT_EQ(cache->frames[0].streamTime, 0);
        for (int k = 1; k < 19; ++k) {
            EXPECT_EQ(cache->frames[k].time, k * raw + 1) << k;
            EXPECT_EQ(cache->frames[k].streamTime, int32_t(25.0 * double(k * raw + 1) / 1000.0)) << k;
        }
        EXPECT_EQ(cache->frames[19].time, end - 2);

        for (int call = 0; call < kVideoCacheSlots; ++call)
            EXPECT_EQ(FillVideoFrameCacheOnIdle(), 1) << call;
        EXPECT_EQ(FillVideoFrameCacheOnIdle(), 0);
        for (const VideoCacheSlot& slot : cache->frames) {
            ASSERT_NE(slot.thumbnail, nullptr);
            // 320 / 240 x 72 + 0.1, truncated.
            EXPECT_EQ(slot.width, 96);
            EXPECT_EQ(slot.height, 72);
        }
        EXPECT_EQ(ThumbnailListCount(), 0);
    }

    double TestRulerSteps(const ProjektInfo*, int32_t index)
    {
        // Milliseconds 10, 50, 100, 200, 500, 1000, ... as samples at 44100 Hz.
        static const double kMs[] = { 10, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000 };
        return index < 10 ? kMs[index] * 44.1 : -1.0;
    }

    // A 29.97 frames/s clip whose slots sit 1 ms after each 100 ms: each
    // slot's interval starts at a whole 100 ms, a fraction of a millisecond
    // before picture 3n starts (at 100.1 n ms), in the slot's stream units.
    // The first ask there, into the empty slot, gets the picture on screen
    // then, 3n - 1, as ffmpeg decodes it; so does the ask once more.
    TEST_F(VideoProjects, FirstAskInAnEmptySlotGetsThePictureOnScreenAtItsTime)
    {
        SetRulerStepSource(TestRulerSteps);
        std::string const clip = (dir / "ntsc.mp4").string();
        RunTool("ffmpeg", { "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=30000/1001",
                              "-frames:v", "64", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "8",
                              QString::fromStdString(clip), "-nostdin" });
        ASSERT_TRUE(std::filesystem::exists(clip));
        ProjektInfo* video = CreateVideoProject(clip, nullptr);
        ASSERT_NE(video, nullptr);
        VideoFrameCache* cache = ProjektFrameCache(video);
        ASSERT_NE(cache, nullptr);
        for (int k : { 3, 7, 12, 18 }) {
            int32_t const slotTime = cache->frames[k].time;
            ASSERT_EQ(slotTime % 100, 1) << k;
            ASSERT_EQ(cache->frames[k].thumbnail, nullptr) << k;
            int64_t const ms = slotTime - 1;
            int64_t const shown = ms * 30 / 1001;
            ASSERT_EQ(shown, 3 * (ms / 100) - 1) << "the next picture starts after " << ms << " ms";
            std::vector<uint8_t> const own = testing::FfmpegFrameBgr(clip, shown, 320, 240);
            std::vector<uint8_t> const next = testing::FfmpegFrameBgr(clip, shown + 1, 320, 240);
            for (int ask = 0; ask < 2; ++ask) {
                const uint8_t* frame = GetVideoFrame(video, ms, 0);
                ASSERT_NE(frame, nullptr) << k;
                // The reader decodes as ffmpeg does: the same picture to the
                // level, where the next one differs around testsrc's moving
                // marks (in its worst block).
                double const d = testing::CompareWithReference(frame, own).worstBlock;
                EXPECT_LT(d, 1.0) << "slot " << k << " at " << ms << " ms, ask " << ask;
                EXPECT_GT(testing::CompareWithReference(frame, next).worstBlock, d + 2.0) << "slot " << k;
            }
            EXPECT_NE(cache->frames[k].thumbnail, nullptr) << "the slot is filled";
        }
    }

    TEST_F(VideoProjects, LongVideoTakesTheRulerStepBeforeTheOneThatWouldOverrun)
    {
        SetRulerStepSource(TestRulerSteps);
        std::string const clip = MakeClip(dir / "testsrc.avi", "25", "50");
        ProjektInfo* video = CreateVideoProject(clip, nullptr);
        ASSERT_NE(video, nullptr);
        VideoFrameCache* cache = ProjektFrameCache(video);
        ASSERT_NE(cache, nullptr);
        // Raw step 2000 / 19 = 105; the first step above it (200) x 19 passes
        // 98 % of 2000, so the step is 100.
        for (int k = 1; k < 19; ++k) {
            int64_t const n = int64_t(std::trunc(k * 105.0 / 100.0 + 0.5));
            EXPECT_EQ(cache->frames[k].time, 100 * n + 1) << k;
        }
    }

    TEST_F(VideoProjects, VideoOfTwentyFramesKeepsTheRawStepWhateverTheRuler)
    {
        SetRulerStepSource(TestRulerSteps);
        std::string const clip = MakeClip(dir / "short.avi", "25", "20");
        ProjektInfo* video = CreateVideoProject(clip, nullptr);
        ASSERT_NE(video, nullptr);
        VideoFrameCache* cache = ProjektFrameCache(video);
        ASSERT_NE(cache, nullptr);
        int64_t const end = ProbeDurationMs(clip, false);
        ASSERT_EQ(end, 800);
        for (int k = 1; k < 19; ++k)
            EXPECT_EQ(cache->frames[k].time, k * (end / 19) + 1) << k;
    }

    TEST_F(VideoProjects, FourHundredMissesKeepAtMostThreeHundredAndOneDroppingTheLeastRecentlyUsed)
    {
        std::string const clip = MakeClip(dir / "testsrc.avi", "25", "50");
        ProjektInfo* video = CreateVideoProject(clip, nullptr);
        ASSERT_NE(video, nullptr);
        while (FillVideoFrameCacheOnIdle()) { }

        auto timeOf = [](int i) { return int64_t(i) * 5; };
        for (int i = 0; i < 400; ++i) {
            SetClockForTests(1000 + i);
            ASSERT_NE(GetVideoFrame(video, timeOf(i), 0), nullptr) << i;
            ASSERT_LE(ThumbnailListCount(), kMaxThumbnailEntries + 1) << i;
            if (i == 300) {
                // Frame 1 (40 to 79 ms) is no slot's: its first entry, of
                // 40 ms, is used again and so outlives its neighbours.
                SetClockForTests(1000 + i);
                ASSERT_NE(FindCachedFrame(video, 1, 0), nullptr);
            }
        }
        EXPECT_EQ(ThumbnailListCount(), kMaxThumbnailEntries + 1);

        std::vector<int32_t> times;
        for (ListNode* n = FirstNode(&Engine()->videoCache); n; n = NextNode(n))
            times.push_back(reinterpret_cast<ThumbnailEntry*>(n)->time);
        ASSERT_EQ(times.size(), 301u);
        // The touched entry survives; the 99 least recently used others went
        // in the order they were made.
        EXPECT_EQ(times.front(), 40);
        EXPECT_EQ(times[1], timeOf(100));
        EXPECT_EQ(times.back(), timeOf(399));
        EXPECT_TRUE(CheckList(&Engine()->videoCache, Engine()->videoCacheCount));
    }

    struct LengthCase {
        const char* name;
        const char* rate;
        const char* frames;
        double framesPerSecond;
    };
    const LengthCase kLengths[] = {
        { "Pal25", "25", "50", 25.0 },
        { "Film23976", "24000/1001", "10", 24000.0 / 1001.0 },
    };
    class SlideFolderLength : public VideoProjects, public ::testing::WithParamInterface<LengthCase> { };

    TEST_P(SlideFolderLength, IsWholeFramesInsideTheSlideFolderOnly)
    {
        const LengthCase& c = GetParam();
        Settings().SlideDirectory = (dir / "Slides").string() + "/";
        std::string const inside = MakeClip(dir / "Slides" / "clip.avi", c.rate, c.frames);
        std::string const outside = MakeClip(dir / "Other" / "clip.avi", c.rate, c.frames);
        // An AVI in the slide folder is a transition video: it plays one
        // frame per frame of the program (25 frames per second), so its
        // time range is its frames at that rate.
        double fps = 0.0;
        int64_t const ms = QueryVideoFileLength(inside, &fps);
        int64_t const probed = ProbeDurationMs(inside, false);
        EXPECT_NEAR(fps, 25.0, 1e-9);
        ASSERT_EQ(ms, int64_t(double(probed) * c.framesPerSecond / 25.0));
        double outsideFps = 0.0;
        int64_t const outsideMs = QueryVideoFileLength(outside, &outsideFps);
        ASSERT_EQ(outsideMs, probed);
        EXPECT_NEAR(outsideFps, c.framesPerSecond, 1e-6);

        double const perFrame = 44100.0 / fps;
        int32_t const inLength = GetVideoLengthInSamples(inside, nullptr);
        int32_t const outLength = GetVideoLengthInSamples(outside, nullptr);
        EXPECT_EQ(outLength, int32_t(std::ceil(outsideMs * 44.1 - 1e-9)));
        double const frames = inLength / perFrame;
        EXPECT_NEAR(frames, std::round(frames), 1.0 / perFrame) << inLength;
        EXPECT_GE(inLength, int32_t(std::ceil(ms * 44.1 - 1e-9)));
        EXPECT_EQ(inLength % 1764, 0);
    }
    INSTANTIATE_TEST_SUITE_P(Media, SlideFolderLength, ::testing::ValuesIn(kLengths),
        [](const auto& info) { return std::string(info.param.name); });

    struct ShownSizeCase {
        const char* name;
        const char* fixture;
        int32_t width;
        int32_t height;
    };
    const ShownSizeCase kShownSizes[] = {
        { "HdvOfWidePixelsIsSixteenByNine", "hdv.mov", 1920, 1080 },
        { "PhoneVideoStandsUpright", "rotated90.mp4", 64, 96 },
        { "M4vOpens", "colour.m4v", 128, 96 },
    };
    class ShownVideoProject : public VideoProjects, public ::testing::WithParamInterface<ShownSizeCase> { };

    TEST_P(ShownVideoProject, TakesTheFrameBoxAsShownAndThumbnailsOfItsAspect)
    {
        const ShownSizeCase& c = GetParam();
        ProjektInfo* video = CreateVideoProject(testing::Fixture(c.fixture), nullptr);
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(video->frameWidth, c.width);
        EXPECT_EQ(video->frameHeight, c.height);
        EXPECT_DOUBLE_EQ(GetProjectAspect(video), double(c.width) / c.height);
        ASSERT_EQ(FillVideoFrameCacheOnIdle(), 1);
        const VideoCacheSlot& slot = ProjektFrameCache(video)->frames[0];
        ASSERT_NE(slot.thumbnail, nullptr);
        EXPECT_EQ(slot.height, 72);
        // width / height x 72 + 0.1, truncated.
        EXPECT_EQ(slot.width, int32_t(double(c.width) / c.height * 72 + 0.1));
    }
    INSTANTIATE_TEST_SUITE_P(Media, ShownVideoProject, ::testing::ValuesIn(kShownSizes),
        [](const auto& info) { return std::string(info.param.name); });

    TEST_F(VideoProjects, FileNoReaderTakesMakesNoProject)
    {
        std::filesystem::path const text = dir / "notes.avi";
        { std::ofstream(text) << "not a video"; }
        int32_t const before = Engine()->waveProjektCount;
        EXPECT_EQ(CreateVideoProject(text.string(), nullptr), nullptr);
        EXPECT_EQ(Engine()->waveProjektCount, before);
        EXPECT_EQ(QueryVideoFileLength(text.string(), nullptr), -1);
    }

} // namespace
} // namespace vistrel
