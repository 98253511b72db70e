/*
 * Builds chunks by appending to one growing buffer and patching each size word once the contents
 * are known, and walks chunks back out of a byte range. Open returns the offset of the chunk's id,
 * which Close needs as its mark. Nested chunks must be closed innermost first, because an outer
 * size counts everything appended so far.
 */
#include "AudioEffects/EffectRiff.h"

#include "platform/ByteOrder.h"

#include <bit>
#include <cstring>

namespace vistrel {

size_t EffectRiffWriter::Open(uint32_t id, uint32_t listType)
{
    size_t const mark = bytes.size();
    WriteU32(id);
    WriteU32(0);
    if (id == kChunkList)
        WriteU32(listType);
    return mark;
}

bool EffectRiffWriter::Close(size_t mark)
{
    // The id and size words are not counted, but a list's type word is. Five data bytes opened at
    // mark 0 give 13 - 0 - 8 = 5, then one uncounted pad byte makes the buffer 14 long.
    size_t const size = bytes.size() - mark - 8;
    if (size > 0xFFFFFFFFu)
        return false;
    StoreLe32(bytes.data() + mark + 4, uint32_t(size));
    if (size & 1)
        bytes.push_back(0);
    return true;
}

void EffectRiffWriter::Write(const void* data, size_t count)
{
    auto const* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + count);
}

void EffectRiffWriter::WriteU32(uint32_t value)
{
    uint8_t b[4];
    StoreLe32(b, value);
    Write(b, 4);
}

void EffectRiffWriter::WriteF32(float value) { WriteU32(std::bit_cast<uint32_t>(value)); }

bool EffectRiffWriter::Chunk(uint32_t id, const void* data, size_t count)
{
    size_t const mark = Open(id);
    Write(data, count);
    return Close(mark);
}

EffectChunkWalk::EffectChunkWalk(std::span<const uint8_t> file, size_t begin, size_t end)
    : m_file(file)
    , m_pos(begin)
    , m_end(end < file.size() ? end : file.size())
{
}

EffectChunkWalk::EffectChunkWalk(std::span<const uint8_t> file, const EffectChunk& list)
    : EffectChunkWalk(file, list.data, list.data + list.size)
{
}

bool EffectChunkWalk::Next(EffectChunk& out)
{
    if (m_damaged || m_pos >= m_end)
        return false;
    // Subtract first, so that no sum can wrap.
    if (m_end - m_pos < 8) {
        m_damaged = true;
        return false;
    }
    EffectChunk ck;
    ck.id = LoadLe32(&m_file[m_pos]);
    uint32_t const size = LoadLe32(&m_file[m_pos + 4]);
    if (size > m_end - m_pos - 8) {
        m_damaged = true;
        return false;
    }
    ck.data = m_pos + 8;
    ck.size = size;
    if (ck.id == kChunkList) {
        if (size < 4) {
            m_damaged = true;
            return false;
        }
        // The type word is taken out of the reported contents, while the step to the next chunk
        // still uses the full stored size.
        ck.listType = LoadLe32(&m_file[ck.data]);
        ck.data += 4;
        ck.size -= 4;
    }
    m_pos += 8 + size;
    // The pad byte after odd data; a file may end without it.
    if ((size & 1) && m_pos < m_end)
        ++m_pos;
    out = ck;
    return true;
}

} // namespace vistrel
