/*
 * Holds the settings of effects: float values with limits, raw data blocks with an optional
 * default copy, and named presets, and picks the text shown for a preset. Values and blocks share
 * a base that owns a heap copy of the name. A block's byteSize is fixed once its data is allocated
 * and bounds every later copy, reset and free. Presets come from CreatePreset and go back through
 * DeletePreset, which depends on how the value pointers were laid out. Nothing here takes a lock.
 */
#include "AudioEffects/AudioParameter.h"

#include "AudioEffects/EffectMemory.h"
#include "platform/Text.h"
#include "resources/StringTable.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string_view>
#include <strings.h>

namespace vistrel {

namespace {

    // A null name becomes an empty string on the heap, so the destructor has an array to delete in
    // either case.
    char* CopyName(const char* name)
    {
        size_t const n = name ? std::strlen(name) : 0;
        char* copy = new char[n + 1];
        if (n)
            std::memcpy(copy, name, n);
        copy[n] = 0;
        return copy;
    }

} // namespace

CParameterIdentity::CParameterIdentity(int32_t typeId, int32_t id_, const char* name_)
    : name(CopyName(name_))
    , id(id_)
    , effectTypeId(typeId)
{
}

CParameterIdentity::~CParameterIdentity() { delete[] name; }

// Reaching 0 deletes nothing; the caller acts on the returned count. A call at 0 stays at 0.
int32_t CParameterIdentity::DropUse()
{
    if (useCount > 0)
        --useCount;
    return useCount;
}

CAudioParameter::CAudioParameter(int32_t typeId, int32_t id_, const char* name_, float minimum_,
    float maximum_, float defaultValue_)
    : CParameterIdentity(typeId, id_, name_)
    , maximum(maximum_)
    , minimum(minimum_)
    , defaultValue(defaultValue_)
    , value(defaultValue_)
{
}

void CAudioParameter::SetValue(float v, bool clamp)
{
    if (clamp) {
        // NaN compares false with both limits and would slip through, hence its own test. Without
        // clamp even NaN is stored as given.
        if (std::isnan(v) || v < minimum)
            v = minimum;
        else if (v > maximum)
            v = maximum;
    }
    value = v;
}

int32_t CAudioParameter::GetInfo(float* minimumOut, float* maximumOut, float* defaultOut) const
{
    if (minimumOut)
        *minimumOut = minimum;
    if (maximumOut)
        *maximumOut = maximum;
    if (defaultOut)
        *defaultOut = defaultValue;
    return (minimumOut || maximumOut || defaultOut) ? 1 : 0;
}

CAudioParameterBuffer::CAudioParameterBuffer(int32_t typeId, int32_t id_, const char* name_,
    int32_t elementCount, int32_t elementSizeBytes, const void* defaults)
    : CParameterIdentity(typeId, id_, name_)
{
    // Dividing avoids overflow in the product below: with 4-byte elements the limit is 536870911,
    // so a count of 536870912 is refused.
    if (elementCount <= 0 || elementSizeBytes <= 0 || elementCount > INT32_MAX / elementSizeBytes)
        return;
    int32_t const bytes = elementCount * elementSizeBytes;
    data = AllocEffectMemory(bytes);
    if (!data)
        return;
    // Must be set before the two calls below, since SetDefaultData refuses to work while byteSize
    // is 0 and ResetData takes its length from it.
    byteSize = bytes;
    elementSize = elementSizeBytes;
    if (defaults)
        SetDefaultData(defaults, bytes);
    ResetData();
}

CAudioParameterBuffer::~CAudioParameterBuffer()
{
    // Both blocks were allocated with byteSize, so it must not change while they exist.
    FreeEffectMemory(data, byteSize);
    FreeEffectMemory(defaultData, byteSize);
}

int32_t CAudioParameterBuffer::SetData(const void* source, int32_t bytes)
{
    if (!data || !source || bytes <= 0 || byteSize <= 0)
        return 0;
    // A longer source is cut; a shorter one leaves the rest of the data as it was.
    int32_t const n = bytes < byteSize ? bytes : byteSize;
    std::memmove(data, source, size_t(n));
    return n;
}

int32_t CAudioParameterBuffer::SetDefaultData(const void* source, int32_t bytes)
{
    if (!source || bytes <= 0 || byteSize <= 0)
        return 0;
    // Allocated at the full byteSize even when fewer bytes are given, because ResetData copies
    // that many.
    if (!defaultData)
        defaultData = AllocEffectMemory(byteSize);
    if (!defaultData)
        return 0;
    int32_t const n = bytes < byteSize ? bytes : byteSize;
    std::memmove(defaultData, source, size_t(n));
    return n;
}

// A return of 0 does not mean that nothing happened: it also follows zeroing the data when there
// is no default copy.
int32_t CAudioParameterBuffer::ResetData()
{
    if (!data)
        return 0;
    if (defaultData) {
        std::memcpy(data, defaultData, size_t(byteSize));
        return byteSize;
    }
    std::memset(data, 0, size_t(byteSize));
    return 0;
}

float CAudioParameterBuffer::GetFloat(int32_t index) const
{
    if (!IsIndexValid(index) || elementSize != 4)
        return 0.0f;
    float v;
    // Copying the bytes avoids reading the untyped block through a float pointer.
    std::memcpy(&v, static_cast<const char*>(data) + size_t(index) * 4, 4);
    return v;
}

AudioEffectPreset* CreatePreset(const char* name, const float* values, int32_t count)
{
    auto* preset = new (std::nothrow) AudioEffectPreset {};
    if (!preset)
        return nullptr;
    // The zero fill supplies the terminator, as a name of up to 32 bytes is copied below without
    // one.
    preset->name = new (std::nothrow) char[33] {};
    if (!preset->name) {
        delete preset;
        return nullptr;
    }
    std::string_view text = name ? name : "";
    if (text.size() > 32) {
        // Cut on a character boundary so the stored name stays valid UTF-8.
        size_t const keep = Utf8CutLength(text, 29);
        std::memcpy(preset->name, text.data(), keep);
        // The 4 bytes include the terminator: 29 kept, 3 dots and the zero fill all 33.
        std::memcpy(preset->name + keep, "...", 4);
    } else {
        std::memcpy(preset->name, text.data(), text.size());
    }
    if (values && count > 0) {
        auto* copy = new (std::nothrow) float[size_t(count)];
        auto* pointers = new (std::nothrow) float*[size_t(count)];
        // Either allocation may have failed alone; delete[] accepts the null one, and the whole
        // preset is given up.
        if (!copy || !pointers) {
            delete[] copy;
            delete[] pointers;
            delete[] preset->name;
            delete preset;
            return nullptr;
        }
        for (int32_t i = 0; i < count; ++i) {
            copy[i] = values[i];
            // values[0] has to keep pointing at the start of the copy, because DeletePreset frees
            // the floats through it.
            pointers[i] = copy + i;
        }
        preset->values = pointers;
        preset->valueCount = count;
    }
    return preset;
}

void DeletePreset(AudioEffectPreset* preset)
{
    if (!preset)
        return;
    if (preset->values) {
        delete[] preset->values[0];
        delete[] preset->values;
    }
    delete[] preset->name;
    delete preset;
}

namespace {

    // The noise prints whose presets have texts of their own, in string order.
    constexpr const char* kNoisePrintNames[] = { "TapeNoise_Weak", "TapeNoise_Strong", "Buzz_Hiss_1",
        "Buzz_Hiss_2", "Buzz_50Hz_Deep_1", "Buzz_50Hz_Deep_2", "Buzz_50Hz_Bright_1", "Buzz_50Hz_Bright_2",
        "Mains_Humm_50Hz", "Recorder" };

    // Most types add the index to the start of their block, so type 101 with index 3 gives 40028.
    // Type 200 ignores the index and matches the stored name without regard to case: "buzz_hiss_1"
    // is entry 2 and gives 40077. 0 means no string.
    int32_t PresetStringId(int32_t typeId, int32_t index, const char* storedName)
    {
        switch (typeId) {
        case 81:
        case 84:
        case 85: return 40125 + index;
        case 101: return 40025 + index;
        case 171: return 40050 + index;
        case 201: return 40100 + index;
        case 200:
            for (int32_t r = 0; r < 10; ++r)
                if (storedName && strncasecmp(storedName, kNoisePrintNames[r], 32) == 0)
                    return 40075 + r;
            return 0;
        default: return 0;
        }
    }

} // namespace

void GetPresetDisplayName(int32_t typeId, int32_t index, const char* storedName, char* out)
{
    if (!out)
        return;
    int32_t const stringId = PresetStringId(typeId, index, storedName);
    if (stringId > 0) {
        std::optional<std::string> text = res::LoadString(uint32_t(stringId));
        // A missing string or the placeholder text "Reserved" falls through to the stored name.
        if (text && *text != "Reserved") {
            std::string t = *text;
            // A 40-byte text ends up as 28 bytes and three dots, which with the terminator fills
            // the 32 bytes of out.
            if (t.size() > 31) {
                t.resize(31);
                t[28] = t[29] = t[30] = '.';
            }
            std::memcpy(out, t.c_str(), t.size() + 1);
            return;
        }
    }
    // The stored name fits the 32 bytes of the output (presets hold at most 32 characters).
    CopyTextField(out, 32, storedName ? storedName : "");
}

} // namespace vistrel
