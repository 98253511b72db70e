#include "AudioEffects/AudioFXMainTavu.h"

#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/EffectPairs.h"
#include "engine/core/EngineState.h"
#include "engine/projects/PlayListEntry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vistrel {

namespace {

    constexpr int32_t kTailGroup = 20;

    // The note names, as stored: each in 3 bytes.
    constexpr char kNoteNames[12][3]
        = { "C", "#C", "D", "#D", "E", "F", "#F", "G", "#G", "A", "B", "H" };

    struct Label {
        int32_t group;
        const char* text;
    };

    constexpr Label kLabels[] = { { 101, "EQ" }, { 21, "REV" }, { 40, "ECHO" }, { 80, "COMP" }, { 60, "DIST" },
        { 120, "FILT" }, { 172, "KARAOKE" }, { 171, "STEREOFX" }, { 200, "DENOIS" }, { 201, "DEHISS" } };

} // namespace

bool ChainHasActiveTailEffect(CAudioEffect* chain)
{
    if (!chain)
        return false;
    win::CriticalSectionGuard engine(EngineLock());
    chain->Lock();
    bool active = false;
    for (CAudioEffect* e = chain->FindFirst(kTailGroup, 0); e && !active; e = chain->FindNext(kTailGroup, 0))
        active = e->IsActive();
    chain->Unlock();
    return active;
}

void AppendActiveEffectLabel(std::string& text, CAudioEffect* chain, int32_t group, const char* label)
{
    if (!chain || !label)
        return;
    chain->Lock();
    bool found = false;
    for (CAudioEffect* e = chain->FindFirst(group, kFindSkipHidden); e && !found;
         e = chain->FindNext(group, kFindSkipHidden))
        found = e->IsActive();
    chain->Unlock();
    if (found)
        text = text + "  " + label;
}

void DescribeObjectEffects(std::string& text, const PlayListEntry& object)
{
    if (CAudioEffect** pair = ObjectFxPair(object))
        for (int32_t i = 0; i < kEffectPairCount; ++i)
            if (pair[i])
                for (const Label& l : kLabels)
                    AppendActiveEffectLabel(text, pair[i], l.group, l.text);
    if (object.plugInGraph)
        text += "  DirectX";
}

void ShiftNoteName(char* text, double semitones)
{
    if (!text || semitones == 0.0 || semitones < -12.0 || semitones > 12.0)
        return;
    auto const n = int32_t(semitones);
    if (int32_t(semitones * 10.0) != n * 10) {
        text[0] = '\0';
        return;
    }
    // The first two bytes decide; a one-letter name ends at its second byte.
    for (int32_t i = 0; i < 12; ++i) {
        if (text[0] != kNoteNames[i][0] || (text[0] != '\0' && text[1] != kNoteNames[i][1]))
            continue;
        int32_t const shifted = ((i + n) % 12 + 12) % 12;
        std::memcpy(text, kNoteNames[shifted], std::strlen(kNoteNames[shifted]) + 1);
        return;
    }
}

uint32_t HoldPeakLevel(uint32_t* peak, uint32_t level)
{
    if (!peak)
        return 0;
    *peak = std::min<uint32_t>(std::max(*peak, level), 32768);
    return *peak;
}

} // namespace vistrel
