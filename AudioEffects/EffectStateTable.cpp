/*
 * Turns stored state tables into live effects: old effect numbers become type ids, and 32-bit
 * values become fractions of a parameter's range. One walk is passed through all the reads, so the
 * order of the tables counts: one for each chain of the pair, then one for the object's own slot
 * and channel gains. The object and project entry points create a missing pair first and free it
 * again when the tables cannot be applied.
 */
#include "AudioEffects/EffectStateTable.h"

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/AudioObject.h"
#include "AudioEffects/EffectFactory.h"
#include "AudioEffects/EffectPairs.h"
#include "AudioEffects/EffectPersistence.h"
#include "AudioEffects/NULLEffect.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "platform/ByteOrder.h"

#include <map>
#include <memory>
#include <new>

namespace vistrel {

// Maps ranges by a fixed offset and the rest case by case: 5 gives 20, 16 gives 39 and 72 gives
// 140. Numbers outside 1 to 83, negative ones included, give 0.
int32_t OldEffectIndexToTypeId(int32_t index)
{
    if (index >= 1 && index <= 3)
        return index;
    if (index == 4)
        return 10;
    if (index >= 5 && index <= 15)
        return index + 15;
    if (index >= 16 && index <= 32)
        return index + 23;
    if (index >= 33 && index <= 41)
        return index + 26;
    if (index >= 42 && index <= 58)
        return index + 37;
    switch (index) {
    case 59: return 99;
    case 60: return 101;
    case 69: return 139;
    case 70: return 190;
    case 71: return 191;
    case 80: return 169;
    case 81: return 171;
    case 82: return 172;
    case 83: return 192;
    default: break;
    }
    if (index >= 61 && index <= 68)
        return index + 59;
    if (index >= 72 && index <= 79)
        return index + 68;
    return 0;
}

// Skips chunks up to the next table and leaves the walk just behind it, so a further call finds
// the following one. `table` changes only on success.
bool ReadStateTable(std::span<const uint8_t> file, EffectChunkWalk& walk, StateTable& table)
{
    EffectChunk ck;
    while (walk.Next(ck))
        if (ck.Is(kStateTable))
            break;
    // When the walk ends without a table, `ck` still holds the last other chunk or its initial
    // zeros, so the id is tested again.
    if (!ck.Is(kStateTable) || ck.size < 4)
        return false;
    const uint8_t* p = &file[ck.data];
    size_t left = ck.size - 4;
    uint32_t const entryCount = LoadLe32(p);
    p += 4;
    // The counts come from the file: each must fit what the chunk holds
    // before anything is sized by it (an entry takes at least 16 bytes, a
    // pair 8).
    if (entryCount > left / 16)
        return false;
    StateTable read;
    read.entries.resize(entryCount);
    for (StateTableEntry& e : read.entries) {
        // The check on the entry count allowed for entries without pairs, but pairs use up the
        // same bytes. With 32 bytes left and two entries, two pairs in the first leave 0 for the
        // second, and the read fails.
        if (left < 16)
            return false;
        e.index = LoadLe32(p);
        e.oldId = LoadLe32(p + 4);
        e.switchWord = LoadLe32(p + 8);
        uint32_t const pairCount = LoadLe32(p + 12);
        p += 16;
        left -= 16;
        if (pairCount > left / 8)
            return false;
        e.pairs.resize(pairCount);
        for (auto& [id, value] : e.pairs) {
            id = LoadLe32(p);
            value = LoadLe32(p + 4);
            p += 8;
            left -= 8;
        }
    }
    table = std::move(read);
    return true;
}

void FreeStateTable(StateTable& table) { table.entries.clear(); }

// Builds the effects before taking the lock, then refills the chain by position. Entries whose
// index is not below the entry count are dropped. With indices 0, 2 and 2, position 1 gets a
// CNULLEffect and position 2 the later effect. A table without entries empties the chain.
bool ApplyStateTable(const StateTable& table, CAudioEffChain* chain)
{
    if (!chain)
        return false;
    auto const count = uint32_t(table.entries.size());
    std::map<uint32_t, CAudioEffect*> placed;
    for (const StateTableEntry& e : table.entries) {
        if (e.index >= count)
            continue;
        CAudioEffect* effect = CreateAudioEffect(OldEffectIndexToTypeId(int32_t(e.oldId)));
        if (!effect)
            continue;
        effect->SetStateWord(uint16_t(e.switchWord), true);
        for (size_t i = 0; i < e.pairs.size(); ++i) {
            auto const id = int32_t(e.pairs[i].first);
            float minimum = 0, maximum = 0, defaultValue = 0;
            // The first call only tests that the effect has a parameter at this position; the
            // second overwrites the limits with those of `id`, which the scaling uses.
            if (!effect->GetParameterInfoByIndex(int32_t(i), &minimum, &maximum, &defaultValue)
                || !effect->GetParameterInfo(id, &minimum, &maximum, &defaultValue))
                continue;
            // Dividing by 2 to the 32nd gives a fraction from 0 to just below 1: 0x80000000 is
            // 0.5, which in a range of 2 to 10 sets 6.
            double const scaled = double(e.pairs[i].second) / 4294967296.0;
            effect->SetParameterValue(id, float(minimum + (maximum - minimum) * scaled), true, false);
        }
        if (CAudioEffect*& slot = placed[e.index]) {
            slot->Release();
            slot = effect;
        } else {
            slot = effect;
        }
    }
    chain->Lock();
    chain->RemoveAll();
    for (uint32_t i = 0; i < count; ++i) {
        auto found = placed.find(i);
        CAudioEffect* effect = found != placed.end() ? found->second : new (std::nothrow) CNULLEffect();
        if (effect)
            chain->Append(effect);
    }
    chain->Unlock();
    return true;
}

bool ApplyStateTableToChain(std::span<const uint8_t> file, EffectChunkWalk& walk, CAudioEffChain* chain)
{
    StateTable table;
    return ReadStateTable(file, walk, table) && ApplyStateTable(table, chain);
}

bool ApplyStateTableToAudioObject(std::span<const uint8_t> file, EffectChunkWalk& walk, CAudioEffect* const* chains,
    int32_t count, CAudioObject* object)
{
    for (int32_t i = 0; i < count; ++i) {
        if (!chains[i] || chains[i]->GetContainerKind() != kContainerChain)
            return false;
        if (!ApplyStateTableToChain(file, walk, static_cast<CAudioEffChain*>(chains[i])))
            return false;
    }
    // The table of the object's own values: standard slot 4 and the
    // channel gains.
    StateTable table;
    // The chains are done by now, so a missing object, a missing table or one with fewer than two
    // entries still counts as success.
    if (!object || !ReadStateTable(file, walk, table) || table.entries.size() < 2)
        return true;
    object->RebuildRootChain();
    object->UpdateStandardSlots(kSlotReserved, false);
    double const scale = 4294967296.0;
    StateTableEntry const& slot = table.entries[0];
    int32_t type = OldEffectIndexToTypeId(int32_t(slot.oldId));
    if (type == 3)
        type = 169;
    for (auto [id, value] : slot.pairs) {
        object->SetSlotType(kSlotReserved, type);
        float minimum = 0, maximum = 0, defaultValue = 0;
        if (object->GetSlotParameterInfo(kSlotReserved, int32_t(id), &minimum, &maximum, &defaultValue))
            object->SetSlotParameterValue(
                kSlotReserved, int32_t(id), float(minimum + (maximum - minimum) * (value / scale)), 0);
    }
    // The pair's id is the channel; a value of 0x80000000 gives 0.5 * 4.5 = 2.25, and gains stay
    // within 0 to 4.5.
    for (auto [id, value] : table.entries[1].pairs)
        object->SetChannelGain(int32_t(id), float(value / scale * 4.5));
    return true;
}

namespace {

    bool IsPlainChainPair(CAudioEffect* const* pair)
    {
        for (int32_t i = 0; i < kEffectPairCount; ++i)
            if (!pair[i] || pair[i]->GetContainerKind() != kContainerChain)
                return false;
        return true;
    }

} // namespace

bool ReadObjectAudioFxState(std::span<const uint8_t> file, const EffectChunk& parent, PlayListEntry* object)
{
    if (!object)
        return false;
    bool const created = !ObjectFxPair(*object);
    if (created)
        CreateObjectFxPair(object, nullptr, 0);
    CAudioEffect** pair = ObjectFxPair(*object);
    EffectChunkWalk walk(file, parent);
    std::unique_ptr<CAudioObject> face(CreateAudioObject(kAudioObjectEntry, object));
    bool const ok
        = pair && IsPlainChainPair(pair) && ApplyStateTableToAudioObject(file, walk, pair, kEffectPairCount, face.get());
    // The face was made on the object, so it goes before the pair can be freed or its effects
    // changed; left to the end of the scope, it would outlive that.
    face.reset();
    if (!ok) {
        if (created)
            FreeObjectFxPair(object);
        return false;
    }
    RemoveNonDefaultObjectEffects(object);
    AddMissingObjectEffects(object);
    return true;
}

bool ReadProjectAudioFxState(std::span<const uint8_t> file, const EffectChunk& parent, ProjektInfo* project)
{
    if (!project)
        return false;
    bool const created = !ProjectFxPair(*project);
    if (created)
        CreateProjectFxPair(project);
    CAudioEffect** pair = ProjectFxPair(*project);
    EffectChunkWalk walk(file, parent);
    std::unique_ptr<CAudioObject> face(CreateAudioObject(kAudioObjectMaster, project));
    bool const ok
        = pair && IsPlainChainPair(pair) && ApplyStateTableToAudioObject(file, walk, pair, kEffectPairCount, face.get());
    face.reset();
    if (!ok) {
        // Only a pair made by this call is freed; one that existed before stays with the project,
        // including any chain already refilled.
        if (created)
            FreeProjectFxPair(project);
        return false;
    }
    RemoveNonDefaultProjectEffects(project);
    AddMissingProjectEffects(project);
    return true;
}

} // namespace vistrel
