// vistrel_slotfx_job: one slot effect on a whole WAVE file through the
// program's own effect code, as one process that the audio benchmark starts
// fresh and times from outside: the 16-bit stereo WAVE is read in blocks of
// 256 kB (as sox streams its input), pulled through an effect chain holding
// the effect, switched on, in pieces of 4096 bytes as the mixer pulls it,
// and written block by block.
//
//   vistrel_slotfx_job EFFECT INPUT OUTPUT
//
// EFFECT: compressor (the compressor on its preset "Normal"), reverb (the
// reverb on "Long") or echo (the echo "normal", type 50). Exit code 0 when
// the output was written.

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/EffectFactory.h"
#include "WaveThroughChain.h"

#include <cstdio>
#include <string>

using namespace vistrel;

namespace {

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
    auto* chain = static_cast<CAudioEffChain*>(CreateAudioEffect(1));
    CAudioEffect* effect = CreateAudioEffect(type);
    effect->SetOn(true, false, false);
    chain->Append(effect);
    bool const ok = RunWaveThroughChain(argv[2], argv[3], *chain);
    chain->GlobalPlayStop();
    chain->Release();
    return ok ? 0 : 1;
}
