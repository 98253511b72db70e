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
#include "WaveThroughChain.h"

#include <cstdio>
#include <cstdlib>

using namespace vistrel;

int main(int argc, char** argv)
{
    if (argc != 13) {
        std::fprintf(stderr, "usage: vistrel_eq_job INPUT OUTPUT GAIN1 ... GAIN10\n");
        return 2;
    }
    auto* chain = static_cast<CAudioEffChain*>(CreateAudioEffect(1));
    auto* eq = static_cast<CGraphicEQ*>(CreateAudioEffect(101));
    for (int32_t i = 0; i < 10; ++i)
        eq->SetParameterValue(i, float(std::atof(argv[3 + i])), false, false);
    eq->SetOn(true, false, false);
    chain->Append(eq);
    bool const ok = RunWaveThroughChain(argv[1], argv[2], *chain);
    chain->GlobalPlayStop();
    chain->Release();
    return ok ? 0 : 1;
}
