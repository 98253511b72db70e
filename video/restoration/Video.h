#pragma once
// The restoration preview player: a small player that shows, in a window of
// the picture restoration dialog, the slideshow frame, the object alone, the
// object's frame before and after restoration, or the slideshow while the
// main window plays it. It renders on a thread of its own (below normal
// priority) so that the dialog stays responsive: a timer thread posts a
// tick every 40 ms while the player plays, the dialog posts a position when
// its fader moves, and the player's thread handles one message at a time
// under the player lock. A tick or position with another one queued behind
// it is dropped, so that a slow frame never piles up work.
//
// The thread renders into the player's own buffers and pictures and hands
// the finished image to the user-interface thread with a present request;
// the window (CVideoPicture) paints it there, and the position fader and
// time display move there. Nothing is painted from the player's thread.
//
// The player's clock is the steady clock in milliseconds; tests fix it
// (SetPreviewClockForTests), which also keeps the timer thread from posting,
// and drive the ticks themselves (CVideo::PostTick).
//
// Threads: construction, the transport and destruction on the user-interface
// thread; rendering on the player's thread, under the render lock (the
// source's reader and the object's values are shared with the dialog).

#include "video/FrameRenderer.h"
#include "video/GraphicBuffers.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

class QLabel;
class QSlider;

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

/// The player's window: paints the last presented picture stretched over
/// its rectangle on a black ground.
class CVideoPicture : public QWidget {
public:
    explicit CVideoPicture(QWidget* parent = nullptr);
    /// Takes `image` for the rectangle `rect` and repaints. User-interface
    /// thread.
    void Present(const QImage& image, const QRect& rect);
    const QImage& Presented() const { return m_image; }
    /// How many pictures were presented so far.
    int PresentCount() const { return m_presented; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    QRect m_rect;
    int m_presented = 0;
};

/// Modes of the player.
constexpr int32_t kVideoModeSlideshow = 0;
constexpr int32_t kVideoModeObject = 1;
constexpr int32_t kVideoModeBeforeAfter = 2;
constexpr int32_t kVideoModeAudioSync = 8;
/// States of the player.
constexpr int32_t kVideoPlaying = 1;
constexpr int32_t kVideoStopped = 2;
constexpr int32_t kVideoPaused = 3;
/// The tick period of the timer thread in milliseconds.
constexpr int32_t kVideoTickMs = 40;

class CVideo final : public CGraphicBuffers, public FramePresenter {
public:
    /// A player drawing into `window` over (left, top, right, bottom), for
    /// `object` of `project` (the slideshow drawn in modes 0 and 8 when it is
    /// one) from `start` to `end` (timeline samples). Stopped, mode 0; it
    /// becomes the current player and its thread starts.
    CVideo(CVideoPicture* window, int32_t left, int32_t top, int32_t right, int32_t bottom, ProjektInfo* project,
        PlayListEntry* object, int32_t start, int32_t end);
    /// Stops, ends the thread (waiting for the frame in hand) and frees the
    /// pictures. User-interface thread, not under the render lock.
    ~CVideo() override;
    CVideo(const CVideo&) = delete;
    CVideo& operator=(const CVideo&) = delete;

    /// Plays from the current position (mode 8: the main window plays the
    /// marked range looped from there into this window).
    void Play();
    /// Stops and goes back to the start.
    void Stop();
    /// Stops where the position is.
    void Pause();
    bool IsPlaying() const { return m_state.load() == kVideoPlaying; }
    int32_t State() const { return m_state.load(); }
    /// False when mode 2 is asked for but no frame can be decoded (the mode
    /// then stays).
    bool SetMode(int32_t mode);
    int32_t Mode() const { return m_mode.load(); }

    void SetPositionFader(QSlider* fader);
    void SetTimeDisplay(QLabel* display);

    /// Posts a tick (the timer thread's message) to the player's thread.
    void PostTick();
    /// Posts "show `position`" (the dialog's fader) to the player's thread.
    void PostScroll(int32_t position);

    /// Decodes the frame at `position`, keeps it as the before picture,
    /// restores a copy with the object's colour control and filters (the
    /// after picture) and presents before (left half) beside after (right
    /// half). Nothing without a frame. Player's thread, or under the
    /// player lock.
    void RenderRestoredFrame(int32_t position);
    /// The restored copy of the last frame; null before the first.
    const PackedDIB* GetAfterPicture() const { return m_restored ? m_after : nullptr; }
    /// The last decoded frame as it was; null before the first.
    const PackedDIB* GetBeforePicture() const { return m_restored ? m_before : nullptr; }
    /// The object's source picture at timeline `position`: the video
    /// stream's frame, or the decoded picture; null for other sources or
    /// without a frame. Valid until the next frame is fetched; under the
    /// render lock.
    const PackedDIB* GetFrameAt(int32_t position);
    /// `position` moved by one video frame (GetVideoFrameLength of the
    /// object's source); -1 when the source has no positive frame rate.
    int32_t StepPosition(int32_t position, bool forward) const;

    /// The position the player last showed.
    int32_t Position() const { return m_position.load(); }
    int32_t Start() const { return m_start; }
    int32_t End() const { return m_end; }
    /// How many frames the thread drew (messages handled, not dropped).
    int32_t DrawCount() const { return m_draws.load(); }
    /// Waits until the thread has handled every posted message; false when
    /// `milliseconds` pass first.
    bool WaitUntilIdle(int milliseconds);

    /// While playing in mode 8: the window, its rectangle and the player's
    /// buffers are the renderer's display target.
    bool HasRenderTarget() const { return m_renderTarget.load(); }
    win::RECT Rect() const { return { m_left, m_top, m_right, m_bottom }; }
    void PresentFrame(const PackedDIB* frame, const win::RECT& rect, ProjektInfo* sourceProject) override;

private:
    enum class Message : int { Tick, Scroll, Quit };
    struct Posted {
        Message message;
        int32_t position;
    };
    void Post(Message message, int32_t position);
    void ThreadProc();
    void TimerProc();
    void Handle(int32_t p);
    void PlayLocked();
    void StopLocked();
    void PauseLocked();
    void DrawSlideshowFrame(int32_t p);
    void DrawObjectFrame(int32_t p);
    void FreePictures();
    /// Hands `image` and the position display to the user-interface thread.
    void PostPresent(const QImage& image, int32_t position, bool display);

    QPointer<CVideoPicture> m_window;
    int32_t m_left, m_top, m_right, m_bottom;
    ProjektInfo* m_slideshow = nullptr;
    PlayListEntry* m_object;
    int32_t m_start, m_end;
    float m_samplesPerMs;
    std::atomic<int32_t> m_position;
    std::atomic<int32_t> m_playStartPosition;
    std::atomic<uint32_t> m_playStartTime { 0 };
    std::atomic<int32_t> m_state { kVideoStopped };
    std::atomic<int32_t> m_mode { kVideoModeSlideshow };
    std::atomic<bool> m_renderTarget { false };
    QPointer<QSlider> m_fader;
    QPointer<QLabel> m_timeDisplay;
    int32_t m_restored = 0;
    int32_t m_pictureSize = 0;
    PackedDIB* m_before = nullptr;
    PackedDIB* m_after = nullptr;
    std::atomic<int32_t> m_draws { 0 };

    std::mutex m_queueMutex;
    std::condition_variable m_queued;
    std::condition_variable m_idle;
    std::deque<Posted> m_queue;
    bool m_busy = false;
    bool m_quit = false;
    std::thread m_thread;
    std::thread m_timer;
};

/// The current player (one at a time), or null.
CVideo* CurrentPreviewPlayer();
/// The player lock: held by the player's thread while it handles a message.
std::mutex& PreviewPlayerLock();
/// The player's clock in milliseconds (never 0).
uint32_t PreviewClockMs();
/// Fixes the player's clock at `milliseconds` (the timer thread then posts
/// no ticks), or gives it back to the steady clock with nullopt. For tests.
void SetPreviewClockForTests(std::optional<uint32_t> milliseconds);
/// The samples of one video frame of `project`: its rate divided by its
/// video stream's frames per second; -1 without a positive rate.
int32_t GetVideoFrameLength(ProjektInfo* project);

} // namespace vistrel
