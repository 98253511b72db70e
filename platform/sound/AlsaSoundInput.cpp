/*
 * Records from an ALSA PCM into buffers the caller lends. Open starts a thread that sleeps until
 * capture has been started and a buffer is queued; it then fills the front buffer slice by slice
 * and hands it back through the done function. Buffers may be queued before or after Start. One
 * mutex guards the queue and the flags but is released during the blocking read, so Stop and Reset
 * first wait for that read to end before they drop input and return buffers.
 */
#include "platform/sound/AlsaSoundInput.h"
#include "platform/sound/AlsaPcm.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

namespace vistrel::sound {

namespace {

    /// Frames read per call, so that a stop waits at most this long.
    constexpr snd_pcm_uframes_t kSliceFrames = 512;
    /// Latency asked of the PCM, microseconds: how long it holds input while
    /// no buffer is queued before it overruns.
    constexpr unsigned kLatencyUs = 500000;

    // The memory stays the caller's and has to remain valid until the done function gets the
    // cookie. `filled` counts bytes, not frames.
    struct HeldBuffer {
        uint8_t* data;
        int32_t bytes;
        int32_t filled;
        void* cookie;
    };

    class AlsaSoundInput final : public SoundInput {
    public:
        explicit AlsaSoundInput(std::string pcmName)
            : m_pcmName(std::move(pcmName))
        {
        }
        ~AlsaSoundInput() override { Close(); }

        std::string Name() const override { return m_pcmName; }

        bool Supports(const SoundFormat& format) override
        {
            bool opened = false;
            return TestAlsaPcmFormat(m_pcmName, SND_PCM_STREAM_CAPTURE, format, opened) == 0;
        }

        bool Open(const SoundFormat& format, SoundInputDoneFunction done, std::string& error) override
        {
            if (m_pcm) {
                error = "The device is already open.";
                return false;
            }
            if (int const rc = OpenAlsaPcm(m_pcm, m_pcmName, SND_PCM_STREAM_CAPTURE, format, kLatencyUs); rc < 0) {
                error = snd_strerror(rc);
                return false;
            }
            // The format, the done function and the flags are set before the thread starts,
            // because Run reads them from its first step.
            m_format = format;
            m_done = std::move(done);
            m_capturing = false;
            m_quit = false;
            m_lost = false;
            m_thread = std::thread([this] { Run(); });
            return true;
        }

        bool AddBuffer(void* data, int32_t bytes, void* cookie) override
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Run reads whole frames only, so a remainder could never be filled. With 4-byte
            // frames, 4096 bytes are taken but 4098 are refused: after 4096 the 2 bytes left would
            // ask for 0 frames for ever.
            if (!m_pcm || bytes <= 0 || bytes % m_format.FrameBytes() != 0)
                return false;
            m_queue.push_back({ static_cast<uint8_t*>(data), bytes, 0, cookie });
            m_wake.notify_all();
            return true;
        }

        bool Start(std::string& error) override
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_pcm) {
                error = "The device is not open.";
                return false;
            }
            // Needed after a Stop or Reset, whose drop leaves the PCM in a state from which it
            // cannot be started directly.
            int const rc = snd_pcm_prepare(m_pcm);
            if (rc < 0) {
                error = snd_strerror(rc);
                return false;
            }
            // Input runs from here even when no buffer is queued yet; the PCM's own buffer holds
            // it until the thread reads.
            snd_pcm_start(m_pcm);
            m_capturing = true;
            m_wake.notify_all();
            return true;
        }

        void Stop() override
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_pcm)
                return;
            StopLocked(lock);
            // Only a partly filled front buffer goes back, with the bytes it has so far. Untouched
            // ones stay queued for the next Start.
            if (!m_queue.empty() && m_queue.front().filled > 0) {
                HeldBuffer const b = m_queue.front();
                m_queue.pop_front();
                Return(b);
            }
        }

        void Reset() override
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_pcm)
                return;
            StopLocked(lock);
            // Returned in the order they were queued; buffers that were never reached report 0
            // bytes.
            while (!m_queue.empty()) {
                HeldBuffer const b = m_queue.front();
                m_queue.pop_front();
                Return(b);
            }
        }

        void Close() override
        {
            if (!m_pcm)
                return;
            // The order matters: Reset ends the read and returns the buffers, the quit flag ends
            // the thread, and only after the join may the PCM be closed, as nothing else uses it
            // then. The null handle makes a later Close, such as the destructor's, do nothing.
            Reset();
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_quit = true;
            }
            m_wake.notify_all();
            m_thread.join();
            snd_pcm_close(m_pcm);
            m_pcm = nullptr;
        }

    private:
        // Waits until the thread is out of the PCM, then drops what the PCM holds.
        void StopLocked(std::unique_lock<std::mutex>& lock)
        {
            // Cleared before the wait, which releases the mutex: otherwise the thread could begin
            // another read as soon as the current one ended.
            m_capturing = false;
            m_idle.wait(lock, [this] { return !m_reading; });
            snd_pcm_drop(m_pcm);
        }

        void Return(const HeldBuffer& b)
        {
            // The loss is reported once, with the next buffer returned after it, whether that one
            // is full or not. Callers hold m_mutex here, so the done function must not call
            // methods of this object that lock it.
            bool const lost = m_lost;
            m_lost = false;
            if (m_done)
                m_done(b.cookie, b.filled, lost);
        }

        void Run()
        {
            int32_t const frameBytes = m_format.FrameBytes();
            std::unique_lock<std::mutex> lock(m_mutex);
            for (;;) {
                m_wake.wait(lock, [this] { return m_quit || (m_capturing && !m_queue.empty()); });
                if (m_quit)
                    return;
                // The front buffer stays queued while it fills; Stop and
                // Reset wait for the read to end before they touch it.
                HeldBuffer& b = m_queue.front();
                // At most one slice, and never past the end of the buffer: with 4-byte frames a
                // buffer of 3000 bytes (750 frames) is read as 512 and then 238 frames.
                auto const frames = std::min<snd_pcm_uframes_t>(kSliceFrames, snd_pcm_uframes_t((b.bytes - b.filled) / frameBytes));
                uint8_t* target = b.data + b.filled;
                m_reading = true;
                // `b` stays valid while unlocked: AddBuffer only appends, which does not move a
                // deque's elements, and the methods that remove some wait for m_reading to clear.
                lock.unlock();
                snd_pcm_sframes_t rc = snd_pcm_readi(m_pcm, target, frames);
                lock.lock();
                m_reading = false;
                m_idle.notify_all();
                if (rc == -EPIPE || rc == -ESTRPIPE) {
                    // Overrun: input was lost while no buffer was read.
                    m_lost = true;
                    // Recovery from an overrun leaves the PCM prepared but not running, so it is
                    // started again, unless a Stop arrived during the read and is about to drop
                    // it.
                    if (snd_pcm_recover(m_pcm, int(rc), 1) >= 0 && m_capturing)
                        snd_pcm_start(m_pcm);
                    continue;
                }
                if (rc == -EAGAIN || rc == -EINTR)
                    continue;
                if (rc < 0) {
                    if (snd_pcm_recover(m_pcm, int(rc), 1) < 0)
                        m_capturing = false; // the device failed; its buffers come back with Reset
                    continue;
                }
                // A read may give fewer frames than asked for; the next round goes on behind those
                // that arrived.
                b.filled += int32_t(rc) * frameBytes;
                if (b.filled >= b.bytes) {
                    // Copied first, because pop_front destroys the element `b` refers to.
                    HeldBuffer const full = b;
                    m_queue.pop_front();
                    Return(full);
                }
            }
        }

        std::string m_pcmName;
        snd_pcm_t* m_pcm = nullptr;
        SoundFormat m_format;
        SoundInputDoneFunction m_done;
        std::mutex m_mutex;
        // Wakes the thread after a change to the queue, to m_capturing or to m_quit.
        std::condition_variable m_wake;
        // Tells StopLocked that the thread has left snd_pcm_readi.
        std::condition_variable m_idle;
        std::thread m_thread;
        std::deque<HeldBuffer> m_queue;
        bool m_capturing = false;
        // True while the thread is inside snd_pcm_readi without the mutex; the front buffer and
        // the PCM must not be touched then.
        bool m_reading = false;
        bool m_quit = false;
        bool m_lost = false;
    };

} // namespace

// Building the object does not touch the device; Supports and Open do.
std::unique_ptr<SoundInput> CreateAlsaSoundInput(const std::string& pcmName)
{
    return std::make_unique<AlsaSoundInput>(pcmName);
}

std::vector<std::string> AlsaCaptureNames()
{
    return AlsaPcmNames("Input");
}

} // namespace vistrel::sound
