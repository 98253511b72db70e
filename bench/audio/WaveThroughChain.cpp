/*
 * Streams 16-bit stereo sound through an effect chain and copies the bytes before and after it
 * unchanged. RunWaveThroughChain locates the sound with FindDataChunk, then loads it block by
 * block. A ByteSource wraps the loaded block, and the chain pulls from it through the
 * FillFromBytes callback while the pieces are rendered back into that same block.
 */
#include "WaveThroughChain.h"

#include "AudioEffects/AudioEffChain.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace vistrel;

namespace {

struct ByteSource {
    const uint8_t* bytes;
    size_t size;
    size_t at = 0;
};

// The cursor in the ByteSource carries over from one request to the next; a request past the end
// of the block is filled up with zeros, which are silence in 16-bit samples.
int32_t FillFromBytes(EffectFillRecord* record)
{
    auto* source = static_cast<ByteSource*>(record->description[0]);
    auto* out = static_cast<uint8_t*>(record->buffer);
    size_t const n = std::min(size_t(record->bytes), source->size - source->at);
    std::memcpy(out, source->bytes + source->at, n);
    std::memset(out + n, 0, size_t(record->bytes) - n);
    source->at += n;
    return 1;
}

// The data chunk of a WAVE file from its first bytes: its offset and its
// size as the file holds it (0 when there is none).
void FindDataChunk(const std::vector<uint8_t>& head, size_t& offset, size_t& size)
{
    offset = size = 0;
    for (size_t at = 12; at + 8 <= head.size();) {
        uint32_t chunk = 0;
        std::memcpy(&chunk, &head[at + 4], 4);
        if (std::memcmp(&head[at], "data", 4) == 0) {
            offset = at + 8;
            size = chunk;
            return;
        }
        // Chunks are padded to an even length: a 5-byte chunk moves on by 8 + 5 + 1 = 14 bytes.
        at += 8 + size_t(chunk) + (chunk & 1);
    }
}

} // namespace

bool RunWaveThroughChain(const char* input, const char* output, CAudioEffChain& chain)
{
    std::FILE* in = std::fopen(input, "rb");
    if (!in) {
        std::fprintf(stderr, "%s could not be opened\n", input);
        return false;
    }
    std::vector<uint8_t> head(1 << 16);
    head.resize(std::fread(head.data(), 1, head.size(), in));
    size_t offset = 0, size = 0;
    FindDataChunk(head, offset, size);
    std::fseek(in, 0, SEEK_END);
    long const fileBytes = std::ftell(in);
    // The header may claim more than the file holds: data at 44 in a file of 1044 bytes counts as
    // at most 1000. The inner min keeps the unsigned subtraction from wrapping.
    if (offset > 0 && fileBytes >= 0)
        size = std::min<size_t>(size, size_t(fileBytes) - std::min<size_t>(offset, size_t(fileBytes)));
    if (size == 0) {
        std::fprintf(stderr, "%s has no data chunk\n", input);
        std::fclose(in);
        return false;
    }
    std::FILE* out = std::fopen(output, "wb");
    if (!out) {
        std::fprintf(stderr, "%s could not be created\n", output);
        std::fclose(in);
        return false;
    }
    bool ok = std::fwrite(head.data(), 1, offset, out) == offset && std::fseek(in, long(offset), SEEK_SET) == 0;
    std::vector<uint8_t> block(1 << 18);
    int32_t position = 0;
    for (size_t read = 0; read < size && ok;) {
        size_t const n = std::fread(block.data(), 1, std::min(block.size(), size - read), in);
        if (n == 0) {
            ok = false;
            break;
        }
        ByteSource source { block.data(), n };
        FillSourceDescription description { { &source, nullptr, nullptr, nullptr, nullptr, nullptr } };
        for (size_t done = 0; done < n; done += 4096) {
            int32_t const bytes = int32_t(std::min<size_t>(4096, n - done));
            // The call stands before ok, so the remaining pieces are still rendered after a
            // failure.
            ok = chain.RenderThroughEffect(block.data() + done, bytes, &description, kFillSourceObject, position, 6,
                     6, &FillFromBytes)
                    == 0
                && ok;
            // Position counts stereo frames of 4 bytes, so 4096 bytes advance it by 1024.
            position += bytes / 4;
        }
        ok = std::fwrite(block.data(), 1, n, out) == n && ok;
        read += n;
    }
    for (size_t n; ok && (n = std::fread(block.data(), 1, block.size(), in)) > 0;)
        ok = std::fwrite(block.data(), 1, n, out) == n;
    std::fclose(in);
    // Closing flushes buffered bytes, so a failure here also counts as a failed write.
    ok = std::fclose(out) == 0 && ok;
    return ok;
}
