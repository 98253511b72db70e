// The full-screen player on a slideshow whose marked range is empty: it
// opens the full-screen window, shows the first frame for the 2 s pause and
// ends without playing on. The player on a two-second range whose frames
// compose quickly or slower than the frames' pace: every frame shown at the
// time of the sound, or skipped, and the range shown once. The stream player on ffmpeg's test clip with a
// sox tone: the first frame waits for Space, the clip plays with its sound,
// starts again from its first frame and Escape ends it.

#include "video/fullscreen/FullScreenPlayer.h"
#include "video/fullscreen/FullScreenStreamPlayer.h"


#include "audio/MixSettings.h"
#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "editing/EditingServices.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/projects/Projects.h"
#include "engine/services/AudioService.h"
#include "engine/projects/Undo.h"
#include "media/registry/FileImportController.h"
#include "platform/ui/KeyTracker.h"
#include "platform/sound/SoundClock.h"
#include "platform/sound/SoundDevices.h"
#include "video/monitor/MonitorGeometry.h"
#include "video/RenderServices.h"
#include "video/monitor/VideoMonitor.h"
#include "video/tests/RenderFixture.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <iterator>

namespace vistrel::testing {
namespace {

    class FullScreenPlayerTest : public RenderFixture {
    protected:
        void SetUp() override
        {
            RenderFixture::SetUp();
            RegisterEditingServices();
            // The audio subsystem as the program installs it: a project that
            // goes gives back what its playing set up (its mix settings).
            RegisterPlaybackService();
        }
        void TearDown() override
        {
            CloseAllPlaybackUnits();
            // The sound files opened for playing, and the mix state the
            // playbacks set up.
            while (Engine()->waveProjektCount)
                DeleteProjekt(AsProjekt(FirstNode(&Engine()->waveProjekts)));
            DeleteMasterMixSettings(*Slideshow().Project());
            RegisterAudioService(nullptr);
            sound::SetManualSoundClock(false);
            sound::SetSoundDevicesForTests({});
            RenderFixture::TearDown();
        }
    };

    // What the test sees of the full-screen window while the player runs.
    struct Seen {
        bool shown = false;
        QRect geometry;
        int32_t flips = 0;
        QImage surface;
        int64_t firstMs = -1;
        int64_t lastMs = -1;
        int32_t monitorWidth = 0;
        int32_t monitorHeight = 0;
    };

    FullScreenWindow* OpenFullScreenWindow()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = dynamic_cast<FullScreenWindow*>(w); window && window->isVisible())
                return window;
        return nullptr;
    }

    TEST_F(FullScreenPlayerTest, EmptyRangeShowsTheFirstFrameAndEndsAfterThePause)
    {
        TempDir sound;
        sound::SetSoundDevicesForTests({ sound::FileSoundDeviceEntry((sound.Path() / "played.wav").string()) });
        CGraphics monitor(nullptr, LoadMonitorSkin(1.0));
        monitor.SetDocked(true);
        monitor.show();
        ProjektInfo* red = PictureProject("xc:red", 320, 240);
        ProjektInfo* blue = PictureProject("xc:blue", 320, 240);
        AddPicture(0, red, 0, 44100);
        AddPicture(0, blue, 44100, 88200);
        ProjektInfo* show = Slideshow().Project();
        show->length = 88200;
        // A monitor that changes its size renders titles again, one undo
        // step for each slideshow.
        NewList(&show->undoList, &show->undoCount);
        // Start and end markers at the second picture: nothing to play.
        show->markedRange.start = 44100 + 441;
        show->markedRange.end = 44100 + 441;
        int32_t const flags = show->projektFlags;

        sound::SetManualSoundClock(true, 1000);
        Seen seen;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            FullScreenWindow* window = OpenFullScreenWindow();
            if (!window)
                return;
            int64_t const now = sound::SoundClockMs();
            if (!seen.shown) {
                seen.shown = true;
                seen.firstMs = now;
                seen.geometry = window->geometry();
                seen.surface = window->Shown().copy();
                seen.monitorWidth = MonitorFrameWidth();
                seen.monitorHeight = MonitorFrameHeight();
            }
            seen.flips = window->Flips();
            seen.lastMs = now;
            EXPECT_TRUE(ThePlaybackState().fullScreenPlaying);
            EXPECT_EQ(show->projektFlags & kProjektFullScreenPlaying, kProjektFullScreenPlaying);
        });
        look.start(0);
        PlaySlideshowFullScreen(show);
        look.stop();

        ASSERT_TRUE(seen.shown) << "no full-screen window was shown";
        EXPECT_EQ(seen.geometry, QApplication::primaryScreen()->geometry());
        EXPECT_EQ(seen.monitorWidth, 320) << "the monitor renders frames of the display mode";
        EXPECT_EQ(seen.monitorHeight, 240);
        EXPECT_EQ(seen.flips, 1) << "only the first frame is shown";
        ASSERT_EQ(seen.surface.size(), QSize(320, 240));
        EXPECT_EQ(seen.surface.pixelColor(160, 120), QColor(0, 0, 255)) << "the frame at the start marker";
        // The first frame stays for the 2 s pause of the sound clock.
        EXPECT_LT(seen.firstMs, 1010);
        EXPECT_GE(seen.lastMs - seen.firstMs, 1990);
        EXPECT_GE(sound::SoundClockMs(), 3000);

        EXPECT_EQ(OpenFullScreenWindow(), nullptr) << "the window is closed";
        EXPECT_FALSE(ThePlaybackState().fullScreenPlaying);
        EXPECT_EQ(ThePlaybackState().playing, 0);
        EXPECT_EQ(PlaybackUnitAt(0)->stopCause, kStopEndReachedFullScreen);
        EXPECT_EQ(show->projektFlags, flags);
        EXPECT_TRUE(m_requesters.Shown().empty()) << m_requesters.Shown().front().text;
        DeleteAllUndoCopies(show);
    }

    // Composing a frame takes `ms` of the sound clock: the sound plays on
    // while the player renders, as it does on a loaded machine.
    class ComposingTakes : public RenderHost {
    public:
        explicit ComposingTakes(int64_t ms)
            : m_ms(ms)
        {
        }
        void UpdateTransportDisplay(ProjektInfo*, int32_t) override { sound::AdvanceSoundClock(m_ms); }

    private:
        int64_t m_ms;
    };

    struct PaceCase {
        const char* name;
        int64_t composeMs;
        int32_t shownAtLeast;
        double largestDistanceMs;
    };
    void PrintTo(const PaceCase& c, std::ostream* out) { *out << c.name; }

    class FullScreenPace : public FullScreenPlayerTest, public ::testing::WithParamInterface<PaceCase> { };

    TEST_P(FullScreenPace, EveryFrameIsShownAtItsSoundOrSkippedAndTheRangePlaysOnce)
    {
        PaceCase const& c = GetParam();
        sound::SetSoundDevicesForTests({ sound::NullSoundDeviceEntry() });
        CGraphics monitor(nullptr, LoadMonitorSkin(1.0));
        monitor.SetDocked(true);
        monitor.show();
        AddPicture(0, PictureProject("xc:red", 320, 240), 0, 44100);
        AddPicture(0, PictureProject("xc:blue", 320, 240), 44100, 88200);
        ProjektInfo* show = Slideshow().Project();
        show->length = 88200;
        show->markedRange.start = 0;
        show->markedRange.end = 88200;
        // A new slideshow's play mode: the whole project, over and over.
        show->playbackWord = 1;
        NewList(&show->undoList, &show->undoCount);
        ComposingTakes host(c.composeMs);
        RegisterRenderHost(&host);

        sound::SetManualSoundClock(true, 1000);
        PlaySlideshowFullScreen(show);
        RegisterRenderHost(nullptr);

        // 49 frames after the first one, 40 ms apart; the sound's 2 s start
        // after the 2 s of the first frame. The run ends with them, while
        // the last frames are still heard.
        FullScreenFigures const figures = LastFullScreenFigures();
        EXPECT_EQ(figures.shown + figures.skipped, 49) << "every frame once, shown or skipped";
        EXPECT_GE(figures.shown, c.shownAtLeast);
        EXPECT_LE(figures.largestDistanceMs, c.largestDistanceMs);
        EXPECT_LE(sound::SoundClockMs(), 1000 + 2000 + 2000 + 1100 + c.composeMs) << "the sound went round again";
        EXPECT_EQ(PlaybackUnitAt(0)->stopCause, kStopEndReachedFullScreen);
        EXPECT_EQ(ThePlaybackState().playing, 0);
        EXPECT_TRUE(m_requesters.Shown().empty()) << m_requesters.Shown().front().text;
        DeleteAllUndoCopies(show);
    }
    // Quick frames are shown within a millisecond or two of their sound:
    // between the position events (512 samples apart) the wait follows the
    // sound's own clock. Frames that take 100 ms are two and a half frames late
    // at most: the frame shown is the one whose successor is not yet due
    // when its composing starts.
    INSTANTIATE_TEST_SUITE_P(FullScreen, FullScreenPace,
        ::testing::Values(PaceCase { "QuickFrames", 0, 49, 2.0 }, PaceCase { "SlowFrames", 100, 15, 155.0 }),
        [](const auto& info) { return std::string(info.param.name); });

    std::vector<uint8_t> FileBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    }

    TEST_F(FullScreenPlayerTest, AStreamWaitsForSpacePlaysWithItsSoundAndRepeatsUntilEscape)
    {
        TempDir files;
        std::string const clip = (files.Path() / "clip.avi").string();
        std::string const music = (files.Path() / "music.wav").string();
        std::string const played = (files.Path() / "played.wav").string();
        std::string const firstFrame = (files.Path() / "first.rgb").string();
        // One second at 25 frames a second, raw pictures: the reader's frames
        // are ffmpeg's own.
        ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25",
                      "-frames:v", "25", "-c:v", "rawvideo", "-pix_fmt", "bgr24", clip, "-nostdin" }),
            0);
        ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-y", "-i", clip, "-frames:v", "1", "-f", "rawvideo",
                      "-pix_fmt", "rgb24", firstFrame, "-nostdin" }),
            0);
        ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", music, "synth", "1", "sine", "440",
                      "vol", "0.5" }),
            0);
        sound::SetSoundDevicesForTests({ sound::FileSoundDeviceEntry(played) });
        CreateImportController();
        ui::InstallKeyTracker();
        CGraphics monitor(nullptr, LoadMonitorSkin(1.0));
        monitor.SetDocked(true);
        monitor.show();
        ProjektInfo* show = Slideshow().Project();
        show->rate = 44100;
        show->length = 44100;
        show->markedRange.start = 0;
        show->markedRange.end = 44100;
        NewList(&show->undoList, &show->undoCount);
        {
            VideoFileStream stream(clip);
            ASSERT_TRUE(stream.IsOpen());

            sound::SetManualSoundClock(true, 1000);
            QImage first;
            int32_t firstRunFlips = 0;
            int32_t spaceFlips = 0;
            bool sawPlaying = false;
            bool escaped = false;
            bool gaveUp = false;
            int64_t waitedMs = 0;
            int64_t shownAtMs = -1;
            QTimer look;
            QObject::connect(&look, &QTimer::timeout, [&] {
                FullScreenWindow* window = OpenFullScreenWindow();
                if (!window || escaped)
                    return;
                int64_t const now = sound::SoundClockMs();
                // A player that never comes to the end it should is ended.
                if (now > 30000) {
                    gaveUp = escaped = true;
                    QTest::keyClick(window, Qt::Key_Escape);
                    return;
                }
                if (first.isNull() && window->Flips() == 1) {
                    first = window->Shown().copy();
                    shownAtMs = now;
                    return;
                }
                // The first frame waits for Space, however long.
                if (!spaceFlips && now - shownAtMs >= 3000) {
                    waitedMs = now - shownAtMs;
                    spaceFlips = window->Flips();
                    QTest::keyClick(window, Qt::Key_Space);
                    return;
                }
                sawPlaying = sawPlaying || ThePlaybackState().playing != 0;
                // The run ended and the first frame waits again: Escape.
                if (sawPlaying && !ThePlaybackState().playing && window->Flips() > spaceFlips + 1) {
                    firstRunFlips = window->Flips() - 2;
                    escaped = true;
                    QTest::keyClick(window, Qt::Key_Escape);
                }
            });
            look.start(0);
            PlayVideoStreamFullScreen(show, &stream, music);
            look.stop();

            EXPECT_FALSE(gaveUp) << "the player was still running after 30 s";
            EXPECT_EQ(spaceFlips, 1) << "nothing was shown while the first frame waited";
            EXPECT_GE(waitedMs, 3000);
            ASSERT_TRUE(escaped) << "the run did not end and start again";
            // 25 frames a second for one second, late ones skipped.
            EXPECT_GE(firstRunFlips, 15);
            EXPECT_LE(firstRunFlips, 25);
            EXPECT_EQ(OpenFullScreenWindow(), nullptr);
            EXPECT_FALSE(ThePlaybackState().fullScreenPlaying);
            EXPECT_EQ(ThePlaybackState().playing, 0);
            EXPECT_EQ(PlaybackUnitAt(0)->stopCause & kStopByEscape, kStopByEscape);

            // The first frame was ffmpeg's, at the display mode's size.
            ASSERT_EQ(first.size(), QSize(320, 240));
            std::vector<uint8_t> const rgb = FileBytes(firstFrame);
            ASSERT_EQ(rgb.size(), size_t(320 * 240 * 3));
            for (QPoint const at : { QPoint(20, 20), QPoint(160, 120), QPoint(300, 200) }) {
                size_t const i = size_t(at.y() * 320 + at.x()) * 3;
                EXPECT_EQ(first.pixelColor(at), QColor(rgb[i], rgb[i + 1], rgb[i + 2])) << at.x() << "," << at.y();
            }
        }
        // The device played the sound file from its start.
        CloseAllPlaybackUnits();
        std::string const heard = (files.Path() / "heard.raw").string();
        std::string const source = (files.Path() / "source.raw").string();
        ASSERT_EQ(RunProgram({ "sox", played, "-t", "raw", heard }), 0);
        ASSERT_EQ(RunProgram({ "sox", music, "-t", "raw", source }), 0);
        std::vector<uint8_t> const a = FileBytes(heard);
        std::vector<uint8_t> const b = FileBytes(source);
        ASSERT_GE(a.size(), size_t(4 * 8192));
        ASSERT_GE(b.size(), size_t(4 * 8192));
        EXPECT_TRUE(std::equal(b.begin(), b.begin() + 4 * 8192, a.begin()));
        EXPECT_TRUE(m_requesters.Shown().empty()) << m_requesters.Shown().front().text;
        DeleteAllUndoCopies(show);
        DestroyImportController();
    }

} // namespace
} // namespace vistrel::testing
