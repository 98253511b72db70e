// vistrel_slotfx_job: one slot effect on a whole WAVE file through the
// program's own effect code, as one process that the audio benchmark starts
// fresh and times from outside: the 16-bit stereo WAVE is read, pulled
// through an effect chain holding the effect, switched on, in blocks of
// 4096 bytes as the mixer pulls it, and written.
//
//   vistrel_slotfx_job EFFECT INPUT OUTPUT
//
// EFFECT: compressor (the compressor on its preset "Normal"), reverb (the
// reverb on "Long") or echo (the echo "normal", type 50). Exit code 0 when
// the output was written.

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/EffectFactory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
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

// The creation id of each job: 85 is the compressor on "Normal", 26 the
// reverb on "Long".
int32_t TypeOf(const std::string& effect)
{
    if (effect == "compressor")
        return 85;
    if (effect == "reverb")
        return 26;
    if (effect == "echo")
        return 50;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    int32_t const type = argc == 4 ? TypeOf(argv[1]) : 0;
    if (type == 0) {
        std::fprintf(stderr, "usage: vistrel_slotfx_job compressor|reverb|echo INPUT OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    std::vector<uint8_t> wav((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t offset = 0, size = 0;
    for (size_t at = 12; at + 8 <= wav.size();) {
        uint32_t chunk = 0;
        std::memcpy(&chunk, &wav[at + 4], 4);
        if (std::memcmp(&wav[at], "data", 4) == 0) {
            offset = at + 8;
            size = std::min<size_t>(chunk, wav.size() - offset);
            break;
        }
        at += 8 + chunk + (chunk & 1);
    }
    if (size == 0) {
        std::fprintf(stderr, "%s has no data chunk\n", argv[2]);
        return 1;
    }
    auto* chain = static_cast<CAudioEffChain*>(CreateAudioEffect(1));
    CAudioEffect* effect = CreateAudioEffect(type);
    effect->SetOn(true, false, false);
    chain->Append(effect);
    ByteSource source { wav.data() + offset, size };
    FillSourceDescription description { { &source, nullptr, nullptr, nullptr, nullptr, nullptr } };
    bool ok = true;
    int32_t position = 0;
    for (size_t done = 0; done < size; done += 4096) {
        int32_t const bytes = int32_t(std::min<size_t>(4096, size - done));
        ok = chain->RenderThroughEffect(wav.data() + offset + done, bytes, &description, kFillSourceObject, position,
                 6, 6, &FillFromBytes)
                == 0
            && ok;
        position += bytes / 4;
    }
    chain->GlobalPlayStop();
    chain->Release();
    std::ofstream out(argv[3], std::ios::binary);
    out.write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
    out.close();
    return ok && out ? 0 : 1;
}
