// A slideshow with a sox WAVE object and a picture plays on the null device
// while the real frame renderer draws the monitor's frames: the frames the
// play display asks for are composed and presented once per frame index.

#include "audio/tests/PlaybackFixture.h"

#include "engine/core/EngineState.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/Tracks.h"
#include "imaging/PackedDIB.h"
#include "video/FrameRenderer.h"
#include "video/GraphicBuffers.h"
#include "video/RenderServices.h"

#include <array>
#include <cstring>
#include <map>
#include <memory>

namespace vistrel::testing {

namespace {

    constexpr int32_t kBuffer = 8192;
    constexpr int32_t kWidth = 160, kHeight = 120;

    // The monitor as the renderer sees it: a target with its buffers and a
    // presenter that notes what it was given. The renderer names the time of
    // each frame it composes to its host (the transport display).
    class CountingMonitor : public DisplayTargets, public FramePresenter, public RenderHost {
    public:
        CountingMonitor() { buffers.Resize(kWidth, kHeight); }

        DisplayTarget GetDisplayTarget() override
        {
            return DisplayTarget { kTargetMonitor, this, win::RECT { 0, 0, kWidth, kHeight }, &buffers };
        }

        void UpdateTransportDisplay(ProjektInfo* project, int32_t time) override { composing = time * 25 / project->rate; }

        void PresentFrame(const PackedDIB* frame, const win::RECT&, ProjektInfo* source) override
        {
            presented[composing] += 1;
            sources[composing] = source;
            // Blue, green, red of the middle pixel.
            int64_t const stride = DIBRowStride(DIBWidth(frame), 24);
            const uint8_t* p = PackedDIBPixels(frame) + (DIBHeight(frame) / 2) * stride + (DIBWidth(frame) / 2) * 3;
            middle[composing] = { p[0], p[1], p[2] };
        }

        CGraphicBuffers buffers;
        int32_t composing = -1;
        std::map<int32_t, int> presented;
        std::map<int32_t, ProjektInfo*> sources;
        std::map<int32_t, std::array<int, 3>> middle;
    };

} // namespace

class SlideshowRenderTest : public PlaybackTest {
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        ASSERT_TRUE(HaveProgram("convert")) << "ImageMagick's convert is missing: scripts/setup installs it";
        RegisterVideoServices();
        RegisterDisplayTargets(&monitor);
        RegisterRenderHost(&monitor);
    }

    void TearDown() override
    {
        StopPlayback();
        Deliver();
        RegisterRenderHost(nullptr);
        RegisterDisplayTargets(nullptr);
        PictureSources().ForgetPictures();
        PlaybackTest::TearDown();
    }

    /// A red picture made by ImageMagick, as a picture source with its track.
    ProjektInfo* RedPicture()
    {
        std::string const name = "red.png";
        EXPECT_EQ(RunProgram({ "convert", "-size", "64x48", "xc:red", "-depth", "8", "-type", "TrueColor",
                      "PNG24:" + PathOf(name) }),
            0);
        picture = std::make_unique<ProjektInfo>();
        pictureTrack = std::make_unique<SampleInfo>();
        std::strncpy(picture->folder, dir.Path().c_str(), sizeof picture->folder - 1);
        std::strncpy(picture->name, name.c_str(), sizeof picture->name - 1);
        picture->rate = 44100;
        pictureTrack->sampleFlags = kSamplePicture;
        return picture.get();
    }

    CountingMonitor monitor;
    std::unique_ptr<ProjektInfo> picture;
    std::unique_ptr<SampleInfo> pictureTrack;
};

TEST_F(SlideshowRenderTest, TwoSecondsOnTheNullDeviceRenderEachOfFiftyFramesOnce)
{
    int32_t const frames = 88200; // 2 s at 44100 Hz
    MakeTone(frames, 2);
    ProjektInfo* p = slideshow->Project();
    PlayListEntry* shown = slideshow->AddObject(1, 0, frames);
    shown->sourceProjekt = RedPicture();
    shown->sourceTrack = pictureTrack.get();
    LockSample(shown->sourceTrack); // as placing a source does
    shown->sourceStart = 0;
    shown->sourceEnd = frames;

    ASSERT_EQ(StartProjektPlayback(p, 0), 1);
    // Four pre-filled buffers of 8192 frames: 16 position events each.
    EXPECT_EQ(Engine()->positionQueueCount, 4 * 16);
    PlaybackUnit* unit = PlaybackUnitAt(0);
    std::vector<int32_t> endStates { unit->mix.endState };
    int ticks = 0;
    while (ThePlaybackState().playing && ticks < 500) {
        Tick();
        if (unit->mix.endState != endStates.back())
            endStates.push_back(unit->mix.endState);
        ++ticks;
    }
    EXPECT_EQ(ThePlaybackState().playing, 0);
    EXPECT_EQ(endStates, (std::vector<int32_t> { 0, 1, 2, 3 }));
    // 88200 frames + the rest of the eleventh buffer + the silent last
    // buffer: 12 buffers of 8192 frames at 882 frames a tick.
    EXPECT_EQ(ticks, (12 * kBuffer + 881) / 882);

    // Frame indexes 0 to 49, each composed and presented once, showing the
    // picture: the last event of the last piece stands at 88192, short of
    // the 2 s mark.
    ASSERT_EQ(monitor.presented.size(), 50u);
    EXPECT_EQ(monitor.presented.begin()->first, 0);
    EXPECT_EQ(monitor.presented.rbegin()->first, 49);
    for (auto const& [index, count] : monitor.presented) {
        EXPECT_EQ(count, 1) << "frame " << index;
        EXPECT_EQ(monitor.sources[index], picture.get()) << "frame " << index;
        EXPECT_EQ(monitor.middle[index], (std::array<int, 3> { 0, 0, 255 })) << "frame " << index;
    }
    EXPECT_EQ(unit->cursor, -1);
}

} // namespace vistrel::testing
