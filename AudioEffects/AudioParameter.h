#pragma once
// The settings records of an effect: named float parameters, named parameter
// buffers (arrays such as noise prints and drawn curves) and presets.

#include <cstdint>

namespace vistrel {

/// What parameters and parameter buffers both carry: their own copy of the
/// name, the ids, the use count and the storage slot.
class CParameterIdentity {
public:
    CParameterIdentity(int32_t typeId, int32_t id, const char* name);
    ~CParameterIdentity();
    CParameterIdentity(const CParameterIdentity&) = delete;
    CParameterIdentity& operator=(const CParameterIdentity&) = delete;

    void AddUse() { ++useCount; }
    /// Decrements while above 0; the new count.
    int32_t DropUse();

    char* name;
    int32_t id;
    int32_t effectTypeId;
    int32_t useCount = 0;
    int32_t storageSlot = -1;
};

/// One named float parameter of an effect.
class CAudioParameter : public CParameterIdentity {
public:
    CAudioParameter(int32_t typeId, int32_t id, const char* name, float minimum, float maximum,
        float defaultValue);

    /// Stores `v`; with `clamp` a value below the minimum (or not a number)
    /// becomes the minimum and one above the maximum the maximum.
    void SetValue(float v, bool clamp);
    /// Each output optional; 1 when at least one was asked for.
    int32_t GetInfo(float* minimumOut, float* maximumOut, float* defaultOut) const;
    float GetValue() const { return value; }
    void ResetValue() { value = defaultValue; }

    float maximum;
    float minimum;
    float defaultValue;
    float value;
};

/// One named buffer of an effect; its memory is effect memory.
class CAudioParameterBuffer : public CParameterIdentity {
public:
    /// With a non-zero count and element size the data is allocated and, when
    /// `defaults` are given, a default copy too; the data is then reset. When
    /// the data cannot be had, byte and element size are 0.
    CAudioParameterBuffer(int32_t typeId, int32_t id, const char* name, int32_t elementCount,
        int32_t elementSizeBytes, const void* defaults);
    virtual ~CAudioParameterBuffer();

    /// The kind of the elements as written to files (2 float).
    virtual int32_t GetElementKind() const = 0;

    void* GetData() const { return data; }
    int32_t GetElementCount() const { return elementSize ? byteSize / elementSize : 0; }
    int32_t GetByteSize() const { return byteSize; }
    /// Copies the smaller of the two sizes; the bytes copied (0 without data,
    /// source or size).
    int32_t SetData(const void* source, int32_t bytes);
    /// As SetData into the default copy, which is allocated on first use.
    int32_t SetDefaultData(const void* source, int32_t bytes);
    /// The default contents into the data (the byte size), or zeros (0).
    int32_t ResetData();
    bool IsIndexValid(int32_t index) const { return index >= 0 && index < GetElementCount(); }
    /// The element as float, 0 for an invalid index.
    float GetFloat(int32_t index) const;

    void* data = nullptr;
    void* defaultData = nullptr;
    int32_t byteSize = 0;
    int32_t elementSize = 0;
};

class CAudioParameterFloatBuffer : public CAudioParameterBuffer {
public:
    CAudioParameterFloatBuffer(int32_t typeId, int32_t id, const char* name, int32_t elementCount,
        const float* defaults)
        : CAudioParameterBuffer(typeId, id, name, elementCount, 4, defaults)
    {
    }
    int32_t GetElementKind() const override { return 2; }
};

/// A named set of parameter values.
struct AudioEffectPreset {
    char* name; ///< 33 bytes: at most 32 characters and a terminator
    float** values; ///< one pointer per value into one float copy; null without values
    int32_t valueCount; ///< the number of value pointers
};

/// A new preset with a copy of `count` values; a name longer than 32
/// characters keeps its first 29 and "...". Null when memory runs out.
AudioEffectPreset* CreatePreset(const char* name, const float* values, int32_t count);
/// Frees the name, the values and the record; nothing for null.
void DeletePreset(AudioEffectPreset* preset);

/// The display name of preset `index` of an effect of type `typeId` with the
/// stored name `storedName`: the string-table text of the type's preset block
/// when there is one (cut to 31 characters with "..." at 28 to 30), else the
/// stored name. `out` takes 32 bytes.
void GetPresetDisplayName(int32_t typeId, int32_t index, const char* storedName, char* out);

} // namespace vistrel
