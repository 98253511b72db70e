#pragma once
// The delay memory of the echo and delay effects: one block of effect
// memory with a current position.
//
// Thread: used under the owning effect's lock (or by its single processing
// thread).

#include <cstdint>

namespace vistrel {

class CRingBuffer {
public:
    CRingBuffer() = default;
    ~CRingBuffer();
    CRingBuffer(const CRingBuffer&) = delete;
    CRingBuffer& operator=(const CRingBuffer&) = delete;

    /// Releases the old memory and takes `size` bytes, cleared, with the
    /// position at the start. 0 (and nothing held) for a size of 0 or less
    /// or when memory is short; else 1.
    int32_t Allocate(int32_t size);
    /// The position back to the start; with `clear` the memory is zeroed.
    void Reset(bool clear);
    /// Gives the memory back; size, end and position become 0.
    void Release();

    int32_t Size() const { return m_size; }
    uint8_t* Memory() const { return m_memory; }
    /// The position as a byte offset from the start of the memory.
    int32_t Offset() const { return int32_t(m_position - m_memory); }
    void SetOffset(int32_t offset) { m_position = m_memory + offset; }

private:
    int32_t m_size = 0;
    uint8_t* m_memory = nullptr;
    uint8_t* m_end = nullptr;
    uint8_t* m_position = nullptr;
};

} // namespace vistrel
