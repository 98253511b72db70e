// The effect chunk readers: the input is taken as the contents of an
// object's LIST "AUFX" (the stored effect pair) and as the older state
// tables; whatever reads is written again and the writing read back.

#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/EffectPairs.h"
#include "AudioEffects/EffectPersistence.h"
#include "AudioEffects/EffectStateTable.h"
#include "engine/projects/PlayListEntry.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace {

using namespace vistrel;

void Release(CAudioEffect** pair)
{
    for (int i = 0; i < kEffectPairCount; ++i)
        if (pair[i]) {
            pair[i]->Release();
            pair[i] = nullptr;
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::span<const uint8_t> const bytes(data, size);
    CAudioEffect* pair[kEffectPairCount] = {};
    if (ReadEffectArrayChunk(bytes, WholeList(bytes), pair, kEffectPairCount)) {
        EffectRiffWriter file;
        if (WriteEffectArrayChunk(file, pair, kEffectPairCount) && file.bytes.size() >= 12) {
            auto const again = std::span<const uint8_t>(file.bytes).subspan(12);
            CAudioEffect* read[kEffectPairCount] = {};
            if (!ReadEffectArrayChunk(again, WholeList(again), read, kEffectPairCount))
                __builtin_trap(); // what was written must read
            Release(read);
        }
    }
    Release(pair);

    PlayListEntry object {};
    ReadObjectAudioFxState(bytes, WholeList(bytes), &object);
    FreeObjectFxPair(&object);
    return 0;
}
