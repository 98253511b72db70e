#pragma once
// The looping ring a ring output plays from (SoundOutput.h's ring mode),
// shared by the device's output and the simulated one.
//
// The owner writes into it at any offset, wrapping round at its end; the
// device takes whole frames from it in order, round and round. A frame is
// fresh from the owner's write until the device takes it, and the device
// takes only fresh frames: when the owner falls behind, the device runs dry
// and waits for the next write instead of playing the ring's old bytes a
// second time, so the owner's writes come out in order, none skipped and
// none replaced by what was there a lap earlier. It keeps the last fresh
// frame back until more come: with the play cursor standing on the owner's
// write position the owner would take the ring for full and never write
// again.
//
// Thread: the caller holds the output's lock.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vistrel::sound {

class SoundRing {
public:
    /// A ring of `bytes` bytes (a multiple of `frameBytes`) of silence that
    /// nobody wrote: nothing is fresh, the take position is 0.
    void Assign(size_t bytes, int32_t frameBytes)
    {
        m_frameBytes = size_t(std::max(1, frameBytes));
        m_bytes.assign(bytes, 0);
        m_fresh.assign(bytes / m_frameBytes, 0);
        m_take = 0;
    }

    bool Empty() const { return m_fresh.empty(); }
    size_t Bytes() const { return m_bytes.size(); }

    /// Copies `bytes` bytes in from `offset` (taken modulo the ring's
    /// size); every frame they touch becomes fresh.
    void Write(int32_t offset, const void* data, int32_t bytes)
    {
        if (Empty() || bytes <= 0)
            return;
        auto const* from = static_cast<const uint8_t*>(data);
        size_t const start = size_t(offset) % m_bytes.size();
        size_t at = start;
        for (int32_t done = 0; done < bytes;) {
            size_t const n = std::min(size_t(bytes - done), m_bytes.size() - at);
            std::memcpy(m_bytes.data() + at, from + done, n);
            done += int32_t(n);
            at = (at + n) % m_bytes.size();
        }
        size_t const frames = m_fresh.size();
        size_t const first = start / m_frameBytes;
        size_t const count = std::min(frames, (start % m_frameBytes + size_t(bytes) + m_frameBytes - 1) / m_frameBytes);
        for (size_t i = 0; i < count; ++i)
            m_fresh[(first + i) % frames] = 1;
    }

    /// Frames the device may take now, at most `most`: the fresh frames
    /// from the take position on, less the last of them.
    int64_t Ready(int64_t most) const
    {
        size_t const frames = m_fresh.size();
        size_t const look = size_t(std::clamp<int64_t>(most + 1, 0, int64_t(frames)));
        size_t run = 0;
        while (run < look && m_fresh[(m_take + run) % frames])
            ++run;
        return run == look && look == size_t(most + 1) ? most : std::max<int64_t>(0, int64_t(run) - 1);
    }

    /// Hands the next `frames` frames (Ready's count or fewer) to `sink`
    /// (pointer, bytes; one or two pieces) and moves on past them.
    template <typename Sink>
    void Take(int64_t frames, Sink&& sink)
    {
        size_t const count = m_fresh.size();
        while (frames > 0) {
            size_t const n = std::min(size_t(frames), count - m_take);
            sink(m_bytes.data() + m_take * m_frameBytes, n * m_frameBytes);
            std::fill_n(m_fresh.begin() + std::ptrdiff_t(m_take), n, uint8_t(0));
            m_take = (m_take + n) % count;
            frames -= int64_t(n);
        }
    }

    /// Byte offset of the next frame to take.
    size_t TakeOffset() const { return m_take * m_frameBytes; }
    /// Takes from the ring's start again; what is fresh stays fresh.
    void Restart() { m_take = 0; }

private:
    std::vector<uint8_t> m_bytes;
    std::vector<uint8_t> m_fresh; ///< per frame: written since the device last took it
    size_t m_frameBytes = 1;
    size_t m_take = 0; ///< frame taken next
};

} // namespace vistrel::sound
