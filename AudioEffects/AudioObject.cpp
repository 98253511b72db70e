// Audio objects: the root chain, the standard slots and what passes through
// them to the slot effects, the change hooks, the factory and the channel
// gains.

#include "AudioEffects/AudioObject.h"

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/EffectFactory.h"
#include "AudioEffects/EffectPairs.h"
#include "AudioEffects/NULLEffect.h"
#include "AudioEffects/plugins/FilterGraph.h"
#include "AudioEffects/plugins/PlugInHost.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"

#include <cctype>
#include <cstring>
#include <mutex>
#include <new>

namespace vistrel {

namespace {

    // Indexed by standard slot, so the order must match the kSlot enum: slot 0 looks for group
    // 101, slot 9 for 171. IsSlotActive spells out 171 itself for the karaoke slot, so a change to
    // entry 9 has to be made there too.
    constexpr int32_t kSlotGroups[kStandardSlotCount] = { 101, 21, 40, 80, 140, 60, 120, 190, 191, 171, 200, 201 };

    // A null on either side is unequal, even to another null, so an effect without a current
    // preset name never matches.
    bool SameTextIgnoringCase(const char* a, const char* b)
    {
        if (!a || !b)
            return false;
        // The cast to unsigned char is needed because tolower is undefined for negative char
        // values other than EOF.
        for (; *a && *b; ++a, ++b)
            if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
                return false;
        // The loop stops at the end of the shorter text. Both characters are zero here only if the
        // lengths agree, so "kara" does not match "karaoke".
        return *a == *b;
    }

} // namespace

int32_t SlotIndexToGroup(int32_t index)
{
    // The fallback 3 is also what GetSlotTypeId answers for an empty slot.
    return index >= 0 && index < kStandardSlotCount ? kSlotGroups[index] : 3;
}

// Pan lowers the gain of the opposite side and leaves the nearer side at the full level. Level
// 40000 with pan 0.25 gives left 30000 and right 40000; pan -0.25 gives the mirror image. Pan is
// expected within -1..1, as a value beyond that would turn one gain negative.
ChannelGains PanToGains(float pan, int32_t level)
{
    ChannelGains g;
    if (pan == 0) {
        g.left = g.right = level;
    } else if (pan > 0) {
        g.left = level * (1.0 - pan);
        g.right = level;
    } else {
        g.left = level;
        g.right = level * (1.0 + pan);
    }
    return g;
}

// The inverse of PanToGains: gains 30000 and 40000 give level 40000 and pan 10000 / 40000 = 0.25.
// The level comes back truncated to a whole number.
void GainsToPan(double left, double right, int32_t& level, float& pan)
{
    double const larger = left > right ? left : right;
    level = int32_t(larger);
    // Two zero gains carry no direction, so the pan becomes 0 and the division by zero is avoided.
    double p = larger != 0 ? (right - left) / larger : 0.0;
    // Rounding in the gains can leave a tiny remainder. It is snapped to exactly 0 because
    // PanToGains tests for pan == 0.
    if (p > -0.0001 && p < 0.0001)
        p = 0;
    pan = float(p);
}

// ---------------------------------------------------------------------------
// The root chain and the slots

CMultipleEffectChainAudioObject::~CMultipleEffectChainAudioObject()
{
    // The backups own references and graphs of their own, apart from the root chain, so both have
    // to be let go here.
    FreeBackups();
    if (rootChain)
        rootChain->Release();
    rootChain = nullptr;
}

void CMultipleEffectChainAudioObject::FreeBackups()
{
    // Takes one record per pass. The object lock covers only the unlinking, so chains and plug-in
    // graphs are released without holding it.
    while (true) {
        lock.Enter();
        TAudioFXBackup* record = backups.GetFirst();
        if (record)
            backups.RemoveCurrent();
        lock.Leave();
        if (!record)
            break;
        if (record->rootChain)
            record->rootChain->Release();
        if (record->plugInGraph) {
            std::lock_guard host(PlugInHostLock());
            auto* graph = static_cast<FilterGraph*>(record->plugInGraph);
            // The graph may have ended elsewhere while the record kept its pointer, so it is
            // destroyed only if it is still known as live. Check and destruction share one hold of
            // the host lock.
            if (IsLiveGraph(graph))
                DestroyPlugInGraph(&graph, true);
        }
        delete record;
    }
}

void CMultipleEffectChainAudioObject::RebuildRootChainFrom(
    CAudioEffect* const* pair, int32_t count, EntryPlayState* state)
{
    // An existing chain is emptied and used again, so pointers from GetRootChain stay valid across
    // a rebuild. Pointers to its members do not have to.
    if (rootChain) {
        rootChain->RemoveAll();
    } else {
        CAudioEffect* made = CreateAudioEffect(1);
        // The container kind is checked before the cast. A created effect that is no chain is
        // released, and rootChain stays null, which the slot methods must cope with.
        rootChain = made && made->GetContainerKind() == kContainerChain ? static_cast<CAudioEffChain*>(made) : nullptr;
        if (!rootChain && made)
            made->Release();
    }
    if (rootChain && pair) {
        for (int32_t i = 0; i < count; ++i) {
            // An empty pair member gets a placeholder so that the later members keep their
            // position in the chain. Clone(0) yields a reference to the same effect, so a change
            // through a slot reaches the owner's effect.
            CAudioEffect* member = pair[i] ? pair[i]->Clone(0) : new (std::nothrow) CNULLEffect();
            if (member)
                rootChain->Append(member);
        }
    }
    ownerState = state;
}

// Binds one slot, or with kAllStandardSlots the whole range. The rebuild comes first, because the
// search must run over the new members. An index of 12 or 13 still causes the rebuild but binds
// nothing.
void CMultipleEffectChainAudioObject::UpdateStandardSlots(int32_t index, bool rebuild)
{
    if (rebuild)
        RebuildRootChain();
    int32_t first = index, last = index;
    if (index == kAllStandardSlots) {
        first = 0;
        last = kStandardSlotCount - 1;
    }
    if (first < 0 || last >= kStandardSlotCount)
        return;
    for (int32_t slot = first; slot <= last; ++slot) {
        // A single index is looked up in any case. With kAllStandardSlots only slots that were
        // already bound are bound again, and only after a rebuild: if slot 1 was null it stays
        // null, even if the chain now has an effect of group 21.
        if (index != kAllStandardSlots || (rebuild && standardSlots[slot]))
            standardSlots[slot] = rootChain ? rootChain->FindFirst(SlotIndexToGroup(slot), kFindSkipHidden) : nullptr;
    }
}

CAudioEffect* CMultipleEffectChainAudioObject::GetSlotEffect(int32_t index)
{
    // The pseudo indexes 13 and 14 give null here, so methods built on this treat them as empty
    // slots unless they handle kKaraokeSlot first.
    return index >= 0 && index < kStandardSlotCount ? standardSlots[index] : nullptr;
}

CAudioEffect* CMultipleEffectChainAudioObject::ReplaceSlotEffect(int32_t index, int32_t type, bool option)
{
    CAudioEffect* effect = GetSlotEffect(index);
    if (!effect || !rootChain)
        return nullptr;
    // The switches are read before the replacement, since the old effect may be gone after it.
    bool const on = effect->IsOn(false);
    bool const bypassed = effect->IsBypassed(false);
    CAudioEffect* made = rootChain->ReplaceMemberById(effect, type, option);
    // The slot holds a plain pointer, so it takes the result even when that is null. Keeping the
    // old pointer could leave it dangling.
    standardSlots[index] = made;
    if (made) {
        made->SetOn(on, true, false);
        made->SetBypass(bypassed, true, false);
    }
    return made;
}

int32_t CMultipleEffectChainAudioObject::GetSlotTypeId(int32_t index)
{
    CAudioEffect* e = GetSlotEffect(index);
    return e ? e->GetTypeId() : 3;
}

const char* CMultipleEffectChainAudioObject::GetSlotName(int32_t index)
{
    CAudioEffect* e = GetSlotEffect(index);
    const char* name = e ? e->GetName() : nullptr;
    return name ? name : "";
}

uint32_t CMultipleEffectChainAudioObject::GetSlotStateWord(int32_t index)
{
    CAudioEffect* e = GetSlotEffect(index);
    // The empty answer lies above 0xFFFF, so it cannot be mistaken for a 16-bit state word.
    return e ? uint32_t(e->GetSwitchWord()) : kEmptySlotStateWord;
}

uint32_t CMultipleEffectChainAudioObject::SetSlotStateWord(int32_t index, uint16_t word, int32_t notify)
{
    CAudioEffect* e = GetSlotEffect(index);
    return e ? uint32_t(e->SetStateWord(word, notify > 0)) : kEmptySlotStateWord;
}

bool CMultipleEffectChainAudioObject::IsSlotActive(int32_t index)
{
    // The karaoke slot has no binding of its own. It counts as active when some active stereo
    // effect in the root chain has "karaoke" as its current preset, whatever the case of the
    // letters.
    if (index == kKaraokeSlot) {
        CAudioEffect* stereo = rootChain ? rootChain->FindFirst(171, 0) : nullptr;
        for (; stereo; stereo = rootChain->FindNext(171, 0)) {
            // The search goes by group or type, so the exact type is checked again. Flags 0 let
            // hidden members take part, unlike the search in UpdateStandardSlots.
            if (stereo->GetTypeId() != 171 || !stereo->IsActive())
                continue;
            int32_t found = -1;
            if (SameTextIgnoringCase(stereo->GetCurrentPresetName(&found), "karaoke"))
                return true;
        }
        return false;
    }
    CAudioEffect* e = GetSlotEffect(index);
    return e && e->IsActive();
}

bool CMultipleEffectChainAudioObject::SetSlotOn(int32_t index, bool on)
{
    // Karaoke is switched through the stereo slot, which is bound on demand, without a rebuild, if
    // it is still empty.
    if (index == kKaraokeSlot) {
        if (!standardSlots[kSlotStereo])
            UpdateStandardSlots(kSlotStereo, false);
        CAudioEffect* stereo = standardSlots[kSlotStereo];
        if (!stereo)
            return false;
        if (on) {
            // The preset is applied and the bypass cleared before the effect is switched on, so it
            // does not start with its old settings.
            stereo->ApplyPreset(8);
            stereo->SetBypass(false, true, false);
            return stereo->SetOn(true, true, false);
        }
        bool const done = stereo->SetOn(false, true, false);
        // Unbinding the slot means that a later rebuild of all slots leaves it empty, until it is
        // asked for by its own index or karaoke is switched on again.
        standardSlots[kSlotStereo] = nullptr;
        return done;
    }
    CAudioEffect* e = GetSlotEffect(index);
    return e ? e->SetOn(on, true, false) : false;
}

bool CMultipleEffectChainAudioObject::SetSlotBypass(int32_t index, bool bypass)
{
    CAudioEffect* e = GetSlotEffect(index);
    return e ? e->SetBypass(bypass, true, false) : false;
}

int32_t CMultipleEffectChainAudioObject::GetSlotParameterCount(int32_t index)
{
    CAudioEffect* e = GetSlotEffect(index);
    // -1 tells an empty slot from an effect that has no parameters.
    return e ? e->GetParameterCount() : -1;
}

int32_t CMultipleEffectChainAudioObject::GetSlotParameterInfo(
    int32_t index, int32_t id, float* minimum, float* maximum, float* defaultValue)
{
    CAudioEffect* e = GetSlotEffect(index);
    if (!e)
        return 0;
    // The effect writes into locals, so each output pointer may be null, and the caller's
    // variables stay untouched when the result is 0.
    float lo = 0, hi = 0, def = 0;
    int32_t const result = e->GetParameterInfo(id, &lo, &hi, &def);
    if (result != 0) {
        if (minimum)
            *minimum = lo;
        if (maximum)
            *maximum = hi;
        if (defaultValue)
            *defaultValue = def;
    }
    return result;
}

float CMultipleEffectChainAudioObject::GetSlotParameterValue(int32_t index, int32_t id)
{
    CAudioEffect* e = GetSlotEffect(index);
    return e ? e->GetParameterValue(id) : kEmptySlotValue;
}

void CMultipleEffectChainAudioObject::SetSlotParameterValue(int32_t index, int32_t id, float value, int32_t clamp)
{
    if (CAudioEffect* e = GetSlotEffect(index))
        e->SetParameterValue(id, value, true, clamp > 0);
}

float CMultipleEffectChainAudioObject::GetSlotControlValue(int32_t index, int32_t control)
{
    CAudioEffect* e = GetSlotEffect(index);
    // An empty slot reads as 0 here, not as kEmptySlotValue.
    return e ? e->GetControlPosition(control) : 0.0f;
}

int32_t CMultipleEffectChainAudioObject::SetSlotControlValue(int32_t index, int32_t control, float value)
{
    CAudioEffect* e = GetSlotEffect(index);
    return e && e->SetControlPosition(control, value) ? 1 : 0;
}

int32_t CMultipleEffectChainAudioObject::GetSlotPresetCount(int32_t index)
{
    CAudioEffect* e = GetSlotEffect(index);
    return e ? e->GetPresetCount() : -1;
}

void CMultipleEffectChainAudioObject::ApplySlotPreset(int32_t index, int32_t preset)
{
    if (CAudioEffect* e = GetSlotEffect(index))
        e->ApplyPreset(preset);
}

void CMultipleEffectChainAudioObject::ApplySlotPresetParameters(int32_t index, int32_t preset, int32_t count)
{
    if (CAudioEffect* e = GetSlotEffect(index))
        e->ApplyPresetParameters(preset, count);
}

namespace {
    // Lets the preset name getters return a string in every case. An empty string can therefore
    // mean an empty slot as well as a null name from the effect.
    const char* TextOrEmpty(const char* text) { return text ? text : ""; }
} // namespace

const char* CMultipleEffectChainAudioObject::GetSlotFirstPresetName(int32_t index)
{
    CAudioEffect* e = GetSlotEffect(index);
    return e ? TextOrEmpty(e->GetFirstPresetName()) : "";
}

const char* CMultipleEffectChainAudioObject::GetSlotNextPresetName(int32_t index)
{
    CAudioEffect* e = GetSlotEffect(index);
    return e ? TextOrEmpty(e->GetNextPresetName()) : "";
}

const char* CMultipleEffectChainAudioObject::GetSlotPresetName(int32_t index, int32_t preset)
{
    CAudioEffect* e = GetSlotEffect(index);
    return e ? TextOrEmpty(e->GetPresetName(preset)) : "";
}

const char* CMultipleEffectChainAudioObject::GetSlotCurrentPresetName(int32_t index, int32_t* found)
{
    CAudioEffect* e = GetSlotEffect(index);
    return e ? TextOrEmpty(e->GetCurrentPresetName(found)) : "";
}

const char* CMultipleEffectChainAudioObject::GetSlotCurrentPresetText(int32_t index, int32_t preset)
{
    CAudioEffect* e = GetSlotEffect(index);
    return e ? TextOrEmpty(e->GetPresetDisplayNameAt(preset)) : "";
}

// ---------------------------------------------------------------------------
// Change hooks

void CMultipleEffectChainAudioObjectWithStandardParamChangedHandling::SlotChanged(int32_t index)
{
    // The parameter hook runs first, with -1 in place of a parameter id because the change is not
    // tied to one parameter.
    OnSlotParameterChanged(index, -1);
    OnSlotChanged(index, false);
}

bool CMultipleEffectChainAudioObjectWithStandardParamChangedHandling::SetSlotType(int32_t index, int32_t type)
{
    bool const done = CMultipleEffectChainAudioObject::SetSlotType(index, type);
    if (done)
        SlotChanged(index);
    return done;
}

uint32_t CMultipleEffectChainAudioObjectWithStandardParamChangedHandling::SetSlotStateWord(
    int32_t index, uint16_t word, int32_t notify)
{
    // The hooks run only if the word really changed. For an empty slot both words are
    // kEmptySlotStateWord, so nothing is reported.
    uint32_t const before = GetSlotStateWord(index);
    uint32_t const after = CMultipleEffectChainAudioObject::SetSlotStateWord(index, word, notify);
    if (after != before)
        SlotChanged(index);
    return after;
}

void CMultipleEffectChainAudioObjectWithStandardParamChangedHandling::SetSlotParameterValue(
    int32_t index, int32_t id, float value, int32_t clamp)
{
    CMultipleEffectChainAudioObject::SetSlotParameterValue(index, id, value, clamp);
    // Reports the one parameter and does not call OnSlotChanged. The hook runs even if the value
    // was the same as before, but not for an empty slot.
    if (GetSlotEffect(index))
        OnSlotParameterChanged(index, id);
}

void CMultipleEffectChainAudioObjectWithStandardParamChangedHandling::ApplySlotPreset(int32_t index, int32_t preset)
{
    CMultipleEffectChainAudioObject::ApplySlotPreset(index, preset);
    // The hooks run without a look at the slot, so implementations must accept an index with no
    // effect behind it.
    SlotChanged(index);
}

void CMultipleEffectChainAudioObjectWithStandardParamChangedHandling::ApplySlotPresetParameters(
    int32_t index, int32_t preset, int32_t count)
{
    CMultipleEffectChainAudioObject::ApplySlotPresetParameters(index, preset, count);
    SlotChanged(index);
}

// ---------------------------------------------------------------------------
// The factory

CAudioObject* CreateAudioObject(int32_t kind, void* owner)
{
    // The owner comes without a type, so the kind alone decides the cast and must fit the object
    // passed. Null also comes back when memory runs out; otherwise the caller owns the result.
    if (!owner)
        return nullptr;
    if (kind == kAudioObjectMaster)
        return new (std::nothrow) CMasterAudioObject(static_cast<ProjektInfo*>(owner));
    if (kind == kAudioObjectEntry)
        return new (std::nothrow) CPlayListEntryAudioObject(static_cast<PlayListEntry*>(owner));
    return nullptr;
}

} // namespace vistrel
