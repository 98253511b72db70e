// Writes the effect presets of the sound object's quick effects ("Distort",
// "Echo", "Reverb" of its context menu) into a folder, through the
// program's own effect writer: each a master effects form whose second
// chain holds one switched-on effect.
//
// Usage: vistrel_generate_fx_presets <preset folder>

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/EffectFactory.h"
#include "AudioEffects/EffectPairs.h"
#include "AudioEffects/EffectPersistence.h"
#include "AudioEffects/EffectRiff.h"
#include "engine/projects/PlayListEntry.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using namespace vistrel;

struct QuickPreset {
    const char* file;
    int32_t typeId; ///< the effect's type id
    const char* preset; ///< the effect's own preset applied to it
};

// A medium distortion (drive 5), the normal feedback echo (half a second,
// 60 % feedback) and a medium hall (1.5 s, half wet).
constexpr QuickPreset kQuickPresets[] = {
    { "Distort.fxp", 64, nullptr },
    { "Echo.fxp", 50, nullptr },
    { "Reverb.fxp", 24, "Medium" },
};

bool ApplyNamedPreset(CAudioEffect* effect, const char* name)
{
    for (int32_t i = 0; i < effect->GetPresetCount(); ++i)
        if (const char* n = effect->GetPresetName(i); n && std::strcmp(n, name) == 0) {
            effect->ApplyPreset(i);
            return true;
        }
    return false;
}

bool WritePreset(const std::filesystem::path& folder, const QuickPreset& preset)
{
    PlayListEntry model {};
    CreateObjectFxPair(&model, nullptr, 0);
    CAudioEffect** pair = ObjectFxPair(model);
    CAudioEffect* effect = CreateAudioEffect(preset.typeId);
    if (!pair || !effect || (preset.preset && !ApplyNamedPreset(effect, preset.preset))) {
        std::fprintf(stderr, "cannot make the effect of %s\n", preset.file);
        return false;
    }
    effect->SetOn(true, true, false);
    static_cast<CAudioEffChain*>(pair[1])->Append(effect);
    EffectRiffWriter list;
    bool const written = WriteEffectArray(list, pair, kEffectPairCount);
    FreeObjectFxPair(&model);
    if (!written)
        return false;
    // RIFF "PRDL" holding an empty "MAFX" and the LIST "AUFX".
    std::vector<uint8_t> body = { 'P', 'R', 'D', 'L', 'M', 'A', 'F', 'X', 0, 0, 0, 0 };
    body.insert(body.end(), list.bytes.begin(), list.bytes.end());
    uint32_t const size = uint32_t(body.size());
    std::ofstream out(folder / preset.file, std::ios::binary | std::ios::trunc);
    out.write("RIFF", 4);
    for (int i = 0; i < 4; ++i)
        out.put(char((size >> (8 * i)) & 0xFF));
    out.write(reinterpret_cast<const char*>(body.data()), std::streamsize(body.size()));
    return bool(out.flush());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <preset folder>\n", argv[0]);
        return 2;
    }
    std::filesystem::path const folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (const QuickPreset& preset : kQuickPresets)
        if (!WritePreset(folder, preset)) {
            std::fprintf(stderr, "cannot write %s\n", (folder / preset.file).c_str());
            return 1;
        }
    return 0;
}
