/*
 * Maps two outside parameters onto the inherited reverb's own. A room size write is stored and
 * spread over the first reflection and reverb time, while the mix is handed through to the base
 * and read back from it. By-id writes, by-index writes and presets all end in the by-index setter,
 * which reaches the inner parameters through SetReverbParameter.
 */
#include "AudioEffects/DarkReverb.h"

#include <algorithm>

namespace vistrel {

CDarkReverb::CDarkReverb()
    : CReverb(true)
{
    m_roomSize = 0.0f;
}

void CDarkReverb::Reset()
{
    m_roomSize = 0.0f;
    CReverb::Reset();
}

int32_t CDarkReverb::GetParameterId(int32_t index) { return index == 0 || index == 1 ? index : -1; }

const char* CDarkReverb::GetParameterName(int32_t id)
{
    if (id == 0)
        return "room size";
    return id == 1 ? "dry/wet mix" : "";
}

int32_t CDarkReverb::GetParameterInfo(int32_t id, float* minimum, float* maximum, float* defaultValue)
{
    bool const known = id == 0 || id == 1;
    if (minimum)
        *minimum = 0.0f;
    if (maximum)
        *maximum = known ? 1.0f : 0.0f;
    if (defaultValue)
        *defaultValue = 0.0f;
    return known ? 1 : 0;
}

float CDarkReverb::GetParameterValue(int32_t id)
{
    if (id == 0)
        return m_roomSize;
    if (id == 1)
        return CReverb::GetParameterValue(kReverbMix);
    return 0.0f;
}

void CDarkReverb::SetParameterValue(int32_t id, float value, bool notify, bool clamp)
{
    SetParameterValueByIndex(id, value, notify, clamp);
}

// The search uses the base's id table by qualified call, because the overridden GetParameterId
// knows only 0 and 1. An id that is not found changes nothing.
void CDarkReverb::SetReverbParameter(int32_t id, float value, bool notify, bool clamp)
{
    // By the reverb's own index: this class's by-index setter speaks of the
    // two outside parameters.
    for (int32_t i = 0; i < parameterCount; ++i)
        if (CAudioEffect::GetParameterId(i) == id)
            CReverb::SetParameterValueByIndex(i, value, notify, clamp);
}

void CDarkReverb::SetParameterValueByIndex(int32_t index, float value, bool notify, bool clamp)
{
    if (index == 0) {
        m_roomSize = std::clamp(value, 0.0f, 1.0f);
        // Size 0.5 gives a reflection of 25.5 and a time of 5010. Both writes notify whatever the
        // caller passed; only the mix follows `notify`.
        SetReverbParameter(kReverbFirstReflection, m_roomSize * 49.0f + 1.0f, true, clamp);
        SetReverbParameter(kReverbTime, m_roomSize * 9980.0f + 20.0f, true, clamp);
    } else if (index == 1) {
        SetReverbParameter(kReverbMix, value, notify, clamp);
    }
}

void CDarkReverb::ApplyPresetParameters(int32_t index, int32_t count)
{
    AudioEffectPreset* p = PresetAt(index);
    if (!p)
        return;
    // Taken by the base's rule, the reverb's values would land on the two
    // outside parameters in order: the first reflection as the room size
    // and the reverb time as the mix.
    auto const value = [&](int32_t i) -> const float* {
        // Null for an entry that is absent or beyond either count, which leaves that parameter as
        // it was.
        return i < count && i < p->valueCount && p->values ? p->values[i] : nullptr;
    };
    // Inverts the setter's formula: a reflection of 10.8 gives size 0.2. The preset's own reverb
    // time is not read; the setter derives 2016 from that size.
    if (const float* reflection = value(kReverbFirstReflection))
        SetParameterValueByIndex(0, (*reflection - 1.0f) / 49.0f, true, false);
    if (const float* mix = value(kReverbMix))
        SetParameterValueByIndex(1, *mix, true, false);
    CAudioEffect::ApplyPresetParameters(index, 0);
}

} // namespace vistrel
