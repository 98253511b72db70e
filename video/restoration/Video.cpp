/*
 * Plays a restoration preview on two background threads fed by one message queue. The timer thread
 * and the user-interface thread add ticks and positions; the player's thread takes them one by
 * one, and Handle turns each into a timeline position and draws it in the current mode. Finished
 * images, the fader position and the time text go back to the window's thread as a queued call.
 * The player lock comes first, then the render lock or the queue lock; a caller that already holds
 * the render lock may post messages but must not start, stop or destroy the player.
 */
#include "video/restoration/Video.h"

#include "audio/ArrangementMixer.h"
#include "editing/EffectParameters.h"
#include "editing/TimeFormats.h"
#include "engine/core/Memory.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/PicturesService.h"
#include "engine/services/ShellService.h"
#include "imaging/PictureProjects.h"
#include "video/RenderServices.h"
#include "video/effects/ColourControl.h"
#include "video/effects/SpatialEffects.h"

#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

namespace vistrel {

namespace {

    // The main window's looped playback of the marked range and its stop.
    constexpr int32_t kLoopedPlaybackCommand = 33313;
    constexpr int32_t kStopPlaybackCommand = 33314;

    // The mixer's one-shot start of its next looped playback.
    int32_t& LoopStartOverride() { return MixerGlobals().pendingStartPosition; }

    std::atomic<CVideo*> s_current { nullptr };
    std::atomic<bool> s_clockFixed { false };
    std::atomic<uint32_t> s_fixedClock { 1 };

    bool HasSource(const PlayListEntry* object, int32_t flags)
    {
        return object && object->sourceTrack && (object->sourceTrack->sampleFlags & flags);
    }

    // The thread's nice value raised by 5: below normal priority.
    void LowerThreadPriority()
    {
        // On Linux the nice value belongs to the single thread, so passing the thread id leaves
        // the rest of the process at its priority.
        auto const tid = id_t(::syscall(SYS_gettid));
        // getpriority may return -1 as a real value, so errno alone tells a failure from a result.
        errno = 0;
        int const nice = ::getpriority(PRIO_PROCESS, tid);
        // 19 is the weakest priority there is: 0 becomes 5, while 16 becomes 19 and not 21.
        if (errno == 0)
            (void)::setpriority(PRIO_PROCESS, tid, std::min(nice + 5, 19));
    }

} // namespace

CVideoPicture::CVideoPicture(QWidget* parent)
    : QWidget(parent)
{
    // Qt then skips erasing the background, so paintEvent has to fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CVideoPicture::Present(const QImage& image, const QRect& rect)
{
    m_image = image;
    m_rect = rect;
    // Counts images handed over, not paints: Qt may merge several updates into one paintEvent.
    ++m_presented;
    update();
}

void CVideoPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x16, 0x17, 0x1A));
    if (!m_image.isNull() && m_rect.isValid()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(m_rect, m_image);
    }
}

CVideo* CurrentPreviewPlayer() { return s_current.load(); }

std::mutex& PreviewPlayerLock()
{
    static std::mutex lock;
    return lock;
}

// The 32-bit count wraps after about 49.7 days. Handle subtracts two of these values unsigned, so
// the elapsed time stays right across one wrap.
uint32_t PreviewClockMs()
{
    if (s_clockFixed.load())
        return s_fixedClock.load();
    auto const now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    auto const ms = uint32_t(uint64_t(now.count()));
    return ms ? ms : 1;
}

void SetPreviewClockForTests(std::optional<uint32_t> milliseconds)
{
    // The value goes in before the flag, so a thread that sees the clock fixed also sees the new
    // time.
    if (milliseconds)
        s_fixedClock.store(*milliseconds ? *milliseconds : 1);
    s_clockFixed.store(milliseconds.has_value());
}

int32_t GetVideoFrameLength(ProjektInfo* project)
{
    ProjektStreamInfo info;
    // Written as a negated comparison so that a rate that is not a number is refused along with
    // zero and negative ones.
    if (!project || !Pictures().GetVideoStreamInfo(*project, info) || !(info.rate > 0.0))
        return -1;
    // The fraction is cut off: 44100 samples at 25 frames per second give 1764, at 29.97 they give
    // 1471.
    return int32_t(project->rate / info.rate);
}

CVideo::CVideo(CVideoPicture* window, int32_t left, int32_t top, int32_t right, int32_t bottom,
    ProjektInfo* project, PlayListEntry* object, int32_t start, int32_t end)
    : m_window(window)
    , m_left(left)
    , m_top(top)
    , m_right(right)
    , m_bottom(bottom)
    , m_slideshow(project && project->kind == kProjektSlideshow ? project : nullptr)
    , m_object(object)
    , m_start(start)
    , m_end(end)
    , m_samplesPerMs(float(project ? project->rate : 44100) * 0.001f)
    , m_position(start)
    , m_playStartPosition(start)
{
    s_current.store(this);
    // With an empty rectangle the buffers are not sized here, and the slideshow and object drawing
    // return early while there is no frame buffer.
    if (right > left && bottom > top)
        EnsureSize(right - left, bottom - top);
    // The threads start last because they use the queue, the locks and the positions at once.
    m_thread = std::thread([this] { ThreadProc(); });
    m_timer = std::thread([this] { TimerProc(); });
}

CVideo::~CVideo()
{
    // Takes back a start position that Play may have left for the mixer, so that it does not
    // outlive this player.
    LoopStartOverride() = -1;
    CVideo* self = this;
    // Clears the current player only if it is still this one; a player created later keeps its
    // place.
    s_current.compare_exchange_strong(self, nullptr);
    if (IsPlaying())
        Stop();
    {
        // Two signals are needed: m_quit ends the timer thread, the Quit message ends the player's
        // thread after the messages queued ahead of it.
        std::lock_guard queue(m_queueMutex);
        m_quit = true;
        m_queue.push_back({ Message::Quit, 0 });
    }
    m_queued.notify_all();
    // No lock may be held here, since the player's thread needs the player lock and the render
    // lock to finish its frame.
    m_thread.join();
    m_timer.join();
    // The pictures go after both joins, because the player's thread draws into them.
    FreePictures();
}

void CVideo::Post(Message message, int32_t position)
{
    {
        std::lock_guard queue(m_queueMutex);
        m_queue.push_back({ message, position });
    }
    // Both threads wait on this condition, so all are woken; the timer thread finds m_quit unset
    // and sleeps on to its deadline.
    m_queued.notify_all();
}

void CVideo::PostTick() { Post(Message::Tick, -1); }

void CVideo::PostScroll(int32_t position) { Post(Message::Scroll, position); }

bool CVideo::WaitUntilIdle(int milliseconds)
{
    std::unique_lock queue(m_queueMutex);
    return m_idle.wait_for(
        queue, std::chrono::milliseconds(milliseconds), [this] { return m_queue.empty() && !m_busy; });
}

void CVideo::TimerProc()
{
    // The tick source: every 40 ms on the steady clock while this player is
    // the current one and plays. A fixed test clock posts nothing.
    auto next = std::chrono::steady_clock::now();
    // The lock is held except during the wait, which is why the tick is pushed directly: Post
    // would lock the same mutex a second time.
    std::unique_lock queue(m_queueMutex);
    while (!m_quit) {
        // The deadline advances from the last deadline and not from the present time, so small
        // delays do not add up.
        next += std::chrono::milliseconds(kVideoTickMs);
        if (m_queued.wait_until(queue, next, [this] { return m_quit; }))
            break;
        if (s_current.load() == this && IsPlaying() && !s_clockFixed.load()) {
            m_queue.push_back({ Message::Tick, -1 });
            m_queued.notify_all();
        }
        // A timer that fell far behind (a suspended machine) starts afresh.
        auto const now = std::chrono::steady_clock::now();
        if (now - next > std::chrono::milliseconds(10 * kVideoTickMs))
            next = now;
    }
}

void CVideo::ThreadProc()
{
    LowerThreadPriority();
    for (;;) {
        {
            std::unique_lock queue(m_queueMutex);
            // Waits without the player lock, so the transport calls can take it while there is
            // nothing to draw.
            m_queued.wait(queue, [this] { return !m_queue.empty(); });
        }
        // Taken before the message leaves the queue, so a Play, Stop or SetMode in progress
        // finishes before the message is handled.
        std::lock_guard player(PreviewPlayerLock());
        Posted posted {};
        bool drop = false;
        {
            std::lock_guard queue(m_queueMutex);
            if (m_queue.empty())
                continue;
            posted = m_queue.front();
            m_queue.pop_front();
            if (posted.message == Message::Quit)
                break;
            // A tick or position with another one behind it is stale.
            for (const Posted& later : m_queue)
                drop = drop || later.message == Message::Tick || later.message == Message::Scroll;
            // Set under the same lock that removed the message, so WaitUntilIdle cannot find an
            // empty queue while a frame is still due.
            m_busy = true;
        }
        if (!drop) {
            // With scrolls to 100, 200 and 300 queued, the first two are dropped and only 300 is
            // drawn. A tick passes -1, which leaves the position to Handle.
            Handle(posted.message == Message::Scroll ? posted.position : -1);
            ++m_draws;
        }
        {
            std::lock_guard queue(m_queueMutex);
            m_busy = false;
        }
        m_idle.notify_all();
    }
    {
        std::lock_guard queue(m_queueMutex);
        m_busy = false;
        // Messages behind Quit are discarded, so that a caller in WaitUntilIdle is released.
        m_queue.clear();
    }
    m_idle.notify_all();
}

// Called with the player lock held. While playing, the clock decides the position and the posted
// one is ignored; otherwise a negative position means the last one again.
void CVideo::Handle(int32_t p)
{
    bool const playing = IsPlaying();
    if (playing) {
        // At 44100 samples per second, 40 ms after starting from 0 the position is about 1764. It
        // comes from elapsed time, so dropped ticks do not slow the preview.
        p = int32_t(double(PreviewClockMs() - m_playStartTime.load()) * m_samplesPerMs + m_playStartPosition.load());
        if (p >= m_end) {
            // The preview loops: it plays again from its start, and this
            // tick already shows the start.
            StopLocked();
            PlayLocked();
            p = m_start;
        }
    }
    if (p < 0)
        p = m_position.load();
    // Stored before drawing, because PresentFrame reads it back and a later Play starts from it.
    m_position.store(p);
    int32_t const mode = m_mode.load();
    // In mode 8 the fader and the time are moved from here only while playing.
    bool const display = playing || mode != kVideoModeAudioSync;
    // RenderRestoredFrame takes this lock again, so it must stay one that its owner can enter
    // twice.
    win::CriticalSectionGuard guard(RenderLock());
    switch (mode) {
    case kVideoModeSlideshow:
        DrawSlideshowFrame(p);
        break;
    case kVideoModeObject:
        DrawObjectFrame(p);
        break;
    case kVideoModeBeforeAfter:
        RenderRestoredFrame(p);
        break;
    case kVideoModeAudioSync:
        // While mode 8 plays, nothing is drawn here. Otherwise the source position is moved onto
        // the time line: with the object at 5000 and its source start at 1000, 1000 becomes 5000.
        if (!IsPlaying() && m_object)
            DrawSlideshowFrame(p + m_object->start - m_object->sourceStart);
        break;
    default:
        break;
    }
    // An empty image moves only the fader and the time; the picture travels in a separate call.
    if (display)
        PostPresent({}, p, true);
}

void CVideo::PostPresent(const QImage& image, int32_t position, bool display)
{
    if (!m_window)
        return;
    QRect const rect(m_left, m_top, m_right - m_left, m_bottom - m_top);
    int32_t const shown = m_mode.load() == kVideoModeAudioSync ? position : position - m_start;
    // The time as the object's source counts it.
    ProjektInfo* source = m_object ? m_object->sourceProjekt : nullptr;
    QString time;
    if (display) {
        double const fps = [source] {
            ProjektStreamInfo info;
            return source && Pictures().GetVideoStreamInfo(*source, info) && info.rate > 0.0 ? info.rate : 25.0;
        }();
        // Example: 61500 ms at 25 frames per second reads 00:01:01:12, the half frame cut off.
        // Without a source, 44.1 samples count as one millisecond.
        auto const ms = int64_t(source ? ProjektSamplesToMs(source, shown) : shown / 44.1);
        int64_t const seconds = ms / 1000;
        time = QString::asprintf("%02d:%02d:%02d:%02d", int(seconds / 3600), int(seconds / 60 % 60),
            int(seconds % 60), int(double(ms % 1000) * fps / 1000.0));
    }
    // The queued call may run after the player is gone, so it captures guarded pointers and values
    // and not the player itself.
    QPointer<QSlider> fader = m_fader;
    QPointer<QLabel> label = m_timeDisplay;
    QPointer<CVideoPicture> window = m_window;
    QMetaObject::invokeMethod(
        m_window.data(),
        [window, image, rect, fader, label, display, position, time] {
            if (window && !image.isNull())
                window->Present(image, rect);
            if (!display)
                return;
            // A slider would clamp a position outside its range and show a wrong place, so such a
            // position is skipped.
            if (fader && position >= fader->minimum() && position <= fader->maximum()) {
                // Otherwise a moved fader would report valueChanged, and the dialog would answer a
                // drawn position with another scroll message.
                QSignalBlocker quiet(fader.data());
                fader->setValue(position);
            }
            if (label)
                label->setText(time);
        },
        Qt::QueuedConnection);
}

// The renderer's way back to the window. The player's own rectangle is used, not the one passed
// in.
void CVideo::PresentFrame(const PackedDIB* frame, const win::RECT&, ProjektInfo*)
{
    PostPresent(FrameToQImage(frame), m_position.load(), false);
}

// Notes the position and the time together as the base from which Handle counts. The caller holds
// the player lock, so no tick sees one without the other.
void CVideo::PlayLocked()
{
    m_state.store(kVideoPlaying);
    m_playStartPosition.store(m_position.load());
    m_playStartTime.store(PreviewClockMs());
}

void CVideo::StopLocked()
{
    m_state.store(kVideoStopped);
    m_position.store(m_start);
    m_playStartTime.store(0);
}

void CVideo::PauseLocked()
{
    m_state.store(kVideoPaused);
    m_playStartTime.store(0);
}

void CVideo::Play()
{
    std::lock_guard player(PreviewPlayerLock());
    PlayLocked();
    if (m_mode.load() == kVideoModeAudioSync) {
        // The start position must be in place before the command that begins the looped playback.
        LoopStartOverride() = m_playStartPosition.load();
        m_renderTarget.store(true);
        Shell().SendViewCommand(m_slideshow, kLoopedPlaybackCommand);
    }
}

void CVideo::Stop()
{
    std::lock_guard player(PreviewPlayerLock());
    int32_t const mode = m_mode.load();
    if (mode == kVideoModeAudioSync) {
        Shell().SendViewCommand(m_slideshow, kStopPlaybackCommand);
        m_renderTarget.store(false);
    }
    StopLocked();
    // These modes redraw the first frame here, on the caller's thread; in the others the caller
    // has to ask for the redraw.
    if (mode == kVideoModeSlideshow || mode == kVideoModeAudioSync) {
        win::CriticalSectionGuard guard(RenderLock());
        DrawSlideshowFrame(m_start);
    }
}

void CVideo::Pause()
{
    std::lock_guard player(PreviewPlayerLock());
    if (m_mode.load() == kVideoModeAudioSync) {
        Shell().SendViewCommand(m_slideshow, kStopPlaybackCommand);
        m_renderTarget.store(false);
    }
    PauseLocked();
}

bool CVideo::SetMode(int32_t mode)
{
    std::lock_guard player(PreviewPlayerLock());
    if (mode != kVideoModeBeforeAfter) {
        m_mode.store(mode);
        return true;
    }
    win::CriticalSectionGuard guard(RenderLock());
    // Probes the first frame, both to prove that mode 2 can work and to learn the picture size. An
    // unsuitable frame leaves the mode and the existing pictures untouched.
    const PackedDIB* frame = GetFrameAt(m_start);
    if (!frame || DIBBitCount(frame) != 24 || DIBWidth(frame) <= 0 || DIBHeight(frame) <= 0)
        return false;
    FreePictures();
    int32_t const size
        = AllocPackedDIB(m_before, DIBWidth(frame), DIBHeight(frame), 24, kMemVideoMonitor);
    if (!size || !AllocPackedDIB(m_after, DIBWidth(frame), DIBHeight(frame), 24, kMemVideoMonitor)) {
        FreePictures();
        return false;
    }
    m_pictureSize = size;
    m_mode.store(mode);
    return true;
}

void CVideo::FreePictures()
{
    if (m_before)
        FreePackedDIB(m_before, kMemVideoMonitor);
    if (m_after)
        FreePackedDIB(m_after, kMemVideoMonitor);
    m_before = m_after = nullptr;
    m_pictureSize = 0;
    // Makes the before and after getters return null until another frame has been restored.
    m_restored = 0;
}

void CVideo::SetPositionFader(QSlider* fader) { m_fader = fader; }

void CVideo::SetTimeDisplay(QLabel* display) { m_timeDisplay = display; }

const PackedDIB* CVideo::GetFrameAt(int32_t position)
{
    if (!m_object || !m_object->sourceProjekt)
        return nullptr;
    ProjektInfo* source = m_object->sourceProjekt;
    int32_t const sourcePosition = TimelineToSource(m_object, position);
    // Video is tested first: a source marked as video but without a stream gives null and is not
    // tried as a picture.
    if (HasSource(m_object, kSampleVideo)) {
        if (!MediaFrames().HasVideoStream(source))
            return nullptr;
        // The picture on screen at the position, to the microsecond.
        auto const us = std::llround(ProjektSamplesToMs(source, sourcePosition) * 1000.0);
        return MediaFrames().VideoFrame(source, us, false);
    }
    if (HasSource(m_object, kSamplePicture)) {
        if (const PackedDIB* picture = GetProjectPicture(source))
            return picture;
        // Not decoded yet: decoded as the renderer has it, for the preview.
        win::RECT const area { 0, 0, std::max(m_right - m_left, 1), std::max(m_bottom - m_top, 1) };
        return PictureSources().ObjectPicture(source, m_object, area, false);
    }
    return nullptr;
}

int32_t CVideo::StepPosition(int32_t position, bool forward) const
{
    int32_t const step = GetVideoFrameLength(m_object ? m_object->sourceProjekt : nullptr);
    if (step <= 0)
        return -1;
    // Not clamped to the object; OnStep checks the range before it uses the result.
    return forward ? position + step : position - step;
}

void CVideo::RenderRestoredFrame(int32_t position)
{
    win::CriticalSectionGuard guard(RenderLock());
    const PackedDIB* frame = GetFrameAt(position);
    if (!frame || DIBBitCount(frame) != 24)
        return;
    int32_t const width = DIBWidth(frame), height = DIBHeight(frame);
    if (!m_before || !m_after || DIBWidth(m_before) != width || DIBHeight(m_before) != height) {
        // A frame of another size: pictures of its size.
        FreePictures();
        int32_t const size = AllocPackedDIB(m_before, width, height, 24, kMemVideoMonitor);
        if (!size || !AllocPackedDIB(m_after, width, height, 24, kMemVideoMonitor)) {
            FreePictures();
            return;
        }
        m_pictureSize = size;
    }
    // A bitmap row is padded to a multiple of 4 bytes, so 5 pixels of 24 bits take 16 bytes and
    // not 15.
    size_t const rows = size_t(DIBRowStride(width, 24)) * size_t(height);
    std::memcpy(PackedDIBPixels(m_before), PackedDIBPixels(frame), rows);
    std::memcpy(PackedDIBPixels(m_after), PackedDIBPixels(frame), rows);
    m_restored = 1;
    SampleInfo* track = FindTrackOfEntry(m_object);
    // Both effects work on the after picture in place, colour first; the before picture keeps the
    // decoded pixels.
    DoColorControl(m_after, nullptr, m_object, track, position);
    BlurAndSoften(m_after, nullptr, m_object, position);
    // Before on the left, after on the right.
    QImage shown = FrameToQImage(m_after);
    QImage const before = FrameToQImage(m_before);
    // For an odd width the extra column falls to the after side: 5 pixels split into 2 before and
    // 3 after. The copy below counts 3 bytes a pixel.
    int const half = width / 2;
    for (int y = 0; y < height; ++y)
        std::memcpy(shown.scanLine(y), before.constScanLine(y), size_t(half) * 3);
    PostPresent(shown, position, false);
}

void CVideo::DrawSlideshowFrame(int32_t p)
{
    if (!m_slideshow || !Buffers().frame)
        return;
    win::RECT const area { 0, 0, m_right - m_left, m_bottom - m_top };
    // The area starts at 0, 0 because the buffers know nothing of the window; PostPresent adds the
    // offset. The player passes itself as the presenter.
    ComposeFrame(m_slideshow, p, this, area, Buffers(), nullptr);
}

void CVideo::DrawObjectFrame(int32_t p)
{
    if (!m_object || !Buffers().frame)
        return;
    win::RECT const area { 0, 0, m_right - m_left, m_bottom - m_top };
    // The object is drawn by its source position, whereas the slideshow takes the timeline
    // position as it is.
    DrawObjectPicture(m_object, TimelineToSource(m_object, p), this, area, Buffers(), 0);
}

} // namespace vistrel
