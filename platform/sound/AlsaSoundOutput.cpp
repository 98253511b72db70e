/*
 * Plays sound on an ALSA PCM either from a queue of caller buffers or from a ring that the caller
 * keeps rewriting. A thread started by Open takes one slice at a time under the mutex and writes
 * it to the PCM with the mutex released, so other calls do not wait for a blocking write. In
 * queued mode a buffer's cookie goes to the done function once its last slice is written. In ring
 * mode the thread stays only a short lead ahead of the play cursor, which is worked out from the
 * PCM's delay and a clock.
 */
#include "platform/sound/AlsaSoundOutput.h"
#include "platform/sound/AlsaPcm.h"
#include "platform/sound/SoundClock.h"
#include "platform/sound/SoundRing.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace vistrel::sound {

namespace {

    /// Frames handed to the PCM per write, so that a reset waits at most this long.
    constexpr snd_pcm_uframes_t kOutputSliceFrames = 512;
    /// Latency asked of the PCM, microseconds.
    constexpr unsigned kOutputLatencyUs = 100000;

    // `writtenBytes` advances when a slice is copied out, before it is heard. The memory is the
    // caller's and has to stay valid until the cookie comes back.
    struct QueuedBuffer {
        const uint8_t* data;
        int32_t bytes;
        int32_t writtenBytes;
        void* cookie;
    };

    // The thread alone writes to the PCM, drops it and prepares it again. Other threads leave
    // requests in flags and queue entries and wake it through m_wake.
    class AlsaSoundOutput final : public SoundOutput {
    public:
        explicit AlsaSoundOutput(std::string pcmName)
            : m_pcmName(std::move(pcmName))
        {
        }
        ~AlsaSoundOutput() override { Close(); }

        std::string Name() const override { return m_pcmName; }

        bool Supports(const SoundFormat& format, std::string& error) override
        {
            bool opened = false;
            int const rc = TestAlsaPcmFormat(m_pcmName, SND_PCM_STREAM_PLAYBACK, format, opened);
            if (!opened)
                return true; // a PCM that cannot be asked is reported by Open
            if (rc < 0)
                error = snd_strerror(rc);
            return rc >= 0;
        }

        bool Open(const SoundFormat& format, SoundMode mode, int32_t ringBytes, SoundDoneFunction done,
            std::string& error) override
        {
            if (m_pcm) {
                error = "The device is already open.";
                return false;
            }
            if (mode == SoundMode::Ring && (ringBytes <= 0 || ringBytes % format.FrameBytes() != 0)) {
                error = "The ring size is not a whole number of frames.";
                return false;
            }
            if (int const rc = OpenAlsaPcm(m_pcm, m_pcmName, SND_PCM_STREAM_PLAYBACK, format, kOutputLatencyUs); rc < 0) {
                error = snd_strerror(rc);
                return false;
            }
            m_format = format;
            m_mode = mode;
            m_done = std::move(done);
            m_ring.Assign(mode == SoundMode::Ring ? size_t(ringBytes) : 0, format.FrameBytes());
            if (mode == SoundMode::Ring) {
                // The lead is the PCM's latency or a quarter of the ring, whichever is less. At
                // 44100 Hz the latency is 4410 frames; a ring of 4096 frames gives a lead of 1024
                // and slices of 512, one of 256 frames gives 64 for both. The lower bound of 1
                // serves rings of fewer than 4 frames.
                int64_t const latencyFrames = int64_t(format.rate) * kOutputLatencyUs / 1000000;
                m_leadFrames = std::max<int64_t>(1, std::min<int64_t>(latencyFrames, ringBytes / format.FrameBytes() / 4));
                // A slice must not exceed the lead: Run writes only when a whole slice fits into
                // it, so a larger one would never be written.
                m_sliceFrames = std::min<int64_t>(int64_t(kOutputSliceFrames), m_leadFrames);
            } else {
                m_sliceFrames = int64_t(kOutputSliceFrames);
            }
            m_written = 0;
            m_base = 0;
            // Queued buffers play as soon as they are written; a ring waits for PlayRing.
            m_running = mode == SoundMode::Queued;
            m_stop = false;
            m_resetRequest = false;
            m_thread = std::thread([this] { Run(); });
            return true;
        }

        void Close() override
        {
            if (!m_pcm)
                return;
            // Reset hands back the queued buffers while the thread is still there to do it. The
            // thread then has to be joined before the handle is closed, because it may be using
            // the PCM until it ends.
            Reset();
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_stop = true;
            }
            m_wake.notify_all();
            m_thread.join();
            snd_pcm_drain(m_pcm);
            snd_pcm_close(m_pcm);
            m_pcm = nullptr;
        }

        bool Write(const void* data, int32_t bytes, void* cookie) override
        {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (!m_pcm || m_mode != SoundMode::Queued || bytes < 0)
                    return false;
                // Only the pointer is queued. Zero bytes are accepted and pass through the queue
                // without a frame being written.
                m_queue.push_back({ static_cast<const uint8_t*>(data), bytes, 0, cookie });
            }
            m_wake.notify_all();
            return true;
        }

        void Pause() override
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Stops the taking of new slices; what the PCM already holds is still played.
            m_running = false;
        }

        void Restart() override
        {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_running = true;
            }
            m_wake.notify_all();
        }

        void Reset() override
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_pcm)
                return;
            // The thread does the work, so that the PCM is never dropped in the middle of a write.
            // The wait below ends after the queued cookies have been handed back, which is why the
            // done function must not call Reset: it would wait for its own thread.
            m_resetRequest = true;
            m_wake.notify_all();
            m_idle.wait(lock, [this] { return !m_resetRequest; });
        }

        int32_t RingBytes() const override { return int32_t(m_ring.Bytes()); }

        void WriteRing(int32_t offset, const void* data, int32_t bytes) override
        {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_ring.Write(offset, data, bytes);
            }
            m_wake.notify_all(); // a writer that ran dry goes on
        }

        bool PlayRing() override
        {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_ring.Empty())
                    return false;
                m_running = true;
                // The clock estimate in PlayedFramesLocked starts from this pair: the cursor
                // stands at m_written now and advances from there at the sample rate.
                m_anchorFrames = m_written;
                m_anchorUs = SoundClockMicroseconds();
            }
            m_wake.notify_all();
            return true;
        }

        void StopRing() override { Reset(); }

        int32_t RingPlayCursor() override
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_ring.Empty())
                return 0;
            int64_t const bytes = PlayedFramesLocked() * m_format.FrameBytes();
            // The played count keeps growing while the cursor wraps: with 4-byte frames and a ring
            // of 16384 bytes, 5000 played frames are 20000 bytes, which puts the cursor at 3616.
            return int32_t(bytes % int64_t(m_ring.Bytes()));
        }

        int64_t Position() override
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return PlayedFramesLocked() - m_base;
        }

    private:
        // Needs m_mutex held, and is more than a query: in ring mode it also moves the anchor.
        int64_t PlayedFramesLocked()
        {
            snd_pcm_sframes_t delay = 0;
            // Without a usable delay the PCM is taken to hold nothing.
            if (!m_pcm || snd_pcm_delay(m_pcm, &delay) < 0)
                delay = 0;
            // What was written less what still waits in the PCM: 4096 written with a delay of 1000
            // gives 3096. During a write the delay can already include frames that m_written does
            // not count yet, so the result is kept from going below 0.
            int64_t played = std::max<int64_t>(0, m_written - delay);
            if (m_mode == SoundMode::Ring && m_running) {
                int64_t const now = SoundClockMicroseconds();
                if (delay > 0) {
                    // The PCM plays at its own pace: follow it.
                    m_anchorFrames = played;
                    m_anchorUs = now;
                } else {
                    // A PCM that reports no delay would otherwise seem to have played each slice
                    // the moment it was written. The clock sets the limit instead: 10000
                    // microseconds after the anchor at 44100 Hz, at most 441 frames beyond it
                    // count as played.
                    played = std::min(played, m_anchorFrames + (now - m_anchorUs) * m_format.rate / 1000000);
                }
            }
            return played;
        }

        void Run()
        {
            std::vector<uint8_t> slice;
            std::unique_lock<std::mutex> lock(m_mutex);
            int32_t const frameBytes = m_format.FrameBytes();
            for (;;) {
                // A reset or a stop has to get through even while paused or with an empty queue,
                // so both are tested apart from m_running.
                m_wake.wait(lock, [this] {
                    return m_stop || m_resetRequest || (m_running && (m_mode == SoundMode::Ring || !m_queue.empty()));
                });
                if (m_resetRequest) {
                    // The cookies are collected first so that the done function can run without
                    // the mutex and may call Write; what it queues then is kept for after the
                    // reset.
                    std::vector<void*> returned;
                    for (const QueuedBuffer& b : m_queue)
                        returned.push_back(b.cookie);
                    m_queue.clear();
                    // The drop discards sound not yet played and leaves the PCM unable to take
                    // writes until it is prepared again.
                    snd_pcm_drop(m_pcm);
                    snd_pcm_prepare(m_pcm);
                    m_written = 0;
                    m_base = 0;
                    m_ring.Restart();
                    // The ring stays silent until the next PlayRing. In queued mode the flag is
                    // left alone, so a paused output is still paused after a reset.
                    if (m_mode == SoundMode::Ring)
                        m_running = false;
                    lock.unlock();
                    for (void* cookie : returned)
                        m_done(cookie);
                    lock.lock();
                    // Cleared only after the last done call, so Reset does not return while
                    // cookies are still being handed back.
                    m_resetRequest = false;
                    m_idle.notify_all();
                    continue;
                }
                if (m_stop)
                    return;
                // With a lead of 1024 and slices of 512, 4096 frames written and 3584 played make
                // exactly 1024, and the slice is written; at 3500 played the sum is 1108 and the
                // thread waits. Nothing signals that the cursor has moved, hence the wait of a
                // millisecond before looking again.
                if (m_mode == SoundMode::Ring && m_written + m_sliceFrames - PlayedFramesLocked() > m_leadFrames) {
                    // Far enough ahead of the play cursor.
                    m_wake.wait_for(lock, std::chrono::milliseconds(1));
                    continue;
                }
                // One slice, taken under the lock and written without it.
                void* finished = nullptr;
                bool last = false;
                if (m_mode == SoundMode::Queued) {
                    QueuedBuffer& b = m_queue.front();
                    // With 4-byte frames a slice is at most 2048 bytes, so a buffer of 10000 bytes
                    // goes out as four full slices and one of 1808.
                    size_t const n = std::min<size_t>(size_t(b.bytes - b.writtenBytes), kOutputSliceFrames * frameBytes);
                    slice.assign(b.data + b.writtenBytes, b.data + b.writtenBytes + n);
                    b.writtenBytes += int32_t(n);
                    // Less than a frame left counts as finished, since such a rest could not be
                    // written. Of a 10-byte buffer with 4-byte frames, 2 frames are played and the
                    // last 2 bytes are passed over.
                    last = b.bytes - b.writtenBytes < frameBytes;
                    if (last) {
                        finished = b.cookie;
                        m_queue.pop_front();
                    }
                } else {
                    int64_t const frames = m_ring.Ready(m_sliceFrames);
                    if (frames == 0) {
                        // The owner has not refilled the ring behind the
                        // cursor: the PCM runs dry (a real device plays a
                        // gap, and the write after it recovers from the
                        // underrun) and the cursor waits for the next write.
                        m_wake.wait_for(lock, std::chrono::milliseconds(1));
                        continue;
                    }
                    slice.clear();
                    // The callback appends, so the slice comes out whole even if Take delivers it
                    // in several pieces.
                    m_ring.Take(
                        frames, [&](const uint8_t* data, size_t bytes) { slice.insert(slice.end(), data, data + bytes); });
                }
                lock.unlock();
                WriteFrames(slice.data(), int64_t(slice.size()) / frameBytes);
                lock.lock();
                m_written += int64_t(slice.size()) / frameBytes;
                if (finished) {
                    // Called without the mutex, so the done function may queue the next buffer. At
                    // this point the last slice has been handed to the PCM but not necessarily
                    // heard.
                    lock.unlock();
                    m_done(finished);
                    lock.lock();
                }
            }
        }

        void WriteFrames(const uint8_t* data, int64_t frames)
        {
            int32_t const frameBytes = m_format.FrameBytes();
            while (frames > 0) {
                // Blocks while the PCM is full and may take fewer frames than offered, hence the
                // loop. m_mutex must not be held here.
                snd_pcm_sframes_t const n = snd_pcm_writei(m_pcm, data, snd_pcm_uframes_t(frames));
                if (n < 0) {
                    // After an underrun the PCM is made ready again and the same frames are
                    // offered once more, as `data` has not moved.
                    if (snd_pcm_recover(m_pcm, int(n), 1) < 0)
                        return; // the device is gone: the frames are dropped
                    continue;
                }
                data += n * frameBytes;
                frames -= n;
            }
        }

        std::string m_pcmName;
        snd_pcm_t* m_pcm = nullptr;
        SoundFormat m_format;
        SoundMode m_mode = SoundMode::Queued;
        SoundDoneFunction m_done;
        std::mutex m_mutex;
        std::condition_variable m_wake;
        // Signals Reset that the thread has finished the request.
        std::condition_variable m_idle;
        std::thread m_thread;
        bool m_stop = false;
        // Whether the thread may take slices: cleared by Pause, and in ring mode also by a reset.
        bool m_running = false;
        // Set by Reset and cleared by the thread; the change back to false is the answer Reset
        // waits for.
        bool m_resetRequest = false;
        std::deque<QueuedBuffer> m_queue;
        SoundRing m_ring;
        int64_t m_written = 0; ///< frames handed to the PCM
        int64_t m_base = 0;
        int64_t m_leadFrames = 0; ///< ring mode: frames the writer may be ahead of the cursor
        int64_t m_sliceFrames = 0; ///< frames per write
        int64_t m_anchorFrames = 0; ///< ring mode: played frames at m_anchorUs
        int64_t m_anchorUs = 0;
    };

} // namespace

std::unique_ptr<SoundOutput> CreateAlsaSoundOutput(const std::string& pcmName)
{
    return std::make_unique<AlsaSoundOutput>(pcmName);
}

} // namespace vistrel::sound
