#pragma once
// The RIFF chunks of stored effects, in memory: a writer that builds chunks
// and lists into a byte buffer (sizes fixed and odd chunks padded when a
// chunk is closed), and a reader that walks the chunks of a byte range and
// never steps outside it. Effect pairs travel between the project file code
// and this subsystem as the bytes of a LIST "AUFX".
//
// Thread: any; one thread at a time per writer or reader.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vistrel {

constexpr uint32_t EffectFourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16)
        | (uint32_t(uint8_t(d)) << 24);
}

constexpr uint32_t kChunkList = EffectFourCC('L', 'I', 'S', 'T');

class EffectRiffWriter {
public:
    /// Starts a chunk `id` (a list when `listType` is not 0: id "LIST" and
    /// the type word); the mark to close it with.
    size_t Open(uint32_t id, uint32_t listType = 0);
    size_t OpenList(uint32_t listType) { return Open(kChunkList, listType); }
    /// Ends the chunk started at `mark`: its size word and a pad byte after
    /// odd data. False when the size does not fit 32 bits.
    bool Close(size_t mark);
    void Write(const void* data, size_t bytes);
    void WriteU32(uint32_t value);
    void WriteF32(float value);
    /// A whole chunk `id` holding `bytes` of `data`.
    bool Chunk(uint32_t id, const void* data, size_t bytes);

    std::vector<uint8_t> bytes;
};

/// One chunk found by the reader. `data` and `size` describe its contents
/// (for a list: after the type word).
struct EffectChunk {
    uint32_t id = 0;
    uint32_t listType = 0; ///< 0 for a plain chunk
    size_t data = 0;
    size_t size = 0;
    bool IsList(uint32_t type) const { return id == kChunkList && listType == type; }
    bool Is(uint32_t chunkId) const { return id == chunkId && listType == 0; }
};

/// The chunks of a byte range, one after another.
class EffectChunkWalk {
public:
    EffectChunkWalk(std::span<const uint8_t> file, size_t begin, size_t end);
    /// The contents of `list` walked.
    EffectChunkWalk(std::span<const uint8_t> file, const EffectChunk& list);
    /// Takes the next chunk. False at the end of the range, and also when
    /// what follows is no whole chunk (a header cut short, a size past the
    /// range's end, a list without its type word): then `Damaged` says so.
    bool Next(EffectChunk& out);
    bool Damaged() const { return m_damaged; }

private:
    std::span<const uint8_t> m_file;
    size_t m_pos;
    size_t m_end;
    bool m_damaged = false;
};

} // namespace vistrel
