#pragma once
// Playback tests: the arrangement mixer's fixture with playback's own
// state around it. The sound clock is manual unless a test lets it run; the
// device list is the test's own; the video service counts the frames the
// play display asks for; everything posted to the user-interface thread is
// delivered by Deliver().

#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "audio/ProjectOutput.h"
#include "audio/RingOutput.h"
#include "audio/tests/ArrangementMixerFixture.h"
#include "engine/core/ProgramSettings.h"
#include "engine/services/VideoService.h"
#include "platform/sound/SoundClock.h"
#include "platform/sound/SoundDevices.h"
#include "platform/ui/KeyTracker.h"

#include <QCoreApplication>

#include <map>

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

    /// A one-track slideshow playing a sox tone of `frames` frames once.
    void MakeTone(int32_t frames)
    {
        MakeSlideshow(1, frames);
        ProjektInfo* p = slideshow->Project();
        p->rate = 44100;
        p->arrangerMode = 1;
        p->playbackWord = kPlayFlagOnce;
        SampleInfo* tone = WaveSource(SoxWave("tone.wav", frames, { "sine", "440", "vol", "0.5" }));
        ASSERT_NE(tone, nullptr);
        Place(0, tone, 0, frames);
    }

    ProgramSettings savedSettings;
    CountingVideo video;
};

} // namespace vistrel::testing
