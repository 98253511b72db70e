// The full-screen player on a slideshow whose marked range is empty: it
// opens the full-screen window, shows the first frame for the 2 s pause and
// ends without playing on.

#include "video/fullscreen/FullScreenPlayer.h"

#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "editing/EditingServices.h"
#include "engine/core/Lists.h"
#include "engine/projects/Undo.h"
#include "platform/sound/SoundClock.h"
#include "platform/sound/SoundDevices.h"
#include "video/monitor/MonitorGeometry.h"
#include "video/monitor/VideoMonitor.h"
#include "video/tests/RenderFixture.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

namespace vistrel::testing {
namespace {

    class FullScreenPlayerTest : public RenderFixture {
    protected:
        void SetUp() override
        {
            RenderFixture::SetUp();
            RegisterEditingServices();
        }
        void TearDown() override
        {
            CloseAllPlaybackUnits();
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

} // namespace
} // namespace vistrel::testing
