/*
 * Plays queued buffers or a looping ring against the sound clock, with a WAVE file or nothing in
 * place of a card. Service does the playing: it turns the time since its last run into frames,
 * takes them from the queue or the ring, passes them to Emit and advances the position. The worker
 * thread or the clock listener calls it, and so do Pause, StopRing, RingPlayCursor and Position,
 * to be exact at that moment. m_mutex guards the playing state, and done functions run after it is
 * released. Open sets up the state before it starts the driver; Close stops the driver before it
 * finishes the file.
 */
#include "platform/sound/SimulatedSoundOutput.h"

#include "platform/ByteOrder.h"
#include "platform/sound/SoundClock.h"
#include "platform/sound/SoundRing.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace vistrel::sound {

// SoundDevices.cpp derives the device's GUID from this text and recognises the null device by it,
// so a changed wording also changes the GUID.
const char* const kNullSoundDeviceName = "Null device (no sound card: nothing is heard)";

namespace {

    // The samples stay in the caller's memory, which must last until the cookie is reported.
    // playedBytes moves in whole frames.
    struct SimulatedQueuedBuffer {
        const uint8_t* data;
        int32_t bytes;
        int32_t playedBytes;
        void* cookie;
    };

    class SimulatedSoundOutput final : public SoundOutput {
    public:
        SimulatedSoundOutput(std::string name, std::string wavePath)
            : m_name(std::move(name))
            , m_wavePath(std::move(wavePath))
        {
        }
        ~SimulatedSoundOutput() override { Close(); }

        std::string Name() const override { return m_name; }

        bool Supports(const SoundFormat& format, std::string& error) override
        {
            bool const ok = format.channels >= 1 && format.channels <= 2 && format.rate >= 1000
                && format.rate <= 192000
                && (format.bitsPerSample == 8 || format.bitsPerSample == 16 || format.bitsPerSample == 24
                    || format.bitsPerSample == 32);
            if (!ok)
                error = "The format is not supported.";
            return ok;
        }

        bool Open(const SoundFormat& format, SoundMode mode, int32_t ringBytes, SoundDoneFunction done,
            std::string& error) override
        {
            if (m_open) {
                error = "The device is already open.";
                return false;
            }
            if (!Supports(format, error))
                return false;
            if (mode == SoundMode::Ring && (ringBytes <= 0 || ringBytes % format.FrameBytes() != 0)) {
                error = "The ring size is not a whole number of frames.";
                return false;
            }
            // The header goes out with a size of 0 to reserve its 44 bytes; Close writes it again
            // with the real size.
            if (!m_wavePath.empty()) {
                m_file = std::fopen(PartPath().c_str(), "wb");
                if (!m_file) {
                    error = "Cannot create " + m_wavePath + ": " + std::strerror(errno);
                    return false;
                }
                WriteHeader(format, 0);
            }
            m_format = format;
            m_mode = mode;
            m_done = std::move(done);
            m_ring.Assign(mode == SoundMode::Ring ? size_t(ringBytes) : 0, format.FrameBytes());
            m_position = 0;
            m_dataBytes = 0;
            m_remainder = 0;
            m_running = mode == SoundMode::Queued;
            m_lastUs = SoundClockMicroseconds();
            m_open = true;
            // Chosen once per Open: an output opened on the steady clock keeps its thread and gets
            // no calls from AdvanceSoundClock if a test takes the clock over later.
            if (SoundClockIsManual()) {
                m_listener = AddSoundClockListener([this] { Service(); });
            } else {
                m_stop = false;
                m_thread = std::thread([this] { Run(); });
            }
            return true;
        }

        void Close() override
        {
            if (!m_open)
                return;
            if (m_listener) {
                RemoveSoundClockListener(m_listener);
                m_listener = 0;
            }
            if (m_thread.joinable()) {
                {
                    // Under the mutex, so that the worker cannot test its condition, miss the flag
                    // and then sleep through the notification. The lock is let go before join, as
                    // Run needs it to finish.
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_stop = true;
                }
                m_wake.notify_all();
                m_thread.join();
            }
            Reset();
            m_open = false;
            if (m_file) {
                WriteHeader(m_format, m_dataBytes);
                // fclose writes out what is still buffered, so its result decides whether the part
                // file takes the final name. The error_code overloads below do not throw, which
                // matters because the destructor calls Close.
                bool const ok = std::fclose(m_file) == 0;
                m_file = nullptr;
                std::error_code ec;
                if (ok)
                    std::filesystem::rename(PartPath(), m_wavePath, ec);
                else
                    std::filesystem::remove(PartPath(), ec);
            }
        }

        bool Write(const void* data, int32_t bytes, void* cookie) override
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_open || m_mode != SoundMode::Queued || bytes < 0)
                return false;
            m_queue.push_back({ static_cast<const uint8_t*>(data), bytes, 0, cookie });
            m_wake.notify_all();
            return true;
        }

        void Pause() override
        {
            // Plays what is due up to now before stopping. It comes ahead of the lock because
            // Service takes the same non-recursive mutex.
            Service();
            std::lock_guard<std::mutex> lock(m_mutex);
            m_running = false;
        }

        void Restart() override
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lastUs = SoundClockMicroseconds();
            m_remainder = 0;
            m_running = true;
            m_wake.notify_all();
        }

        void Reset() override
        {
            // Cookies are gathered under the lock and reported after it, in queue order, on the
            // caller's thread. A buffer partly played comes back as well; the ring and m_running
            // are left alone.
            std::vector<void*> returned;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                for (const SimulatedQueuedBuffer& b : m_queue)
                    returned.push_back(b.cookie);
                m_queue.clear();
                m_position = 0;
            }
            for (void* cookie : returned)
                m_done(cookie);
        }

        int32_t RingBytes() const override { return int32_t(m_ring.Bytes()); }

        void WriteRing(int32_t offset, const void* data, int32_t bytes) override
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ring.Write(offset, data, bytes);
        }

        bool PlayRing() override
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_ring.Empty())
                return false;
            m_lastUs = SoundClockMicroseconds();
            m_remainder = 0;
            m_running = true;
            m_wake.notify_all();
            return true;
        }

        void StopRing() override
        {
            Service();
            std::lock_guard<std::mutex> lock(m_mutex);
            m_running = false;
        }

        int32_t RingPlayCursor() override
        {
            Service();
            std::lock_guard<std::mutex> lock(m_mutex);
            return int32_t(m_ring.TakeOffset());
        }

        int64_t Position() override
        {
            // Frames since Open or the last Reset, brought up to the present. The count stands
            // still during a pause or an underrun.
            Service();
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_position;
        }

    private:
        std::string PartPath() const { return m_wavePath + ".part"; }

        void Run()
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            while (!m_stop) {
                // With nothing to play the thread sleeps until it is given
                // some: the time asleep was an underrun, the clock stood.
                if (!m_running || (m_mode == SoundMode::Queued && m_queue.empty())) {
                    m_wake.wait(lock, [this] {
                        return m_stop || (m_running && (m_mode == SoundMode::Ring || !m_queue.empty()));
                    });
                    // Without this the sleep would be played back: a buffer written after 500 ms
                    // of silence would jump ahead by 500 ms.
                    m_lastUs = SoundClockMicroseconds();
                    m_remainder = 0;
                    continue;
                }
                // The wait sets the pace and a notification only shortens it. The mutex is let go
                // for the call, since Service locks it itself.
                m_wake.wait_for(lock, std::chrono::milliseconds(1));
                lock.unlock();
                Service();
                lock.lock();
            }
        }

        // Plays what became due since the last call; reports the finished
        // buffers outside the lock.
        void Service()
        {
            std::vector<void*> finished;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (!m_open)
                    return;
                int64_t const now = SoundClockMicroseconds();
                int64_t const elapsed = now - m_lastUs;
                // Moved on even when stopped, so that time not played is not made up later. A
                // clock set back gives a negative elapsed time, which plays nothing and starts the
                // count from the new time.
                m_lastUs = now;
                if (!m_running || elapsed <= 0)
                    return;
                // Carries the fraction of a frame between calls: at 44100 Hz, 1 ms is 44 frames
                // with 100000 left over, and the tenth such call yields 45, making 441 in 10 ms.
                m_remainder += elapsed * m_format.rate;
                int64_t frames = m_remainder / 1000000;
                m_remainder %= 1000000;
                int32_t const frameBytes = m_format.FrameBytes();
                if (m_mode == SoundMode::Queued) {
                    while (frames > 0 && !m_queue.empty()) {
                        SimulatedQueuedBuffer& b = m_queue.front();
                        int64_t const left = (b.bytes - b.playedBytes) / frameBytes;
                        int64_t const n = std::min(frames, left);
                        Emit(b.data + b.playedBytes, size_t(n * frameBytes));
                        b.playedBytes += int32_t(n * frameBytes);
                        m_position += n;
                        frames -= n;
                        // Less than a frame left counts as finished. A 10-byte buffer of 4-byte
                        // frames plays 2 frames and drops 2 bytes, and a 0-byte buffer is done
                        // without playing; waiting for the rest would loop for ever.
                        if (b.bytes - b.playedBytes < frameBytes) {
                            finished.push_back(b.cookie);
                            m_queue.pop_front();
                        }
                    }
                    // An empty queue is an underrun: the device clock stands.
                    if (m_queue.empty())
                        m_remainder = 0;
                } else {
                    // Only what the owner wrote since it was last played; a
                    // ring run dry is an underrun too.
                    int64_t const n = m_ring.Ready(frames);
                    m_ring.Take(n, [this](const uint8_t* data, size_t bytes) { Emit(data, bytes); });
                    m_position += n;
                    // With 44 frames due and 30 ready, the other 14 are given up, not owed, and
                    // the fraction goes with them.
                    if (n < frames)
                        m_remainder = 0;
                }
            }
            for (void* cookie : finished)
                m_done(cookie);
        }

        void Emit(const uint8_t* data, size_t bytes)
        {
            // The null device has no file; its position and done reports come from Service all the
            // same.
            if (!m_file || bytes == 0)
                return;
            if (std::fwrite(data, 1, bytes, m_file) == bytes)
                m_dataBytes += int64_t(bytes);
        }

        void WriteHeader(const SoundFormat& f, int64_t dataBytes)
        {
            uint8_t h[44];
            auto put32 = [&](int at, uint32_t v) { StoreLe32(h + at, v); };
            auto put16 = [&](int at, uint16_t v) { StoreLe16(h + at, v); };
            // Held so that 36 + data still fits the 32-bit RIFF size, which counts all but the
            // first 8 bytes: 1000 bytes of data give 1036.
            uint32_t const data = uint32_t(std::min<int64_t>(dataBytes, 0xFFFFFFFFLL - 36));
            std::memcpy(h, "RIFF", 4);
            put32(4, 36 + data);
            std::memcpy(h + 8, "WAVEfmt ", 8);
            put32(16, 16);
            put16(20, 1);
            put16(22, uint16_t(f.channels));
            put32(24, uint32_t(f.rate));
            put32(28, uint32_t(f.rate * f.FrameBytes()));
            put16(32, uint16_t(f.FrameBytes()));
            put16(34, uint16_t(f.bitsPerSample));
            std::memcpy(h + 36, "data", 4);
            put32(40, data);
            // Rewrites the start, then returns to the end so that Emit appends.
            std::fseek(m_file, 0, SEEK_SET);
            std::fwrite(h, 1, sizeof h, m_file);
            std::fseek(m_file, 0, SEEK_END);
        }

        std::string m_name;
        std::string m_wavePath;
        std::FILE* m_file = nullptr;
        int64_t m_dataBytes = 0;
        SoundFormat m_format;
        SoundMode m_mode = SoundMode::Queued;
        SoundDoneFunction m_done;
        std::mutex m_mutex;
        std::condition_variable m_wake;
        std::thread m_thread;
        bool m_stop = false;
        int32_t m_listener = 0;
        std::atomic<bool> m_open { false };
        bool m_running = false;
        std::deque<SimulatedQueuedBuffer> m_queue;
        SoundRing m_ring;
        int64_t m_position = 0;
        int64_t m_lastUs = 0;
        int64_t m_remainder = 0; ///< frames x 1e6 not yet played
    };

} // namespace

std::unique_ptr<SoundOutput> CreateSimulatedSoundOutput(const std::string& name, const std::string& wavePath)
{
    return std::make_unique<SimulatedSoundOutput>(name, wavePath);
}

} // namespace vistrel::sound
