/*
 * Turns numeric effect type ids into objects, names, groups and processing weights. Creation
 * switches on the id, applies a start preset worked out from the same id and then drops the
 * modified state; chains are built by repeating that for a list of ids. The other functions judge
 * the bare number by ranges and need no object. The ranges are written out separately in each
 * function, so a new id has to be entered in the creation switch, the creatable check and, where
 * it needs one, the name table and the weights.
 */
#include "AudioEffects/EffectFactory.h"

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/CompoundDenoisDehiss.h"
#include "AudioEffects/Compressor.h"
#include "AudioEffects/DarkReverb.h"
#include "AudioEffects/Distortion.h"
#include "AudioEffects/EchoDelay.h"
#include "AudioEffects/Enhancer.h"
#include "AudioEffects/FilterPresets.h"
#include "AudioEffects/GraphicEQ.h"
#include "AudioEffects/LevelMeters.h"
#include "AudioEffects/NULLEffect.h"
#include "AudioEffects/ParametricEQ.h"
#include "AudioEffects/Reverb.h"
#include "AudioEffects/Volume.h"

#include <cmath>
#include <new>

namespace vistrel {

namespace {

    struct TypeName {
        int32_t id;
        const char* name;
    };

    // A name does not mean that the id can be created: 41, 42, 52, 54 and 200 to 202 have a row
    // here but no case in the creation switch.
    constexpr TypeName kTypeNames[] = { { 0, "Audio Effect" }, { 1, "Audio Effect Chain" }, { 3, "no effect" },
        { 22, "Reverb" }, { 23, "dark reverb" }, { 24, "reverb" }, { 25, "medium" }, { 26, "long" },
        { 27, "short" }, { 28, "huge" }, { 29, "dark" }, { 30, "Metallic" }, { 41, "Echo/Delay Effect" },
        { 42, "Echo with Feedback" }, { 43, "Robotize" }, { 44, "Medium" }, { 45, "Long" }, { 46, "no echo" },
        { 47, "1/8 delay" }, { 48, "1/4 delay" }, { 49, "1/2 delay" }, { 50, "normal" }, { 51, "metallic" },
        { 52, "One Delay" }, { 53, "one delay" }, { 54, "MultiTap" }, { 55, "multi tap" }, { 61, "Distortion" },
        { 62, "no distortion" }, { 63, "soft" }, { 64, "medium" }, { 65, "hard" }, { 66, "warm" },
        { 67, "sweep" }, { 81, "Compressor" }, { 82, "AnalogCompressor" }, { 83, "Synchrones Gate" },
        { 84, "no compressor" }, { 85, "normal" }, { 86, "hard" }, { 87, "soft" }, { 88, "leveler" },
        { 89, "Expander" }, { 90, "Limiter" }, { 91, "Limiter100" }, { 92, "limiter max" }, { 93, "limiter" },
        { 94, "Gate" }, { 95, "gate" }, { 101, "graph EQ" }, { 121, "parametric EQ" }, { 122, "filter none" },
        { 123, "filter wah" }, { 124, "low cut" }, { 125, "high cut" }, { 126, "mid boost" },
        { 127, "high boost" }, { 171, "enhancer" }, { 172, "karaoke" }, { 190, "Analyzer" },
        { 191, "Object Volume" }, { 200, "Denoiser" }, { 201, "Dehisser" }, { 202, "FFT Filter" },
        { 203, "Denoiser/Dehisser/FFT Filter" } };

    // Both bounds are included and `first` must not exceed `last`. One unsigned comparison does
    // both tests, because an id below `first` wraps to a huge value: for 21 in 22..30 the
    // difference -1 becomes 0xFFFFFFFF, which is greater than 8.
    bool InRange(int32_t typeId, int32_t first, int32_t last)
    {
        return uint32_t(typeId - first) <= uint32_t(last - first);
    }

    // The start preset of a creation id: the variants of 24 and 84 start
    // with the preset their id names.
    int32_t StartPreset(int32_t typeId)
    {
        // The offset from the first id is the preset index, so 24 gives preset 0 and 26 gives
        // preset 2.
        if (InRange(typeId, 24, 30))
            return typeId - 24;
        // The same scheme for the second family: 84 gives preset 0 and 88 gives preset 4.
        if (InRange(typeId, 84, 88))
            return typeId - 84;
        return 1;
    }

} // namespace

// The faces 200-202 live only inside 203: their ids answer null, as any id
// without a class does.
CAudioEffect* CreateAudioEffect(int32_t typeId)
{
    CAudioEffect* effect = nullptr;
    switch (typeId) {
    case 1: effect = new (std::nothrow) CAudioEffChain(); break;
    case 3: effect = new (std::nothrow) CNULLEffect(); break;
    case 23: effect = new (std::nothrow) CDarkReverb(); break;
    case 22: effect = new (std::nothrow) CReverb(true); break;
    // These seven ids share one class and differ only in the start preset chosen below, so that
    // step is what makes 28 another reverb than 24.
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
    case 29:
    case 30: effect = new (std::nothrow) CReverbNone(); break;
    case 43:
    case 44:
    case 45:
    case 46:
    case 47:
    case 48:
    case 49:
    case 50:
    case 51:
    case 53:
    case 55: effect = CreateEchoPreset(typeId); break;
    case 61: effect = new (std::nothrow) CDistortionEff(true); break;
    case 62: effect = new (std::nothrow) CDistortionNone(); break;
    case 63: effect = new (std::nothrow) CDistortionSoft(); break;
    case 64: effect = new (std::nothrow) CDistortionMedium(); break;
    case 65: effect = new (std::nothrow) CDistortionHard(); break;
    case 66: effect = new (std::nothrow) CDistortionWarm(); break;
    case 67: effect = new (std::nothrow) CDistortionSweep(); break;
    case 81: effect = new (std::nothrow) CCompressor(); break;
    // As with 24 to 30, one class serves the five ids and the start preset tells them apart.
    case 84:
    case 85:
    case 86:
    case 87:
    case 88: effect = new (std::nothrow) CCompressorNone(); break;
    case 101: effect = new (std::nothrow) CGraphicEQ(); break;
    case 121: effect = new (std::nothrow) CParametricEQ(true); break;
    case 122: effect = new (std::nothrow) CFilterNone(); break;
    case 123: effect = new (std::nothrow) CFilterWah(); break;
    case 124: effect = new (std::nothrow) CFilterLowCut(); break;
    case 125: effect = new (std::nothrow) CFilterHighCut(); break;
    case 126: effect = new (std::nothrow) CFilterMidBoost(); break;
    case 127: effect = new (std::nothrow) CFilterHighBoost(); break;
    case 171: effect = new (std::nothrow) CEnhancer(true); break;
    case 172: effect = new (std::nothrow) CKaraoke(); break;
    case 190: effect = new (std::nothrow) CAnalyzer(); break;
    case 191: effect = new (std::nothrow) CObjectVolume(); break;
    case 192: effect = new (std::nothrow) CVolume(1.0f, 1.0f); break;
    case 203: effect = new (std::nothrow) CCompoundDenoisDehiss(); break;
    default: return nullptr;
    }
    // Covers a failed allocation in any case above as well as a null from CreateEchoPreset.
    if (!effect)
        return nullptr;
    // An effect without the derived preset falls back to preset 1; with neither, it keeps the
    // state its constructor gave it.
    int32_t const preset = StartPreset(typeId);
    if (effect->GetPreset(preset))
        effect->ApplyPreset(preset);
    else if (effect->GetPreset(1))
        effect->ApplyPreset(1);
    // Called for its side effect, the answer being dropped. It comes after the preset so that
    // applying it does not leave the new effect marked as modified.
    effect->IsModified(true, true);
    return effect;
}

bool IsCreatableEffectId(int32_t typeId)
{
    // Repeats the case labels of CreateAudioEffect by hand and has to change with them. True does
    // not promise an object, since creation can still run out of memory.
    return typeId == 1 || typeId == 3 || InRange(typeId, 22, 30) || InRange(typeId, 43, 51)
        || typeId == 53 || typeId == 55 || InRange(typeId, 61, 67) || typeId == 81 || InRange(typeId, 84, 88)
        || typeId == 101 || InRange(typeId, 121, 127) || InRange(typeId, 171, 172) || InRange(typeId, 190, 192)
        || typeId == 203;
}

CAudioEffChain* CreateEffectChainFromIds(const int32_t* ids, int32_t count)
{
    if (!ids || count <= 0)
        return nullptr;
    // The cast relies on id 1 building a CAudioEffChain.
    auto* chain = static_cast<CAudioEffChain*>(CreateAudioEffect(1));
    if (!chain)
        return nullptr;
    for (int32_t i = 0; i < count; ++i) {
        // Zero is the filler of the default lists, whose rows have a fixed length of four.
        if (ids[i] == 0)
            continue;
        if (CAudioEffect* effect = CreateAudioEffect(ids[i]))
            chain->Append(effect);
    }
    return chain;
}

const char* GetEffectTypeName(int32_t typeId)
{
    // The result points to a string literal, so the caller must not free it.
    for (const TypeName& t : kTypeNames)
        if (t.id == typeId)
            return t.name;
    return "unknown Effect ID";
}

bool TypeInGroup(int32_t typeId, int32_t id)
{
    // Groups nest: type 26 belongs to 20 and to 21, while type 47 belongs to 20 and to 40. Most
    // group ids lie outside their own range, so type 60 is not in group 60, but 140 is in its own.
    // Ids 0 and 4 accept every type.
    switch (id) {
    case 0:
    case 4: return true;
    case 20: return InRange(typeId, 22, 58);
    case 21: return InRange(typeId, 22, 38);
    case 40: return InRange(typeId, 41, 58);
    case 60: return InRange(typeId, 61, 78);
    case 80: return InRange(typeId, 81, 98);
    case 100: return InRange(typeId, 101, 118);
    case 120: return InRange(typeId, 121, 138);
    case 140: return InRange(typeId, 140, 169);
    case 170: return InRange(typeId, 171, 188);
    case 211: return InRange(typeId, 212, 219);
    case 221: return InRange(typeId, 222, 229);
    default: return typeId == id;
    }
}

CAudioEffect* MatchesTypeOrGroup(CAudioEffect* effect, int32_t id, uint32_t flags)
{
    if (!effect)
        return nullptr;
    // Tested before the type, so a hidden effect is passed over even when its id matches exactly.
    // The pointer returned is the caller's own, with no reference added.
    if ((flags & kFindSkipHidden) && effect->TestFlagsWordBits(FXF_HIDDEN))
        return nullptr;
    return TypeInGroup(effect->GetTypeId(), id) ? effect : nullptr;
}

int32_t ProcessingWeightOf(int32_t typeId)
{
    // The ranges do not overlap, so the order of the tests does not matter; 190 to 192 lie in none
    // of them and weigh 0.
    if (InRange(typeId, 22, 38) || InRange(typeId, 41, 58))
        return 5;
    if (InRange(typeId, 61, 78) || InRange(typeId, 81, 98) || InRange(typeId, 101, 118)
        || InRange(typeId, 121, 138) || InRange(typeId, 171, 188) || InRange(typeId, 212, 219)
        || InRange(typeId, 222, 229))
        return 3;
    if (typeId == 203)
        return 10;
    return 0;
}

// The factor is 12 / log10(2), so a ratio of 2 gives 12 and 0.5 gives -12. A ratio of 0 gives
// minus infinity and a negative one NaN.
double RatioToSemitones(double ratio) { return std::log10(ratio) * 39.863137; }

} // namespace vistrel
