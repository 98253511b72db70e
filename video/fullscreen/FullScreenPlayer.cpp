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
#include "platform/ui/EventPump.h"
#include "platform/win/Profile.h"
#include "video/FrameRenderer.h"
#include "video/StopWatch.h"
#include "video/fullscreen/FullScreenClock.h"
#include "video/fullscreen/FullScreenSettings.h"
#include "video/fullscreen/PicturesAhead.h"
#include "video/monitor/MonitorGeometry.h"
#include "video/monitor/MonitorResize.h"
#include "video/monitor/VideoMonitor.h"

#include <QApplication>
#include <QPointer>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <thread>

namespace vistrel {

namespace {

    FullScreenFigures s_figures;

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

    // One turn of the wait for a frame's time, `samples` of sound away at
    // `rate`: the events that came in, then a sleep until that time, at most
    // 4 ms (the keys and the played buffers are seen meanwhile). A manual
    // clock is advanced by a millisecond instead.
    void WaitTowards(int64_t samples, int32_t rate)
    {
        PumpPlaybackMessages();
        if (sound::SoundClockIsManual()) {
            sound::AdvanceSoundClock(1);
            return;
        }
        int64_t const us = std::clamp<int64_t>(samples * 1000000 / std::max(1, rate), 100, 4000);
        std::this_thread::sleep_for(std::chrono::microseconds(us));
    }

    // The sound's position on the run's one pass over the range. The sound
    // loops its range (or plays on to the project's end and starts again)
    // while the run shows the range once: a position below the last one
    // taken means the sound came round, and the pass is over; it then
    // stands at the run's end. Between position events (one per 512 samples
    // or so) the sound moves on from the last one at the device's pace, by
    // no more than a frame; what is given never runs backwards.
    class SoundPassPosition {
    public:
        explicit SoundPassPosition(const FullScreenRun& run)
            : m_run(run)
        {
        }
        int64_t Take()
        {
            int64_t eventTime = -1;
            int32_t const taken = TakePlayPosition(&eventTime);
            if (taken != 0) {
                int64_t const position = m_run.positionOffset + taken;
                if (m_last != -1 && position < m_last) {
                    m_last = std::max(m_last, int64_t(std::ceil(m_run.end)));
                    m_eventTime = -1;
                } else {
                    m_last = position;
                    m_eventTime = eventTime;
                }
            }
            if (m_last == -1)
                return m_run.positionOffset;
            int64_t since = 0;
            if (m_eventTime >= 0)
                since = std::clamp<int64_t>(GetPlayTimeSamples() - m_eventTime, 0, int64_t(m_run.frameLength));
            m_given = std::max(m_given, m_last + since);
            return m_given;
        }

    private:
        const FullScreenRun& m_run;
        int64_t m_last = -1;
        int64_t m_eventTime = -1;
        int64_t m_given = INT64_MIN;
    };

    // How long painting a frame takes: the median of the last paints, so
    // that a frame's painting can start that long before its time and the
    // frame reaches the screen with its sound.
    class PaintDurations {
    public:
        void Add(int64_t us)
        {
            m_last[m_next] = us;
            m_next = (m_next + 1) % m_last.size();
            m_count = std::min(m_count + 1, m_last.size());
        }
        int64_t MedianUs() const
        {
            if (m_count == 0)
                return 0;
            std::array<int64_t, 9> sorted = m_last;
            std::nth_element(sorted.begin(), sorted.begin() + m_count / 2, sorted.begin() + m_count);
            return sorted[m_count / 2];
        }

    private:
        std::array<int64_t, 9> m_last {};
        size_t m_next = 0;
        size_t m_count = 0;
    };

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

void PumpPlaybackMessages() { ui::PumpEvents(QEventLoop::AllEvents); }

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

int32_t FullScreenDroppedFrames() { return s_figures.skipped; }

void WaitOnSoundClock(int32_t ms)
{
    int64_t const until = sound::SoundClockMs() + ms;
    while (sound::SoundClockMs() < until)
        PollOnce();
}

FullScreenFigures LastFullScreenFigures() { return s_figures; }

bool PlayFramesOnSoundClock(FullScreenWindow& window, const FullScreenRun& run,
    const std::function<const PackedDIB*(int32_t time)>& frameAt)
{
    PlaybackState& state = ThePlaybackState();
    double nextFrameTime = run.start + run.frameLength;
    bool stopRequested = false;
    auto stopNow = [&] {
        // A playback that ended by itself has nothing left to show.
        stopRequested = state.stopRequest != 0 || !state.playing;
        return stopRequested;
    };
    SoundPassPosition sound(run);
    PaintDurations paints;
    double distanceSum = 0.0;
    int32_t distances = 0;
    bool reachedEnd = !(run.end > nextFrameTime);
    while (run.end > nextFrameTime && !stopNow() && run.frameLength > 0.0) {
        s_figures.skipped += SkipLateFrames(nextFrameTime, run.frameLength, sound.Take(), stopRequested);
        PumpPlaybackMessages();
        int32_t const frameTime = int32_t(nextFrameTime);
        const PackedDIB* frame = frameAt(frameTime);
        // The frame is to reach the screen when the sound reaches its time:
        // its painting starts as long before as a paint takes (never more
        // than half a frame).
        int64_t const lead = std::min<int64_t>(
            paints.MedianUs() * std::max(1, run.rate) / 1000000, int64_t(run.frameLength / 2));
        while (!stopNow()) {
            int64_t const p = sound.Take();
            if (p >= frameTime - lead || p >= run.length)
                break;
            WaitTowards(frameTime - lead - p, run.rate);
        }
        // A frame counts as shown once it is painted on the screen; one
        // that never reaches it is skipped.
        bool painted = false;
        if (frame) {
            int64_t const paintStart = sound::SoundClockMicroseconds();
            window.PresentFullScreenFrame(frame);
            painted = window.PaintedFlip() == window.Flips();
            s_figures.shown += painted ? 1 : 0;
            s_figures.skipped += painted ? 0 : 1;
            if (painted)
                paints.Add(sound::SoundClockMicroseconds() - paintStart);
        }
        // How far the sound is from the frame's time when it reached the
        // screen (while the sound plays; a stopped clock tells nothing).
        if (painted && state.playing) {
            double const heard = double(run.start + GetPlayTimeSamples());
            double const distanceMs = std::abs(heard - frameTime) * 1000.0 / std::max(1, run.rate);
            distanceSum += distanceMs;
            distances += 1;
            s_figures.meanDistanceMs = distanceSum / distances;
            s_figures.largestDistanceMs = std::max(s_figures.largestDistanceMs, distanceMs);
        }
        nextFrameTime += run.frameLength;
        if (!(run.end > nextFrameTime))
            reachedEnd = true;
    }
    if (reachedEnd) {
        // The last frame is shown while its sound is still on the way: the
        // range is heard to its end before the playback stops.
        int64_t const toPlay = int64_t(run.end) - run.start;
        int64_t const bound
            = sound::SoundClockMs() + 1000 + int64_t(run.frameLength * 1000.0 / std::max(1, run.rate));
        while (!stopNow() && ThePlayClock().playedSamples < toPlay && sound::SoundClockMs() < bound)
            PollOnce();
    }
    if (reachedEnd && state.stopRequest == 0)
        PlaybackUnitAt(0)->stopCause = kStopEndReachedFullScreen;
    return reachedEnd;
}

void CloseFullScreenDisplay(std::unique_ptr<FullScreenWindow>& window, QWidget* previous)
{
    if (window) {
        window->close();
        PumpPlaybackMessages();
        window.reset();
    }
    if (previous) {
        previous->raise();
        previous->activateWindow();
    }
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
    FullScreenRun run;
    run.start = project->markedRange.start;
    run.end = std::min<double>(project->length, project->markedRange.end);
    run.length = project->length;
    run.rate = project->rate;
    run.frameLength = FullScreenFrameLength(project->rate, Video().ProgramFrameRate());
    s_figures = {};
    ResetVideoStopWatches();
    StopPlayback();
    state.stopRequest = 0;
    PlaybackUnitAt(0)->stopCause = 0;

    {
        // The photos of the next seconds are decoded while the frames wait
        // for the sound.
        PicturesAhead ahead(project, { 0, 0, MonitorFrameWidth(), MonitorFrameHeight() });
        ahead.Ahead(int32_t(run.start));
        if (PackedDIB* frame = RenderVideoFrame(project, run.start))
            window->PresentFullScreenFrame(frame);
        WaitOnSoundClock(2000);
        StartProjektPlayback(project, 0);
        PlayFramesOnSoundClock(*window, run, [project, &ahead](int32_t time) {
            ahead.Ahead(time);
            return RenderVideoFrame(project, time);
        });
    }
    CloseFullScreenDisplay(window, previous);

    state.fullScreenPlaying = false;
    if (state.playing)
        StopPlayback();
    project->projektFlags = savedFlags;
    MarkProjectObjectsForRedraw(project);
}

} // namespace vistrel
