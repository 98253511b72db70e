/*
 * Manages one block of effect memory and a byte position in it; Allocate must set memory and size
 * before Reset can derive position and end from them.
 */
#include "AudioEffects/RingBuffer.h"

#include "AudioEffects/EffectMemory.h"

#include <cstring>

namespace vistrel {

CRingBuffer::~CRingBuffer() { Release(); }

int32_t CRingBuffer::Allocate(int32_t size)
{
    Release();
    if (size <= 0)
        return 0;
    m_memory = static_cast<uint8_t*>(AllocEffectMemory(size));
    if (!m_memory)
        return 0;
    m_size = size;
    Reset(true);
    return 1;
}

void CRingBuffer::Reset(bool clear)
{
    m_position = m_memory;
    m_end = m_memory ? m_memory + m_size : nullptr;
    if (clear && m_memory)
        std::memset(m_memory, 0, size_t(m_size));
}

void CRingBuffer::Release()
{
    // The block is freed with its own size, before m_size is cleared.
    if (m_memory)
        FreeEffectMemory(m_memory, m_size);
    m_memory = m_end = m_position = nullptr;
    m_size = 0;
}

} // namespace vistrel
