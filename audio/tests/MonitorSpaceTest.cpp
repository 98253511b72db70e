// Space typed in the video monitor plays and stops the active slideshow
// through the engine's audio service, on the null sound device.

#include "audio/tests/PlaybackFixture.h"

#include "editing/Rud4Doc.h"
#include "engine/services/AudioService.h"
#include "video/monitor/VideoMonitor.h"

#include <QKeyEvent>

namespace vistrel::testing {

namespace {

    // Sends a press and a release directly to the window. Delivery is synchronous, so a test can
    // check the playback state right after the call, and the events may live on the stack.
    void TypeKey(QWidget& window, int key, const QString& text)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(&window, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(&window, &release);
    }

    // The active project for one test.
    struct ActiveProjekt {
        // Remembers the previous project and puts it back when the scope ends, also when a failed
        // assertion leaves the test early.
        explicit ActiveProjekt(ProjektInfo* project)
            : saved(CurrentProjekt)
        {
            CurrentProjekt = project;
        }
        ~ActiveProjekt() { CurrentProjekt = saved; }
        ProjektInfo* saved;
    };

} // namespace

class MonitorSpace : public PlaybackTest {
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        // Registered once the base fixture is set up and withdrawn before it is torn down, so the
        // service is not reachable outside the fixture's lifetime.
        RegisterPlaybackService();
    }
    void TearDown() override
    {
        RegisterAudioService(nullptr);
        PlaybackTest::TearDown();
    }
};

TEST_F(MonitorSpace, SpacePlaysAndStopsTheActiveSlideshow)
{
    MakeTone(200000);
    ActiveProjekt active(slideshow->Project());
    CGraphics monitor(nullptr, MonitorSkin {});
    TypeKey(monitor, Qt::Key_Space, " ");
    EXPECT_EQ(ThePlaybackState().playing, 1) << "the first space starts";
    // The tone is long enough that one tick does not finish it, so the second space meets a
    // running playback.
    Tick();
    EXPECT_EQ(ThePlaybackState().playing, 1);
    TypeKey(monitor, Qt::Key_Space, " ");
    EXPECT_EQ(ThePlaybackState().playing, 0) << "the second stops";
    TypeKey(monitor, Qt::Key_Space, " ");
    EXPECT_EQ(ThePlaybackState().playing, 1) << "and the third starts again";
}

TEST_F(MonitorSpace, OtherKeysAndNoActiveProjectPlayNothing)
{
    MakeTone(200000);
    CGraphics monitor(nullptr, MonitorSkin {});
    {
        // The block ends before the real project becomes active. From then on, only the choice of
        // key can keep playback from starting.
        ActiveProjekt none(nullptr);
        TypeKey(monitor, Qt::Key_Space, " ");
        EXPECT_EQ(ThePlaybackState().playing, 0) << "no active project";
    }
    ActiveProjekt active(slideshow->Project());
    TypeKey(monitor, Qt::Key_Return, "\r");
    TypeKey(monitor, Qt::Key_P, "p");
    EXPECT_EQ(ThePlaybackState().playing, 0);
}

} // namespace vistrel::testing
