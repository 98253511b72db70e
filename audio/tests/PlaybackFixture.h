#pragma once
// Playback tests: the arrangement mixer's fixture with playback's own
// state around it. The sound clock is manual unless a test lets it run; the
// device list is the test's own; the video service counts the frames the
// play display asks for; everything posted to the user-interface thread is
// delivered by Deliver().

#include "audio/MixSettings.h"
#include "audio/ObjectRendering.h"
#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "audio/ProjectOutput.h"
#include "audio/RingOutput.h"
#include "audio/tests/ArrangementMixerFixture.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Projects.h"
#include "engine/services/VideoService.h"
#include "platform/sound/SoundClock.h"
#include "platform/sound/SoundDevices.h"
#include "platform/testing/Deadline.h"
#include "platform/ui/KeyTracker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace vistrel::testing {

/// Counts RenderVideoFrame calls by frame index at 25 frames per second.
class CountingVideo : public VideoService {
public:
    void RenderVideoFrame(ProjektInfo* project, int32_t position) override
    {
        renders[int32_t(int64_t(position) * 25 / project->rate)] += 1;
        calls += 1;
    }
    double ProgramFrameRate() override { return 25.0; }
    std::map<int32_t, int> renders;
    int calls = 0;
};

class PlaybackTest : public ArrangementMixerTest {
protected:
    void SetUp() override
    {
        ArrangementMixerTest::SetUp();
        savedSettings = Settings();
        Settings().PlayBufferNumber = 4;
        Settings().PlayDevice = 0;
        Settings().StudioBuffer = 8192;
        Settings().TestBuffer1 = 4096;
        Settings().Flags = 0;
        sound::SetManualSoundClock(true, 1000);
        sound::SetSoundDevicesForTests({ sound::NullSoundDeviceEntry() });
        RegisterVideoService(&video);
        ui::ReleaseAllKeys();
        ThePlaybackState() = PlaybackState {};
        ThePlayClock() = PlayClock {};
    }

    void TearDown() override
    {
        StopPlayback();
        Deliver();
        CloseAllPlaybackUnits();
        Deliver();
        ClearPositionQueue();
        RegisterVideoService(nullptr);
        sound::SetSoundDevicesForTests({});
        sound::SetManualSoundClock(false);
        ui::ReleaseAllKeys();
        ThePlaybackState() = PlaybackState {};
        Settings() = savedSettings;
        ArrangementMixerTest::TearDown();
    }

    static void Deliver() { QCoreApplication::sendPostedEvents(); }

    /// Ends playback and frees `show` (when given) with its mix settings,
    /// and every wave project its objects opened.
    static void EndPlaybackAndFreeShow(ProjektInfo* show)
    {
        StopPlayback();
        Deliver();
        CloseAllPlaybackUnits();
        Deliver();
        ReleaseMixReadPointers();
        if (show) {
            SetPlaybackMixProjekt(nullptr);
            DeleteMasterMixSettings(*show);
            DeleteProjekt(show);
        }
        while (ListNode* n = FirstNode(&Engine()->waveProjekts))
            DeleteProjekt(AsProjekt(n));
    }

    /// One tick of the main window's timer: `ms` of sound clock, the played
    /// buffers' reports, then the play display.
    void Tick(int ms = 20)
    {
        sound::AdvanceSoundClock(ms);
        Deliver();
        DrainPlaybackQueues(slideshow ? slideshow->Project() : nullptr);
    }

    /// Ticks until nothing plays (at most `limit` ticks); the ticks taken.
    int RunToEnd(int limit = 1000)
    {
        int ticks = 0;
        while (ThePlaybackState().playing && ticks < limit) {
            Tick();
            ++ticks;
        }
        return ticks;
    }

    /// A slideshow of `tracks` tracks whose first plays a sox tone of
    /// `frames` frames once, in the storyboard layout of a new slideshow.
    void MakeTone(int32_t frames, int tracks = 1)
    {
        MakeSlideshow(tracks, frames);
        ProjektInfo* p = slideshow->Project();
        p->rate = 44100;
        // Shown as a storyboard, the layout every new slideshow starts in.
        p->arrangerMode = Engine()->defaultArrangerMode;
        p->playbackWord = kPlayFlagOnce;
        SampleInfo* tone = WaveSource(SoxWave("tone.wav", frames, { "sine", "440", "vol", "0.5" }));
        ASSERT_NE(tone, nullptr);
        Place(0, tone, 0, frames);
    }

    /// Waits until a playback in real time has ended (a loaded machine may
    /// take far longer than the sound lasts; the bound only stops a hung
    /// run), then closes the units and delivers their last reports.
    static void WaitForTheEndAndClose()
    {
        QDeadlineTimer const bound(vistrel::testing::kStateDeadlineMs);
        while (ThePlaybackState().playing && !bound.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        EXPECT_EQ(ThePlaybackState().playing, 0);
        CloseAllPlaybackUnits();
        Deliver();
    }

    ProgramSettings savedSettings;
    CountingVideo video;
};

/// ALSA's default device made a file plugin over the null device for the
/// life of the object: what is played lands raw in `out`. The null device
/// takes frames as fast as they come; queued buffers go to it as the program
/// sends them, and a ring plays on it at the pace of the sound clock
/// (AlsaSoundOutput.h): the real one, or the test's when asked.
class AlsaFilePcm {
public:
    enum class Pace { RealTime, TestClock };

    AlsaFilePcm(const std::string& conf, const std::string& out, Pace pace = Pace::RealTime)
    {
        {
            std::ofstream f(conf);
            f << "pcm.!default { type file; slave.pcm { type null }; file \"" << out << "\"; format raw }\n";
        }
        const char* saved = std::getenv("ALSA_CONFIG_PATH");
        m_had = saved != nullptr;
        m_saved = saved ? saved : "";
        setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);
        if (pace == Pace::RealTime)
            sound::SetManualSoundClock(false);
    }
    ~AlsaFilePcm()
    {
        if (m_had)
            setenv("ALSA_CONFIG_PATH", m_saved.c_str(), 1);
        else
            unsetenv("ALSA_CONFIG_PATH");
    }
    AlsaFilePcm(const AlsaFilePcm&) = delete;
    AlsaFilePcm& operator=(const AlsaFilePcm&) = delete;

private:
    bool m_had = false;
    std::string m_saved;
};

} // namespace vistrel::testing
