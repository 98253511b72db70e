// vistrel_eq_job: the graphic equaliser on a whole WAVE file through the
// program's own effect code, as one process that the audio benchmark starts
// fresh and times from outside: the 16-bit stereo WAVE is read in blocks of
// 256 kB (as sox streams its input), pulled through an effect chain holding
// the graphic equaliser with all ten bands set, in pieces of 4096 bytes as
// the mixer pulls it, and written block by block.
//
//   vistrel_eq_job INPUT OUTPUT GAIN1 ... GAIN10
//
// The gains are in dB, one per band (60 Hz to 16 kHz). Exit code 0 when the
// output was written.

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/EffectFactory.h"
#include "AudioEffects/GraphicEQ.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace vistrel;

namespace {

struct ByteSource {
    const uint8_t* bytes;
    size_t size;
    size_t at = 0;
};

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

} // namespace

int main(int argc, char** argv)
{
    if (argc != 13) {
        std::fprintf(stderr, "usage: vistrel_eq_job INPUT OUTPUT GAIN1 ... GAIN10\n");
        return 2;
    }
    // Read and written in blocks of 256 kB, as sox streams its input: the
    // header as it stands, the sound through the chain, anything after it
    // as it stands.
    std::FILE* in = std::fopen(argv[1], "rb");
    if (!in) {
        std::fprintf(stderr, "%s could not be opened\n", argv[1]);
        return 1;
    }
    std::vector<uint8_t> head(1 << 16);
    head.resize(std::fread(head.data(), 1, head.size(), in));
    size_t offset = 0, size = 0;
    for (size_t at = 12; at + 8 <= head.size();) {
        uint32_t chunk = 0;
        std::memcpy(&chunk, &head[at + 4], 4);
        if (std::memcmp(&head[at], "data", 4) == 0) {
            offset = at + 8;
            size = chunk;
            break;
        }
        at += 8 + chunk + (chunk & 1);
    }
    std::fseek(in, 0, SEEK_END);
    long const fileBytes = std::ftell(in);
    if (offset > 0 && fileBytes >= 0)
        size = std::min<size_t>(size, size_t(fileBytes) - std::min<size_t>(offset, size_t(fileBytes)));
    if (size == 0) {
        std::fprintf(stderr, "%s has no data chunk\n", argv[1]);
        std::fclose(in);
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::fclose(in);
        return 1;
    }
    auto* chain = static_cast<CAudioEffChain*>(CreateAudioEffect(1));
    auto* eq = static_cast<CGraphicEQ*>(CreateAudioEffect(101));
    for (int32_t i = 0; i < 10; ++i)
        eq->SetParameterValue(i, float(std::atof(argv[3 + i])), false, false);
    eq->SetOn(true, false, false);
    chain->Append(eq);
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
            ok = chain->RenderThroughEffect(block.data() + done, bytes, &description, kFillSourceObject, position, 6,
                     6, &FillFromBytes)
                    == 0
                && ok;
            position += bytes / 4;
        }
        ok = std::fwrite(block.data(), 1, n, out) == n && ok;
        read += n;
    }
    for (size_t n; ok && (n = std::fread(block.data(), 1, block.size(), in)) > 0;)
        ok = std::fwrite(block.data(), 1, n, out) == n;
    chain->GlobalPlayStop();
    chain->Release();
    std::fclose(in);
    ok = std::fclose(out) == 0 && ok;
    return ok ? 0 : 1;
}
