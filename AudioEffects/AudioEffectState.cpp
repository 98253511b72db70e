/*
 * Keeps an effect's state in the low byte of one word and its flags in the bits above, with each
 * setter masked so that it cannot disturb the other part. The two checks only read that word; when
 * one fails at a reporting level, it formats a text on the stack and passes it through Trace to
 * the installed sink. None of these methods takes the object's lock, so a caller that needs a
 * change to be atomic has to hold it already.
 */
#include "AudioEffects/AudioEffectState.h"

#include <atomic>
#include <cstdio>

namespace vistrel {

namespace {

    std::atomic<EffectTraceSink> s_traceSink { nullptr };

    void Trace(int32_t level, int32_t tag, const char* text)
    {
        // Loading once makes the tested pointer the one that is called, even if the sink is
        // swapped meanwhile. The text is a caller's stack buffer, so a sink must copy what it
        // wants to keep.
        if (EffectTraceSink sink = s_traceSink.load())
            sink(level, tag, text);
    }

} // namespace

void SetEffectTraceSink(EffectTraceSink sink) { s_traceSink.store(sink); }

void CAudioEffectState::SetState(uint32_t value)
{
    // The whole low byte is tested before masking, so 0x12 gives 0, not 2; flag bits in `value`
    // are dropped, so 0x105 gives 5.
    uint32_t const state = (value & 0xFF) <= 9 ? (value & 0x0F) : 0;
    stateWord = (stateWord & ~0xFFu) | state;
}

uint32_t CAudioEffectState::SetFlags(uint32_t bits)
{
    stateWord |= bits & ~0xFFu;
    return stateWord;
}

uint32_t CAudioEffectState::ClearFlags(uint32_t bits)
{
    // Masking `bits` first protects the state: clearing 0x105 from 0x305 leaves 0x205.
    stateWord &= ~(bits & ~0xFFu);
    return stateWord;
}

const char* CAudioEffectState::StateName(uint32_t value)
{
    switch (value) {
    case EFFECT_STATE_UNKNOWN: return "EFFECT_STATE_UNKNOWN";
    case EFFECT_CLOSED: return "EFFECT_CLOSED";
    case EFFECT_OPENED: return "EFFECT_OPENED";
    case EFFECT_BARE_TEMPLATE: return "EFFECT_BARE_TEMPLATE";
    case EFFECT_HAS_PARAMETER: return "EFFECT_HAS_PARAMETER";
    case EFFECT_INITIALIZED: return "EFFECT_INITIALIZED";
    case EFFECT_CALC: return "EFFECT_CALC";
    case EFFECT_CALC_ASYNCH: return "EFFECT_CALC_ASYNCH";
    case EFFECT_SUSPENDED: return "EFFECT_SUSPENDED";
    case EFFECT_GLOBAL_PLAYING: return "EFFECT_GLOBAL_PLAYING";
    case EFFECT_LOCAL_PLAYING: return "EFFECT_LOCAL_PLAYING";
    case EFFECT_WAS_RESETED: return "EFFECT_WAS_RESETED";
    case EFFECT_DEFAULT: return "EFFECT_DEFAULT";
    case EFFECT_HAS_ASYNCH_FILL_FUNC: return "EFFECT_HAS_ASYNCH_FILL_FUNC";
    default: return "??? (this is not a known state)";
    }
}

bool CAudioEffectState::CheckFlag(uint32_t flag, int32_t level, bool wantClear, int32_t tag) const
{
    bool const isSet = (stateWord & flag) != 0;
    // A set flag passes when `wantClear` is false, a clear one when it is true.
    if (isSet != wantClear)
        return true;
    if ((level >= 1 && level <= 3) || level > 4) {
        char text[160];
        std::snprintf(text, sizeof text, isSet ? "state flag %s set " : "state flag %s not set ",
            StateName(flag));
        Trace(level, tag, text);
    }
    return false;
}

bool CAudioEffectState::CheckState(uint32_t required, int32_t level, bool wantDifferent, int32_t tag) const
{
    bool const equal = GetState() == required;
    if (equal != wantDifferent)
        return true;
    if (level > 0) {
        char text[200];
        if (wantDifferent)
            std::snprintf(text, sizeof text, "wrong state (%s) ", StateName(GetState()));
        else
            std::snprintf(text, sizeof text, "actual state=%s -- required state=%s ", StateName(GetState()),
                StateName(required));
        Trace(level == 4 ? 3 : level, tag, text);
    }
    return false;
}

} // namespace vistrel
