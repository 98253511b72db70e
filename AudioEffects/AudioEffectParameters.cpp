// The parameter, buffer, preset and state block operations of the effect base.

#include "AudioEffects/AudioEffect.h"

#include <cmath>
#include <cstring>
#include <new>

namespace vistrel {

namespace {

    // Stored parameter values run from 0 to 2^31 inclusive, so a parameter at its maximum still
    // fits in an unsigned 32-bit word.
    constexpr double kScaleRange = 2147483648.0; // 2^31

    // Linear search that returns the first match, or -1 when the id is unknown. If two parameters
    // share an id, the later one can be reached only through the ByIndex methods.
    int32_t IndexOfId(CAudioParameter* const* parameters, int32_t count, int32_t id)
    {
        for (int32_t i = 0; i < count; ++i)
            if (parameters[i]->id == id)
                return i;
        return -1;
    }

} // namespace

// Grows the array by one slot on each call. The new array is filled completely before the old one
// is released, so a failed call leaves the existing parameters as they were. Ids are not checked
// for duplicates.
int32_t CAudioEffect::AddParameter(int32_t id, const char* name, float minimum, float maximum, float defaultValue)
{
    auto* grown = new (std::nothrow) CAudioParameter*[size_t(parameterCount) + 1];
    auto* parameter = new (std::nothrow) CAudioParameter(GetTypeId(), id, name, minimum, maximum, defaultValue);
    // Both allocations are made before this single test, so either pointer may be null here;
    // deleting a null pointer does nothing. The count is capped at INT16_MAX.
    if (!grown || !parameter || parameterCount == INT16_MAX) {
        delete[] grown;
        delete parameter;
        return AFX_ERR_FAILED;
    }
    for (int32_t i = 0; i < parameterCount; ++i)
        grown[i] = parameters[i];
    grown[parameterCount] = parameter;
    delete[] parameters;
    parameters = grown;
    ++parameterCount;
    return 0;
}

// Null means that the effect has no parameters at all, while an empty string means that this id is
// not among them. Callers have to handle both.
const char* CAudioEffect::GetParameterName(int32_t id)
{
    if (parameterCount <= 0)
        return nullptr;
    int32_t const i = IndexOfId(parameters, parameterCount, id);
    return i < 0 ? "" : parameters[i]->name;
}

const char* CAudioEffect::GetParameterNameByIndex(int32_t index)
{
    if (parameterCount <= 0)
        return nullptr;
    return (index < 0 || index >= parameterCount) ? "" : parameters[index]->name;
}

// Returns 1 when the id is found and 0 otherwise. On 0 the three outputs are not written, so
// callers should initialise them first.
int32_t CAudioEffect::GetParameterInfo(int32_t id, float* minimum, float* maximum, float* defaultValue)
{
    int32_t const i = IndexOfId(parameters, parameterCount, id);
    return i < 0 ? 0 : GetParameterInfoByIndex(i, minimum, maximum, defaultValue);
}

int32_t CAudioEffect::GetParameterInfoByIndex(int32_t index, float* minimum, float* maximum, float* defaultValue)
{
    if (index < 0 || index >= parameterCount)
        return 0;
    parameters[index]->GetInfo(minimum, maximum, defaultValue);
    return 1;
}

// An unknown id yields 0.0f, which can't be told apart from a parameter whose value is zero.
float CAudioEffect::GetParameterValue(int32_t id)
{
    int32_t const i = IndexOfId(parameters, parameterCount, id);
    return i < 0 ? 0.0f : parameters[i]->GetValue();
}

float CAudioEffect::GetParameterValueByIndex(int32_t index)
{
    return (index < 0 || index >= parameterCount) ? 0.0f : parameters[index]->GetValue();
}

int32_t CAudioEffect::GetParameterId(int32_t index)
{
    return (index < 0 || index >= parameterCount) ? -1 : parameters[index]->id;
}

void CAudioEffect::SetParameterValue(int32_t id, float value, bool notify, bool clamp)
{
    int32_t const i = IndexOfId(parameters, parameterCount, id);
    // An unknown id is turned into parameterCount, an index just past the end.
    // SetParameterValueByIndex then writes no value but still updates the default and modified
    // flags.
    SetParameterValueByIndex(i < 0 ? parameterCount : i, value, notify, clamp);
}

void CAudioEffect::SetParameterValueByIndex(int32_t index, float value, bool notify, bool clamp)
{
    if (parameterCount <= 0)
        return;
    if (index >= 0 && index < parameterCount) {
        parameters[index]->SetValue(value, clamp);
        // Listeners are told only while the effect is on; the value itself is stored either way.
        if (notify && IsOn(false))
            ParametersChanged(-1);
    }
    // These flags change even when the index was out of range. Code that wants a different flag
    // state, such as ApplyPresetParameters, must set it after its last value write.
    ClearFlags(EFFECT_DEFAULT);
    SetFlags(EFFECT_MODIFIED);
}

// Buffers

int32_t CAudioEffect::AddParameterBuffer(int32_t id, const char* name, int32_t elementCount, const float* defaults)
{
    auto* buffer = new (std::nothrow) CAudioParameterFloatBuffer(GetTypeId(), id, name, elementCount, defaults);
    if (!buffer)
        return AFX_ERR_FAILED;
    // FindParameterBuffer adds a use to what it returns, so the duplicate check has to drop that
    // use again before refusing the id. The buffer already in the list stays untouched.
    if (CAudioParameterBuffer* existing = FindParameterBuffer(id)) {
        existing->DropUse();
        delete buffer;
        return AFX_ERR_FAILED;
    }
    // The list is created with the first buffer, so a null list simply means that none has been
    // added.
    if (!buffers)
        buffers = new (std::nothrow) CQNList<CAudioParameterBuffer>;
    if (!buffers) {
        delete buffer;
        return AFX_ERR_FAILED;
    }
    buffers->AddTail(buffer);
    return 0;
}

// Returns the buffer with one use added on behalf of the caller, who must balance it with DropUse.
// Null means no such id, and then there is nothing to drop.
CAudioParameterBuffer* CAudioEffect::FindParameterBuffer(int32_t id)
{
    if (!buffers)
        return nullptr;
    CAudioParameterBuffer* found = nullptr;
    // The list has one built-in cursor. Saving and restoring it lets this search run while a
    // caller is in the middle of its own walk over the same list.
    buffers->PushCursor();
    for (CAudioParameterBuffer* b = buffers->GetFirst(); b; b = buffers->GetNextItem())
        if (b->id == id) {
            found = b;
            found->AddUse();
            break;
        }
    buffers->PopCursor();
    return found;
}

int32_t CAudioEffect::GetParameterBufferSize(int32_t id)
{
    CAudioParameterBuffer* b = FindParameterBuffer(id);
    if (!b)
        return -1;
    b->DropUse();
    return b->GetByteSize();
}

bool CAudioEffect::IsParameterBufferSet(int32_t id)
{
    CAudioParameterBuffer* b = FindParameterBuffer(id);
    if (!b)
        return false;
    bool set = false;
    // Only buffers of element kind 2 are examined, and the search ends at the first value that
    // isn't zero. Any other kind is reported as not set.
    if (b->GetElementKind() == 2)
        for (int32_t i = 0; i < b->GetElementCount() && !set; ++i)
            set = b->GetFloat(i) != 0.0f;
    b->DropUse();
    return set;
}

void* CAudioEffect::GetParameterBufferData(int32_t id, int32_t minimumBytes)
{
    CAudioParameterBuffer* b = FindParameterBuffer(id);
    if (!b)
        return nullptr;
    b->DropUse();
    if (minimumBytes > 0 && b->GetByteSize() < minimumBytes)
        return nullptr;
    return b->GetData();
}

int32_t CAudioEffect::RestoreParameterBufferDefault(int32_t id)
{
    CAudioParameterBuffer* b = FindParameterBuffer(id);
    if (!b)
        return AFX_ERR_FAILED;
    b->SetDefaultData(b->GetData(), b->GetByteSize());
    b->DropUse();
    return 0;
}

// Presets

int32_t CAudioEffect::AddPresetValues(const char* name, const float* values, int32_t count)
{
    // The list is created on demand and stays in place, empty, if CreatePreset then fails.
    // PresetAt copes with both a null and an empty list.
    if (!presets)
        presets = new (std::nothrow) CQNList<AudioEffectPreset>;
    AudioEffectPreset* preset = presets ? CreatePreset(name, values, count) : nullptr;
    if (!preset)
        return AFX_ERR_FAILED;
    presets->AddTail(preset);
    return 0;
}

int32_t CAudioEffect::AddPreset(const char* name, const float* values)
{
    // The count is taken at the time of the call, so parameters added afterwards are not covered
    // by it.
    return AddPresetValues(name, values, parameterCount);
}

int32_t CAudioEffect::InsertPresetValues(int32_t position, const char* name, const float* values, int32_t count)
{
    if (!presets)
        presets = new (std::nothrow) CQNList<AudioEffectPreset>;
    AudioEffectPreset* preset = presets ? CreatePreset(name, values, count) : nullptr;
    if (!preset)
        return AFX_ERR_FAILED;
    presets->PushCursor();
    if (!presets->GetFirst()) {
        presets->AddHead(preset);
    } else {
        int32_t i = 0;
        while (i < position && presets->GetNextItem())
            ++i;
        presets->InsertAfterCursor(preset);
    }
    presets->PopCursor();
    return 0;
}

int32_t CAudioEffect::InsertPreset(int32_t position, const char* name, const float* values)
{
    return InsertPresetValues(position, name, values, parameterCount);
}

int32_t CAudioEffect::GetPresetCount() { return presets ? presets->count : 0; }

// Walks from the head on each call, so the cost grows with the index. The cursor is saved and
// restored around the walk, and an index past the end gives null.
AudioEffectPreset* CAudioEffect::PresetAt(int32_t index)
{
    if (!presets || index < 0)
        return nullptr;
    presets->PushCursor();
    AudioEffectPreset* p = presets->GetFirst();
    for (int32_t i = 0; p && i < index; ++i)
        p = presets->GetNextItem();
    presets->PopCursor();
    return p;
}

AudioEffectPreset* CAudioEffect::GetPreset(int32_t index) { return PresetAt(index); }

const char* CAudioEffect::GetFirstPresetName()
{
    // This index is shared with the display name walk. Running both walks at once makes each
    // advance the other.
    presetWalkIndex = 0;
    return GetPresetName(0);
}

const char* CAudioEffect::GetNextPresetName() { return GetPresetName(++presetWalkIndex); }

const char* CAudioEffect::GetPresetName(int32_t index)
{
    AudioEffectPreset* p = PresetAt(index);
    return p ? p->name : "";
}

// The result lives in nameBuffer, a member that the next display name call overwrites. Copy the
// text if it has to last longer.
const char* CAudioEffect::FormatPresetName(int32_t index, const char* storedName)
{
    GetPresetDisplayName(GetTypeId(), index, storedName, nameBuffer);
    return nameBuffer;
}

const char* CAudioEffect::GetFirstPresetDisplayName()
{
    presetWalkIndex = 0;
    return GetPresetDisplayNameAt(0);
}

const char* CAudioEffect::GetNextPresetDisplayName() { return GetPresetDisplayNameAt(++presetWalkIndex); }

const char* CAudioEffect::GetPresetDisplayNameAt(int32_t index)
{
    AudioEffectPreset* p = PresetAt(index);
    // A missing preset also clears nameBuffer, which wipes a name returned by an earlier call.
    if (!p) {
        nameBuffer[0] = 0;
        return nameBuffer;
    }
    return FormatPresetName(index, p->name);
}

namespace {

    // A stored value matches the current one within a relative 1e-6 (an
    // absolute 1e-6 around zero).
    bool ValuesMatch(float stored, float current)
    {
        double const c = current;
        double const v = stored;
        double const magnitude = std::fabs(c);
        if (magnitude < 1e-6)
            return std::fabs(v - c) <= 1e-6;
        if (magnitude > 1e-6)
            return std::fabs(1.0 - v / c) <= 1e-6;
        return true;
    }

} // namespace

// Returns the first preset whose leading `count` values agree with the current parameters, with
// its index in indexOut, or null and -1. With a count of 0 nothing is compared, so the first
// preset matches.
AudioEffectPreset* CAudioEffect::FindMatchingPreset(int32_t count, int32_t* indexOut)
{
    if (indexOut)
        *indexOut = -1;
    if (!presets)
        return nullptr;
    AudioEffectPreset* found = nullptr;
    int32_t index = 0;
    presets->PushCursor();
    for (AudioEffectPreset* p = presets->GetFirst(); p; p = presets->GetNextItem(), ++index) {
        bool all = true;
        for (int32_t i = 0; i < count && all; ++i) {
            // A preset that is too short or has an empty slot among the compared values can't
            // match, although ApplyPresetParameters accepts such presets and skips the gaps. The
            // loop index serves as the parameter id here, just as it does when a preset is
            // applied.
            if (!p->values || i >= p->valueCount || !p->values[i])
                all = false;
            else
                all = ValuesMatch(*p->values[i], GetParameterValue(i));
        }
        if (all) {
            // Leaving by break skips the loop's ++index, so index still belongs to the preset that
            // was found.
            found = p;
            break;
        }
    }
    presets->PopCursor();
    if (found && indexOut)
        *indexOut = index;
    return found;
}

const char* CAudioEffect::GetMatchingPresetName(int32_t count, int32_t* indexOut)
{
    AudioEffectPreset* p = FindMatchingPreset(count, indexOut);
    return p ? p->name : "";
}

const char* CAudioEffect::GetCurrentPresetName(int32_t* indexOut)
{
    return GetMatchingPresetName(parameterCount, indexOut);
}

const char* CAudioEffect::GetMatchingPresetDisplayName(int32_t count, int32_t* indexOut)
{
    int32_t index = -1;
    AudioEffectPreset* p = FindMatchingPreset(count, &index);
    if (indexOut)
        *indexOut = index;
    if (!p) {
        nameBuffer[0] = 0;
        return nameBuffer;
    }
    return FormatPresetName(index, p->name);
}

const char* CAudioEffect::GetCurrentPresetDisplayName(int32_t* indexOut)
{
    return GetMatchingPresetDisplayName(parameterCount, indexOut);
}

void CAudioEffect::ApplyPresetParameters(int32_t index, int32_t count)
{
    AudioEffectPreset* p = PresetAt(index);
    if (!p)
        return;
    // Empty slots leave their parameters as they are. Values are written with notification and
    // without clamping, using the slot number as the parameter id.
    for (int32_t i = 0; i < count && i < p->valueCount; ++i)
        if (p->values && p->values[i])
            SetParameterValue(i, *p->values[i], true, false);
    // This must follow the loop, because each value write clears EFFECT_DEFAULT and sets
    // EFFECT_MODIFIED. Setting the flags earlier would lose them.
    if (index == 1)
        SetFlags(EFFECT_DEFAULT);
    if (index == 0) {
        SetFlags(EFFECT_WAS_RESETED);
        ClearFlags(EFFECT_MODIFIED);
    }
}

void CAudioEffect::ApplyPreset(int32_t index) { ApplyPresetParameters(index, parameterCount); }

void CAudioEffect::DeleteAllPresets()
{
    if (!presets)
        return;
    // GetFirst puts the cursor on the head, so RemoveCurrent unlinks the very preset that is freed
    // next. The empty list object itself is kept for later additions.
    while (AudioEffectPreset* p = presets->GetFirst()) {
        presets->RemoveCurrent();
        DeletePreset(p);
    }
}

// State blocks

uint32_t CAudioEffect::ScaledParameter(int32_t index)
{
    // Maps the current value linearly from its range to 0..2^31. With a range of -10 to 10 and a
    // value of 5, the result is 15 / 20 * 2^31 = 1610612736, which SetStateBlock turns back into
    // 5.
    float lo = 0, hi = 0, def = 0;
    int32_t const id = GetParameterId(index);
    if (!GetParameterInfo(id, &lo, &hi, &def))
        return 0;
    double v = GetParameterValue(id);
    // Values can be stored unclamped, so they are forced into the range here. NaN becomes the
    // minimum, since it would slip through both comparisons.
    if (std::isnan(v) || v < lo)
        v = lo;
    if (v > hi)
        v = hi;
    double const range = double(hi) - double(lo);
    // Written as a negated test so that a NaN range is refused along with an empty or reversed
    // one, before the division.
    if (!(range > 0))
        return 0;
    return uint32_t(std::llround((v - lo) / range * kScaleRange));
}

// Builds the block in a vector owned by the effect. The returned pointer is valid until the next
// call, which refills and may move that storage.
const uint32_t* CAudioEffect::GetStateBlock(int32_t* wordCountOut)
{
    int32_t const n = GetParameterCount();
    int32_t userSize = 0;
    const void* user = GetUserData(&userSize, 0);
    if (!user)
        userSize = 0;
    // User bytes are rounded up to whole words and preceded by one word for their exact size. With
    // 2 parameters and 5 user bytes the total is 5 + 4 + 1 + 2 = 12 words: the size is in word 9
    // and the data in words 10 and 11.
    size_t const userWords = userSize > 0 ? (size_t(userSize) + 3) / 4 : 0;
    size_t const total = 5 + 2 * size_t(n) + (userSize > 0 ? 1 + userWords : 0);
    if (!stateBlock)
        stateBlock = new std::vector<uint32_t>;
    std::vector<uint32_t>& b = *stateBlock;
    // Zeroing first gives the padding after the last user byte a fixed value.
    b.assign(total, 0);
    b[0] = uint32_t(total);
    b[1] = uint32_t(GetTypeId());
    b[2] = switchWord;
    b[3] = uint32_t(n);
    b[4] = uint32_t(2 * n);
    for (int32_t i = 0; i < n; ++i) {
        b[5 + 2 * size_t(i)] = uint32_t(i);
        b[6 + 2 * size_t(i)] = ScaledParameter(i);
    }
    if (userSize > 0) {
        b[5 + 2 * size_t(n)] = uint32_t(userSize);
        std::memcpy(&b[6 + 2 * size_t(n)], user, size_t(userSize));
    }
    if (wordCountOut)
        *wordCountOut = int32_t(total);
    return b.data();
}

int32_t CAudioEffect::SetStateBlock(const uint32_t* block, int32_t availableWords)
{
    if (!block)
        return AFX_ERR_NULL;
    if (availableWords < 1)
        return AFX_ERR_FAILED;
    uint32_t const words = block[0];
    // A block that claims more words than its holder has is cut: refuse it
    // before anything changes.
    if (words < 5 || words > uint32_t(availableWords))
        return AFX_ERR_FAILED;
    uint32_t pos = 5;
    uint32_t const n = block[3];
    // Parameters are restored only if both their count and the effect type agree. The sum is done
    // in 64 bits so that a huge count in the block can't wrap around and pass the length test.
    if (n == uint32_t(GetParameterCount()) && block[1] == uint32_t(GetTypeId()) && words >= 5 + 2 * uint64_t(n)) {
        SetStateWord(uint16_t(block[2]), true);
        for (uint32_t i = 0; i < n; ++i) {
            // Each pair must carry its own index in ascending order. A mismatch stops the restore,
            // but the state word and the parameters before it have already been changed.
            if (pos + 1 >= words || block[pos] != i)
                return AFX_ERR_FAILED;
            float lo = 0, hi = 0, def = 0;
            GetParameterInfoByIndex(int32_t(i), &lo, &hi, &def);
            // Anything above 2^31 counts as the maximum, so the result stays within the
            // parameter's range and needs no clamping when it is set.
            double const scaled = block[pos + 1] < 0x80000000u ? double(block[pos + 1]) : kScaleRange;
            SetParameterValueByIndex(int32_t(i), float(lo + (double(hi) - double(lo)) * scaled / kScaleRange), true,
                false);
            pos += 2;
        }
    }
    // If the header didn't match, pos is still 5. In a block from GetStateBlock that has
    // parameters, this word is the first parameter index, 0, so the call ends here with success
    // and no change.
    if (pos < words) {
        uint32_t const size = block[pos];
        if (size == 0)
            return 0;
        // The declared byte size, rounded up to words, must fit in what is left after the size
        // word. The 64-bit sum keeps sizes close to the 32-bit limit from wrapping to a small
        // number.
        if ((uint64_t(size) + 3) / 4 > words - pos - 1)
            return AFX_ERR_FAILED;
        return SetUserData(&block[pos + 1], int32_t(size), 0);
    }
    return 0;
}

// The base effect has no user data: null and size 0 make GetStateBlock leave out the whole user
// section.
const void* CAudioEffect::GetUserData(int32_t* sizeOut, int32_t)
{
    if (sizeOut)
        *sizeOut = 0;
    return nullptr;
}

int32_t CAudioEffect::SetUserData(const void*, int32_t, int32_t) { return 0; }

} // namespace vistrel
