/*
 * Plays the part of a recording device by copying a raw file into the owner's buffers at the pace
 * of the sound clock. Open picks the driver, a clock listener or a polling thread, and both end in
 * Service, which works out how many frames are due since Start, fills the front of m_queue and
 * passes full buffers on through Return. m_mutex guards the queue and the capture state and stays
 * locked during the done callback. Close must stop the driver before it drains the queue.
 */
#include "platform/sound/FileSoundInput.h"

#include "platform/sound/SoundClock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace vistrel::sound {

namespace {

    // The owner's memory, held but not owned. filled grows by whole frames up to bytes, which
    // AddBuffer checked to be whole frames as well.
    struct FileHeldBuffer {
        uint8_t* data;
        int32_t bytes;
        int32_t filled;
        void* cookie;
    };

    class FileSoundInput final : public SoundInput {
    public:
        FileSoundInput(std::string name, std::string rawPath, std::vector<int32_t> rates)
            : m_name(std::move(name))
            , m_rawPath(std::move(rawPath))
            , m_rates(std::move(rates))
        {
        }

        bool Supports(const SoundFormat& format) override
        {
            return m_rates.empty() || std::find(m_rates.begin(), m_rates.end(), format.rate) != m_rates.end();
        }
        ~FileSoundInput() override { Close(); }

        std::string Name() const override { return m_name; }

        bool Open(const SoundFormat& format, SoundInputDoneFunction done, std::string& error) override
        {
            if (m_open) {
                error = "The device is already open.";
                return false;
            }
            m_file = std::fopen(m_rawPath.c_str(), "rb");
            if (!m_file) {
                error = "Cannot open " + m_rawPath + ": " + std::strerror(errno);
                return false;
            }
            m_format = format;
            m_done = std::move(done);
            m_capturing = false;
            m_lost = false;
            m_open = true;
            if (SoundClockIsManual()) {
                m_listener = AddSoundClockListener([this] { Service(); });
            } else {
                m_quit = false;
                m_thread = std::thread([this] { Run(); });
            }
            return true;
        }

        bool AddBuffer(void* data, int32_t bytes, void* cookie) override
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A buffer of 10 bytes with 4-byte frames would stick at 8: room for 0 more frames,
            // never full, and the loop in Service would not end.
            if (!m_open || bytes <= 0 || bytes % m_format.FrameBytes() != 0)
                return false;
            m_queue.push_back({ static_cast<uint8_t*>(data), bytes, 0, cookie });
            return true;
        }

        bool Start(std::string& error) override
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_open) {
                error = "The device is not open.";
                return false;
            }
            // The time base and the frame count restart together, since Service compares the two.
            // The file is not rewound: a second Start reads on from where the first capture left
            // off.
            m_capturing = true;
            m_startUs = SoundClockMicroseconds();
            m_framesTaken = 0;
            return true;
        }

        void Stop() override
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_open)
                return;
            m_capturing = false;
            // Buffers not yet begun stay queued for a later Start; Reset is what gives those back.
            if (!m_queue.empty() && m_queue.front().filled > 0) {
                FileHeldBuffer const b = m_queue.front();
                m_queue.pop_front();
                Return(b);
            }
        }

        void Reset() override
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_open)
                return;
            m_capturing = false;
            while (!m_queue.empty()) {
                FileHeldBuffer const b = m_queue.front();
                m_queue.pop_front();
                Return(b);
            }
        }

        void Close() override
        {
            if (!m_open)
                return;
            // The driver goes first, since Service reads m_file. The mutex is not held across
            // join, as Run needs it to leave its loop.
            if (m_listener) {
                RemoveSoundClockListener(m_listener);
                m_listener = 0;
            }
            if (m_thread.joinable()) {
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_quit = true;
                }
                m_wake.notify_all();
                m_thread.join();
            }
            // Reset does nothing once m_open is false, so the flag is cleared after it.
            Reset();
            std::fclose(m_file);
            m_file = nullptr;
            m_open = false;
        }

    private:
        // Call with m_mutex held. The loss flag is cleared as it is read, so one gap is reported
        // on one buffer. The done function must not call AddBuffer or Stop from here: they would
        // lock the same non-recursive mutex again.
        void Return(const FileHeldBuffer& b)
        {
            bool const lost = m_lost;
            m_lost = false;
            if (m_done)
                m_done(b.cookie, b.filled, lost);
        }

        // Records every frame that became due on the clock.
        void Service()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_capturing)
                return;
            int32_t const frameBytes = m_format.FrameBytes();
            // Counted from Start and not from the last call, so rounding does not add up: at 44100
            // Hz, 1 ms gives 44 frames and 10 ms gives 441, not 440.
            int64_t const due = (SoundClockMicroseconds() - m_startUs) * m_format.rate / 1000000;
            while (m_framesTaken < due) {
                int64_t const want = due - m_framesTaken;
                if (m_queue.empty()) {
                    // No buffer at the device: these frames are lost.
                    Skip(want * frameBytes);
                    // The file was read past the lost frames, so the next buffer holds what
                    // belongs to its own time.
                    m_framesTaken = due;
                    m_lost = true;
                    break;
                }
                FileHeldBuffer& b = m_queue.front();
                // With 480 frames due and room for 100, this turn takes 100 and the next buffer
                // gets the other 380.
                int64_t const frames = std::min<int64_t>(want, (b.bytes - b.filled) / frameBytes);
                Read(b.data + b.filled, int32_t(frames * frameBytes));
                b.filled += int32_t(frames * frameBytes);
                m_framesTaken += frames;
                if (b.filled >= b.bytes) {
                    FileHeldBuffer const full = b;
                    m_queue.pop_front();
                    Return(full);
                }
            }
        }

        void Read(uint8_t* target, int32_t bytes)
        {
            size_t const got = std::fread(target, 1, size_t(bytes), m_file);
            std::memset(target + got, 0, size_t(bytes) - got); // silence past the end
        }

        void Skip(int64_t bytes)
        {
            // At most 64 KiB at a time: 200000 bytes take three full reads and one of 3392.
            std::vector<uint8_t> scratch(size_t(std::min<int64_t>(bytes, 65536)));
            while (bytes > 0) {
                int32_t const n = int32_t(std::min<int64_t>(bytes, int64_t(scratch.size())));
                Read(scratch.data(), n);
                bytes -= n;
            }
        }

        void Run()
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            while (!m_quit) {
                m_wake.wait_for(lock, std::chrono::milliseconds(5));
                lock.unlock();
                Service();
                lock.lock();
            }
        }

        std::string m_name;
        std::string m_rawPath;
        std::vector<int32_t> m_rates;
        std::FILE* m_file = nullptr;
        SoundFormat m_format;
        SoundInputDoneFunction m_done;
        std::mutex m_mutex;
        std::condition_variable m_wake;
        std::thread m_thread;
        int32_t m_listener = 0;
        std::deque<FileHeldBuffer> m_queue;
        bool m_open = false;
        bool m_capturing = false;
        bool m_quit = false;
        bool m_lost = false;
        int64_t m_startUs = 0;
        int64_t m_framesTaken = 0;
    };

} // namespace

std::unique_ptr<SoundInput> CreateFileSoundInput(
    const std::string& name, const std::string& rawPath, std::vector<int32_t> rates)
{
    return std::make_unique<FileSoundInput>(name, rawPath, std::move(rates));
}

} // namespace vistrel::sound
