#pragma once
// The dark reverb: the room reverb seen from outside as two parameters, a
// room size that sets the first reflection and the reverb time together,
// and the dry/wet mix. Processing is the room reverb's.

#include "AudioEffects/Reverb.h"

namespace vistrel {

class CDarkReverb : public CReverb {
public:
    CDarkReverb();

    int32_t GetTypeId() override { return 23; }
    int32_t GetObjectSize() override { return int32_t(sizeof(CDarkReverb)); }
    /// The room size back to 0, then the room reverb's reset.
    void Reset() override;

    /// The two outside parameters, by id and by position alike: position
    /// 0 is id 0 "room size", position 1 id 1 "dry/wet mix". The room
    /// reverb's own four stay inside (its processing reads them).
    int32_t GetParameterCount() override { return 2; }
    int32_t GetParameterId(int32_t index) override;
    const char* GetParameterName(int32_t id) override;
    const char* GetParameterNameByIndex(int32_t index) override { return GetParameterName(index); }
    /// Id 0 "room size" and id 1 "dry/wet mix", both 0..1 with default 0;
    /// zeros and result 0 for any other id.
    int32_t GetParameterInfo(int32_t id, float* minimum, float* maximum, float* defaultValue) override;
    int32_t GetParameterInfoByIndex(int32_t index, float* minimum, float* maximum, float* defaultValue) override
    {
        return GetParameterInfo(index, minimum, maximum, defaultValue);
    }
    /// Id 0 the stored room size, id 1 the reverb's mix.
    float GetParameterValue(int32_t id) override;
    float GetParameterValueByIndex(int32_t index) override { return GetParameterValue(index); }
    /// As SetParameterValueByIndex.
    void SetParameterValue(int32_t id, float value, bool notify = true, bool clamp = false) override;
    /// Index 0 clamps the room size into 0..1, keeps it and sets the first
    /// reflection to size x 49 + 1 ms and the reverb time to size x 9980 + 20
    /// ms; index 1 sets the reverb's mix.
    void SetParameterValueByIndex(int32_t index, float value, bool notify = true, bool clamp = false) override;
    /// The presets are the room reverb's (first reflection, reverb time,
    /// mix, cut off): one gives the room size of its first reflection,
    /// (reflection - 1) / 49, and its mix; the preset's marks as the base
    /// gives them.
    void ApplyPresetParameters(int32_t index, int32_t count) override;

    float RoomSize() const { return m_roomSize; }

private:
    void SetReverbParameter(int32_t id, float value, bool notify, bool clamp);

    float m_roomSize = 0.0f;
};

} // namespace vistrel
