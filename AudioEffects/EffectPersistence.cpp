/*
 * Stores effects as nested RIFF lists and reads them back. Each effect is a list with a header
 * chunk and a data list, which holds the member effects of a chain or the parameters and user
 * blocks of a single effect; WriteRiff with WriteMembers, and ReadEffect with ReadRiff, call each
 * other to follow the nesting. A pair travels as the members of a temporary chain. Chunk positions
 * are offsets into the whole file span, so that span is handed down with each chunk. Damage at any
 * depth fails the read as a whole, and the object and project functions then drop the pair they
 * were filling.
 */
#include "AudioEffects/EffectPersistence.h"

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/EffectFactory.h"
#include "AudioEffects/EffectPairs.h"
#include "AudioEffects/NULLEffect.h"
#include "engine/core/EngineState.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "platform/ByteOrder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace vistrel {

namespace {

    // Chains inside chains are read by recursion; a damaged file could nest
    // them until the stack runs out, so reading stops at this depth (real
    // pairs nest two or three deep).
    constexpr int32_t kMaxEffectNesting = 16;

    // The name field has 20 bytes but at most 18 characters are copied, so a stored name ends in
    // at least two zero bytes.
    constexpr size_t kParameterNameBytes = 20;
    constexpr size_t kParameterNameCharacters = 18;

    float LoadF32(const uint8_t* p) { return std::bit_cast<float>(LoadLe32(p)); }

    bool IsChain(CAudioEffect* e)
    {
        // True for compounds as well, since both kinds are cast to CAudioEffChain by the callers.
        // `e` must not be null.
        int32_t const kind = e->GetContainerKind();
        return kind == kContainerChain || kind == kContainerCompound;
    }

    // The kind a buffer's elements are written with.
    uint32_t StoredBufferKind(const CAudioParameterBuffer* b)
    {
        // Kinds 5 and 8 keep their number and any other is stored as 2. The kinds 3, 6 and 9 that
        // ReadUserBlock also accepts are not produced here.
        int32_t const kind = b->GetElementKind();
        return kind == 5 || kind == 8 ? uint32_t(kind) : 2u;
    }

    // Puts `effect` into `*slot`; the effect there before is released after
    // the engine lock, so that playback never sees a half-replaced pair.
    void PutEntry(CAudioEffect** slot, CAudioEffect* effect)
    {
        // The slot takes over the caller's reference to `effect`; passing null just empties it.
        CAudioEffect* old = nullptr;
        {
            win::CriticalSectionGuard guard(EngineLock());
            old = *slot;
            *slot = effect;
        }
        if (old)
            old->Release();
    }

} // namespace

EffectChunk WholeList(std::span<const uint8_t> bytes)
{
    // Describes bytes that are the bare content of an effect list without its own list header,
    // hence the data offset of 0 and a size of the whole span.
    EffectChunk list;
    list.id = kChunkList;
    list.listType = kAudioFxList;
    list.data = 0;
    list.size = bytes.size();
    return list;
}

bool WriteParameter(EffectRiffWriter& file, CAudioEffect* effect, int32_t index)
{
    // `index` counts the effect's parameters while `id` names one; everything after this line, and
    // the file, uses the id.
    int32_t const id = effect->GetParameterId(index);
    float minimum = 0, maximum = 0, defaultValue = 0;
    if (id < 0 || !effect->GetParameterInfo(id, &minimum, &maximum, &defaultValue))
        return false;
    // Zeroed first, so the unused tail of the name field is stored as zeros.
    uint8_t record[kEffectParameterBytes] = {};
    StoreLe32(record, uint32_t(id));
    if (const char* name = effect->GetParameterName(id))
        std::memcpy(record + 4, name, std::min(std::strlen(name), kParameterNameCharacters));
    // The record holds the id at 0, the name at 4, the minimum at 4 + 20 = 24, then the maximum,
    // the default and the current value at 28, 32 and 36. Reading takes only the id and the value
    // from it.
    StoreLe32(record + 4 + kParameterNameBytes, std::bit_cast<uint32_t>(minimum));
    StoreLe32(record + 28, std::bit_cast<uint32_t>(maximum));
    StoreLe32(record + 32, std::bit_cast<uint32_t>(defaultValue));
    StoreLe32(record + 36, std::bit_cast<uint32_t>(effect->GetParameterValue(id)));
    return file.Chunk(kEffectParameter, record, sizeof record);
}

bool WriteUserBlock(EffectRiffWriter& file, const void* data, int32_t size, int32_t index, int32_t kind)
{
    // An empty block may come with a null pointer and is written with an empty data chunk.
    if (size < 0 || (size > 0 && !data))
        return false;
    size_t const list = file.OpenList(kUserBlockList);
    uint8_t header[kUserBlockHeaderBytes];
    StoreLe32(header, uint32_t(index));
    StoreLe32(header + 4, uint32_t(size));
    StoreLe32(header + 8, uint32_t(kind));
    bool ok = file.Chunk(kUserBlockHeader, header, sizeof header);
    // The call stands before `&& ok`, so the data chunk is written and the list closed even after
    // a failed header, which keeps OpenList and Close paired.
    ok = file.Chunk(kUserBlockData, data, size_t(size)) && ok;
    return file.Close(list) && ok;
}

namespace {

    bool WriteMembers(EffectRiffWriter& file, CAudioEffChain* chain)
    {
        bool ok = true;
        // The lock is held for the whole walk, nested chains included, so that the member indices
        // do not shift between two MemberAt calls.
        chain->Lock();
        for (int32_t i = 0; ok; ++i) {
            CAudioEffect* member = chain->MemberAt(i);
            if (!member)
                break;
            ok = WriteRiff(file, member);
        }
        chain->Unlock();
        return ok;
    }

    bool WriteSettings(EffectRiffWriter& file, CAudioEffect* effect, int32_t count)
    {
        bool ok = true;
        // An index without a parameter definition (the meters publish
        // values they do not store) ends the list.
        for (int32_t i = 0; i < count && ok && effect->GetParameterId(i) >= 0; ++i)
            ok = WriteParameter(file, effect, i);
        if (effect->buffers) {
            // The walk moves the list's own cursor, so the position is saved before it and
            // restored after it for whoever else is using the list.
            effect->buffers->PushCursor();
            for (CAudioParameterBuffer* b = effect->buffers->GetFirst(); b; b = effect->buffers->GetNextItem())
                ok = WriteUserBlock(file, b->GetData(), b->GetByteSize(), b->id, int32_t(StoredBufferKind(b))) && ok;
            effect->buffers->PopCursor();
        }
        // User data is numbered from 0 without gaps: the first index that answers null or an empty
        // size ends the walk.
        for (int32_t index = 0;; ++index) {
            int32_t size = 0;
            const void* data = effect->GetUserData(&size, index);
            if (!data || size <= 0)
                break;
            // Kind 0 marks user data, which ReadUserBlock hands to SetUserData instead of looking
            // for a parameter buffer.
            ok = WriteUserBlock(file, data, size, index, 0) && ok;
        }
        return ok;
    }

} // namespace

bool WriteRiff(EffectRiffWriter& file, CAudioEffect* effect)
{
    if (!effect)
        return false;
    bool const chain = IsChain(effect);
    auto* asChain = chain ? static_cast<CAudioEffChain*>(effect) : nullptr;
    // The header's count means members for a container and parameters for a single effect.
    int32_t const count = chain ? asChain->GetMemberCount() : effect->GetParameterCount();

    size_t const list = file.OpenList(kEffectList);
    // Six little-endian words: version, a zero, count, type id, switch word and flags word.
    // ReadEffect picks them up in the same order and refuses a header of another size.
    uint8_t header[kEffectHeaderBytes];
    StoreLe32(header, EffectFileVersion);
    StoreLe32(header + 4, 0);
    StoreLe32(header + 8, uint32_t(count));
    StoreLe32(header + 12, uint32_t(effect->GetTypeId()));
    StoreLe32(header + 16, effect->GetSwitchWord());
    StoreLe32(header + 20, effect->GetFlagsWord());
    bool ok = file.Chunk(kEffectHeader, header, sizeof header);

    size_t const data = file.OpenList(kEffectData);
    // The content is attempted even after a failed header, and both lists are closed in reverse
    // order of opening on every path.
    ok = (chain ? WriteMembers(file, asChain) : WriteSettings(file, effect, count)) && ok;
    ok = file.Close(data) && ok;
    return file.Close(list) && ok;
}

bool ReadParameter(std::span<const uint8_t> file, const EffectChunk& chunk, CAudioEffect* effect)
{
    // A longer record is accepted and its extra bytes are ignored.
    if (chunk.size < kEffectParameterBytes)
        return false;
    const uint8_t* record = &file[chunk.data];
    auto const id = int32_t(LoadLe32(record));
    float minimum = 0, maximum = 0, defaultValue = 0;
    // An id the effect does not have fails the read, and with it the effect and the chains around
    // it.
    if (!effect->GetParameterInfo(id, &minimum, &maximum, &defaultValue))
        return false;
    float const value = LoadF32(record + 36);
    // A value equal to the current one is not set again, so it sends no needless change through
    // the effect.
    if (value != effect->GetParameterValue(id))
        effect->SetParameterValue(id, value, true, true);
    return true;
}

bool ReadUserBlock(std::span<const uint8_t> file, const EffectChunk& list, CAudioEffect* effect)
{
    EffectChunkWalk walk(file, list);
    EffectChunk header, data;
    // The two chunks must come in this order, and the header must have exactly the expected size,
    // because the loads below read it without further checks.
    if (!walk.Next(header) || !header.Is(kUserBlockHeader) || header.size != kUserBlockHeaderBytes)
        return false;
    if (!walk.Next(data) || !data.Is(kUserBlockData))
        return false;
    const uint8_t* h = &file[header.data];
    auto const index = int32_t(LoadLe32(h));
    uint32_t const size = LoadLe32(h + 4);
    uint32_t const kind = LoadLe32(h + 8);
    // The header's size says how much to take: it must lie within the data
    // chunk that holds the block.
    if (size > data.size || size > 0x7FFFFFFFu)
        return false;
    const uint8_t* bytes = &file[data.data];
    switch (kind) {
    case 0: return effect->SetUserData(bytes, int32_t(size), index) == 0;
    case 2:
    case 5:
    case 8:
    case 3:
    case 6:
    case 9: {
        // Kinds 3, 6 and 9 carry the default data of the element kind one below: 6 sets the
        // defaults of a buffer of kind 5.
        bool const intoDefault = kind == 3 || kind == 6 || kind == 9;
        int32_t const elementKind = int32_t(intoDefault ? kind - 1 : kind);
        CAudioParameterBuffer* buffer = effect->FindParameterBuffer(index);
        // A buffer the effect does not have is passed over without failing the read.
        if (!buffer)
            return true;
        // Data of another element kind is not copied, and the buffer keeps what it has.
        if (buffer->GetElementKind() == elementKind) {
            if (intoDefault) {
                buffer->SetDefaultData(bytes, int32_t(size));
            } else {
                buffer->SetData(bytes, int32_t(size));
                // If the buffer is still smaller than the block after the first SetData, it is
                // reset and the data is offered a second time.
                if (int32_t(size) > buffer->GetByteSize()) {
                    buffer->ResetData();
                    buffer->SetData(bytes, int32_t(size));
                }
            }
        }
        // Gives back the use taken by FindParameterBuffer; a found buffer reaches this line
        // whether or not its data was taken.
        buffer->DropUse();
        return true;
    }
    // Unknown kinds are ignored, so the rest of the effect can still be read.
    default: return true;
    }
}

bool ReadRiff(
    std::span<const uint8_t> file, EffectChunkWalk& rest, CAudioEffect* effect, const EffectHeader& header, int32_t depth)
{
    EffectChunk data;
    bool ok = true;
    // `rest` already stands behind the header chunk. An effect without a data list is accepted and
    // keeps its start preset, unless the walk ended because of damage.
    if (rest.Next(data)) {
        if (data.IsList(kEffectData)) {
            EffectChunkWalk walk(file, data);
            bool const chain = IsChain(effect);
            bool const compound = effect->GetContainerKind() == kContainerCompound;
            EffectChunk ck;
            while (ok && walk.Next(ck)) {
                if (chain) {
                    // Other chunks between the members of a chain are skipped.
                    if (!ck.IsList(kEffectList))
                        continue;
                    // A member that cannot be read (a damaged parameter, an
                    // unknown type) fails the read: its chain is not kept
                    // without it in silence.
                    CAudioEffect* member = ReadEffect(file, ck, compound ? effect : nullptr, depth + 1);
                    if (!member)
                        ok = false;
                    else if (!compound)
                        static_cast<CAudioEffChain*>(effect)->Append(member);
                } else if (ck.Is(kEffectParameter)) {
                    ok = ReadParameter(file, ck, effect);
                } else if (ck.IsList(kUserBlockList)) {
                    ok = ReadUserBlock(file, ck, effect);
                }
            }
            // The loop also ends when the walk meets a damaged chunk, so reaching the end is not
            // yet a success.
            ok = ok && !walk.Damaged();
        }
    } else if (rest.Damaged()) {
        ok = false;
    }
    // Only files from the version that stores it carry a flags word to keep.
    if (header.version >= kEffectFlagsFileVersion && header.flagsWord != 0)
        effect->flagsWord = uint16_t(header.flagsWord);
    return ok;
}

CAudioEffect* ReadEffect(std::span<const uint8_t> file, const EffectChunk& list, CAudioEffect* compound, int32_t depth)
{
    // Checked before anything is created. Each level adds 1, so depth 16 is still read and 17 is
    // refused.
    if (depth > kMaxEffectNesting)
        return nullptr;
    EffectChunkWalk walk(file, list);
    EffectChunk hd;
    if (!walk.Next(hd) || !hd.Is(kEffectHeader) || hd.size != kEffectHeaderBytes)
        return nullptr;
    const uint8_t* h = &file[hd.data];
    EffectHeader header { LoadLe32(h), LoadLe32(h + 4), LoadLe32(h + 8), LoadLe32(h + 12), LoadLe32(h + 16),
        LoadLe32(h + 20) };
    auto const typeId = int32_t(header.typeId);
    CAudioEffect* effect = nullptr;
    if (compound) {
        auto* owner = static_cast<CAudioEffChain*>(compound);
        owner->Lock();
        // A compound already has its members, so the stored one is matched by type and filled in
        // place. The pointer is borrowed, which is why the failure path below does not release it.
        effect = owner->DirectMemberOfType(typeId, false);
        owner->Unlock();
    } else {
        effect = CreateAudioEffect(typeId);
    }
    if (!effect)
        return nullptr;
    // Hands over the same walk, so that ReadRiff continues with the chunk after the header.
    bool const ok = ReadRiff(file, walk, effect, header, depth);
    effect->SetStateWord(uint16_t(header.switchWord), true);
    if (!ok) {
        // A compound's member stays the compound's own.
        if (!compound)
            effect->Release();
        return nullptr;
    }
    return effect;
}

bool WriteEffectArrayChunk(EffectRiffWriter& file, CAudioEffect* const* array, int32_t count)
{
    if (!array || count <= 0)
        return true;
    // An array of nulls writes no list and counts as success.
    if (std::none_of(array, array + count, [](CAudioEffect* e) { return e != nullptr; }))
        return true;
    auto* chain = static_cast<CAudioEffChain*>(CreateAudioEffect(1));
    if (!chain)
        return false;
    bool ok = true;
    for (int32_t i = 0; i < count && ok; ++i) {
        // A placeholder effect stands in for each empty entry so that the others keep their index:
        // with entry 0 empty, chain 1 is still stored as the second member.
        CAudioEffect* member = array[i] ? array[i]->Clone(0) : new (std::nothrow) CNULLEffect();
        ok = member && chain->Append(member) == 0;
    }
    if (ok) {
        size_t const list = file.OpenList(kAudioFxList);
        ok = WriteRiff(file, chain);
        ok = file.Close(list) && ok;
    }
    // The temporary chain is released whether or not writing worked.
    chain->Release();
    return ok;
}

bool WriteEffectArray(EffectRiffWriter& file, CAudioEffect* const* array, int32_t count)
{
    if (!array || count <= 0)
        return true;
    // Writes from a copy of the pointers with a reference on each effect, so an entry replaced
    // meanwhile does not die under the writer. Clone(0) serves as taking that reference: its
    // result is dropped and the Release below balances it.
    std::vector<CAudioEffect*> held(array, array + count);
    for (CAudioEffect* e : held)
        if (e)
            e->Clone(0);
    bool const ok = WriteEffectArrayChunk(file, held.data(), count);
    for (CAudioEffect* e : held)
        if (e)
            e->Release();
    return ok;
}

bool ReadEffectArrayChunk(std::span<const uint8_t> file, const EffectChunk& list, CAudioEffect** array, int32_t count)
{
    if (!array || count <= 0)
        return false;
    // The entries are emptied before reading, so after a failure the caller finds nulls and no
    // leftovers.
    for (int32_t i = 0; i < count; ++i)
        PutEntry(&array[i], nullptr);
    EffectChunkWalk walk(file, list);
    CAudioEffect* wrapper = nullptr;
    bool ok = true;
    EffectChunk ck;
    while (ok && walk.Next(ck)) {
        // Only these two chunk types are passed over; anything else that is not an effect list
        // fails the read.
        if (ck.Is(kEffectHeader) || ck.Is(kStateTable))
            continue;
        if (!ck.IsList(kEffectList)) {
            ok = false;
            break;
        }
        // An effect list that cannot be read loses the effects it holds: the
        // read fails rather than passing over them in silence.
        CAudioEffect* read = ReadEffect(file, ck, nullptr);
        if (!read) {
            ok = false;
            break;
        }
        // With several effect lists the last one counts, and the one before it is released.
        if (wrapper)
            wrapper->Release();
        wrapper = read;
    }
    ok = ok && !walk.Damaged();
    // The pair is held by a plain chain. A compound's members are its faces,
    // which exist only inside it: taken out as the pair's chains they would
    // be written as effects that no read can make again.
    if (ok && wrapper && wrapper->GetContainerKind() == kContainerCompound)
        ok = false;
    // A single effect that is not a container leaves the array empty without being an error.
    if (ok && wrapper && IsChain(wrapper)) {
        auto* chain = static_cast<CAudioEffChain*>(wrapper);
        chain->Lock();
        for (int32_t i = 0; i < count; ++i) {
            CAudioEffect* member = chain->MemberAt(i);
            if (!member)
                break;
            // The array gets references of its own, so the members outlive the wrapper released
            // below. Members beyond `count` go with the wrapper, and with fewer members the
            // remaining entries stay null.
            PutEntry(&array[i], member->Clone(0));
        }
        chain->Unlock();
    }
    if (wrapper) {
        win::CriticalSectionGuard guard(EngineLock());
        wrapper->Release();
    }
    return ok;
}

bool ReadEffectArray(std::span<const uint8_t> file, const EffectChunk& list, CAudioEffect** array, int32_t count)
{
    if (!array || count <= 0)
        return false;
    // Reading goes into a scratch array first, so a failed read leaves the caller's entries
    // untouched.
    std::vector<CAudioEffect*> read(size_t(count), nullptr);
    bool const ok = ReadEffectArrayChunk(file, list, read.data(), count);
    // Effects that were read are placed from the front and their references move into the slots.
    // Entries after them keep what they had: with one chain read, entry 1 stays as it was.
    int32_t next = 0;
    for (CAudioEffect* e : read)
        if (e)
            PutEntry(&array[next++], e);
    return ok;
}

bool WriteObjectAudioFx(EffectRiffWriter& file, const PlayListEntry& object)
{
    // Having no pair is a success and writes nothing.
    CAudioEffect** pair = ObjectFxPair(object);
    return !pair || WriteEffectArray(file, pair, kEffectPairCount);
}

bool WriteProjectAudioFx(EffectRiffWriter& file, ProjektInfo& project)
{
    CAudioEffect** pair = ProjectFxPair(project);
    return !pair || WriteEffectArray(file, pair, kEffectPairCount);
}

bool ReadObjectAudioFx(std::span<const uint8_t> file, const EffectChunk& list, PlayListEntry* object)
{
    if (!object)
        return false;
    FreeObjectFxPair(object);
    // Starts from two empty chains, so that an entry the file does not fill still holds a chain.
    CreateObjectFxPair(object, nullptr, 0);
    CAudioEffect** pair = ObjectFxPair(*object);
    if (!pair)
        return false;
    bool const ok = ReadEffectArray(file, list, pair, kEffectPairCount);
    // Set even when reading failed, since the former pair is gone by then.
    object->flags |= kEntryChanged;
    // After a failure the two empty chains are still there; they are freed so that the object ends
    // up without a pair.
    if (!ok || std::none_of(pair, pair + kEffectPairCount, [](CAudioEffect* e) { return e != nullptr; }))
        FreeObjectFxPair(object);
    return ok;
}

bool ReadProjectAudioFx(std::span<const uint8_t> file, const EffectChunk& list, ProjektInfo* project)
{
    CAudioEffect** pair = project ? ProjectFxPair(*project) : nullptr;
    // The pair must exist beforehand; ReadAudioFxList sees to that.
    if (!pair || !ReadEffectArray(file, list, pair, kEffectPairCount))
        return false;
    // Brings the chains read back to the project defaults: foreign effects are removed first, then
    // missing ones inserted, and the ones that belong there keep their stored settings.
    RemoveNonDefaultProjectEffects(project);
    AddMissingProjectEffects(project);
    return true;
}

bool ReadAudioFxList(std::span<const uint8_t> file, const EffectChunk& list, ProjektInfo* project)
{
    if (!project)
        return false;
    // ReadProjectAudioFx refuses a project without a pair, so empty chains are put in first.
    if (!ProjectFxPair(*project))
        CreateEmptyProjectFxPair(project);
    bool const ok = ReadProjectAudioFx(file, list, project);
    CAudioEffect** pair = ProjectFxPair(*project);
    bool empty = true;
    // An entry counts as empty when it is null or a container without members.
    for (int32_t i = 0; pair && i < kEffectPairCount; ++i)
        if (pair[i] && !(IsChain(pair[i]) && static_cast<CAudioEffChain*>(pair[i])->GetMemberCount() == 0))
            empty = false;
    // A failed read drops the pair the project had before as well, since nothing restores it.
    if (!ok || empty)
        FreeProjectFxPair(project);
    return ok;
}

} // namespace vistrel
