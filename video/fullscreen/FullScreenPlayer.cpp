#include "video/fullscreen/FullScreenPlayer.h"

#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/VideoService.h"
#include "platform/ProgramFolder.h"
#include "platform/sound/SoundClock.h"
#include "platform/win/Profile.h"
#include "video/FrameRenderer.h"
#include "video/StopWatch.h"
#include "video/fullscreen/FullScreenClock.h"
#include "video/fullscreen/FullScreenSettings.h"
#include "video/monitor/MonitorResize.h"
#include "video/monitor/VideoMonitor.h"

#include <QApplication>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <thread>

namespace vistrel {

namespace {

    int32_t s_droppedFrames = 0;

    // The monitor changes its window style with the mode; a shown monitor
    // stays shown.
    void SetMonitorFixedSize(CGraphics& monitor, bool on)
    {
        bool const shown = monitor.isVisible();
        monitor.SetFixedSize(on);
        if (shown)
            monitor.show();
    }

    // One poll of a wait: the events that came in, then one millisecond of
    // the sound clock.
    void PollOnce()
    {
        PumpPlaybackMessages();
        if (sound::SoundClockIsManual())
            sound::AdvanceSoundClock(1);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

} // namespace

FullScreenMode StoredFullScreenMode()
{
    std::string const ini = ProgramIniPath().string();
    FullScreenMode mode;
    mode.width = int32_t(win::GetPrivateProfileInt("Setup", "DDExclSurfaceWidth", 320, ini.c_str()));
    mode.height = int32_t(win::GetPrivateProfileInt("Setup", "DDExclSurfaceHeight", 240, ini.c_str()));
    mode.bitsPerPixel = int32_t(win::GetPrivateProfileInt("Setup", "DDExclSurfaceBpp", 32, ini.c_str()));
    return mode;
}

int32_t OpenFullScreenDisplay(std::unique_ptr<FullScreenWindow>& window)
{
    FullScreenMode const mode = StoredFullScreenMode();
    CGraphics* monitor = VideoMonitor();
    if (!monitor)
        return 1;
    SetMonitorFixedSize(*monitor, true);
    // The renderer renders monitor frames; they must match the display.
    if (!ResizeMonitorToFrame(mode.width, mode.height, true))
        return 1;
    window = std::make_unique<FullScreenWindow>(StoredFullScreenScreen(), mode);
    window->showFullScreen();
    window->raise();
    window->activateWindow();
    window->setFocus();
    return 0;
}

void PumpPlaybackMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void MarkProjectObjectsForRedraw(ProjektInfo* project)
{
    if (!project)
        return;
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
        for (ListNode* e = FirstNode(&reinterpret_cast<SampleInfo*>(t)->playList); e; e = NextNode(e))
            AsEntry(e)->flags |= kEntryChanged;
}

void GiveMonitorItsFrameBack()
{
    CGraphics* monitor = VideoMonitor();
    if (!monitor)
        return;
    SetMonitorFixedSize(*monitor, false);
    ResizeMonitorToFrame(360, 288, true);
}

int32_t FullScreenDroppedFrames() { return s_droppedFrames; }

void WaitOnSoundClock(int32_t ms)
{
    int64_t const until = sound::SoundClockMs() + ms;
    while (sound::SoundClockMs() < until)
        PollOnce();
}

void PlaySlideshowFullScreen(ProjektInfo* project)
{
    std::unique_ptr<FullScreenWindow> window;
    // The window that had the keyboard gets it back when the screen is
    // given back.
    QPointer<QWidget> const previous = QApplication::activeWindow();
    if (!project || OpenFullScreenDisplay(window) != 0)
        return;
    PlaybackState& state = ThePlaybackState();
    state.fullScreenPlaying = true;
    int32_t const savedFlags = project->projektFlags;
    project->projektFlags |= kProjektFullScreenPlaying;
    double nextFrameTime = project->markedRange.start;
    double const frameLength = FullScreenFrameLength(project->rate, Video().ProgramFrameRate());
    s_droppedFrames = 0;
    ResetVideoStopWatches();
    StopPlayback();
    state.stopRequest = 0;
    PlaybackUnitAt(0)->stopCause = 0;

    if (PackedDIB* frame = RenderVideoFrame(project, int32_t(nextFrameTime)))
        window->PresentFullScreenFrame(frame);
    WaitOnSoundClock(2000);
    StartProjektPlayback(project, 0);
    nextFrameTime += frameLength;

    double const end = std::min<double>(project->length, project->markedRange.end);
    bool stopRequested = false;
    auto stopNow = [&] {
        // A playback that ended by itself has nothing left to show.
        stopRequested = state.stopRequest != 0 || !state.playing;
        return stopRequested;
    };
    bool reachedEnd = !(end > nextFrameTime);
    while (end > nextFrameTime && !stopNow() && frameLength > 0.0) {
        int64_t const position = TakePlayPosition();
        s_droppedFrames += SkipLateFrames(nextFrameTime, frameLength, position, stopRequested);
        PumpPlaybackMessages();
        PackedDIB* frame = RenderVideoFrame(project, int32_t(nextFrameTime));
        nextFrameTime += frameLength;
        if (end > nextFrameTime) {
            while (!stopNow()) {
                int32_t const p = TakePlayPosition();
                if (p >= nextFrameTime || p >= project->length)
                    break;
                PollOnce();
            }
        }
        if (frame)
            window->PresentFullScreenFrame(frame);
        if (!(end > nextFrameTime))
            reachedEnd = true;
    }
    if (reachedEnd) {
        // The last frame is shown while its sound is still on the way: the
        // range is heard to its end before the playback stops.
        int64_t const toPlay = int64_t(end) - project->markedRange.start;
        int64_t const bound = sound::SoundClockMs() + 1000 + int64_t(frameLength * 1000.0 / std::max(1, project->rate));
        while (!stopNow() && ThePlayClock().playedSamples < toPlay && sound::SoundClockMs() < bound)
            PollOnce();
    }
    if (reachedEnd && state.stopRequest == 0)
        PlaybackUnitAt(0)->stopCause = kStopEndReachedFullScreen;
    window->close();
    PumpPlaybackMessages();
    window.reset();
    if (previous) {
        previous->raise();
        previous->activateWindow();
    }

    state.fullScreenPlaying = false;
    if (state.playing)
        StopPlayback();
    project->projektFlags = savedFlags;
    MarkProjectObjectsForRedraw(project);
}

} // namespace vistrel
