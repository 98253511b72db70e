#pragma once
// The volume effect: a left and right volume in decibels with linked linear
// gains, balance and level. It keeps the values for the mixer and does not
// change audio itself.

#include "AudioEffects/AudioEffect.h"

namespace vistrel {

/// The ids the volume effect answers beyond its two stored parameters.
enum : int32_t {
    kVolumeLeftDb = 0,
    kVolumeRightDb = 1,
    kVolumeLeftGain = 2,
    kVolumeRightGain = 3,
    kVolumeBalance = 4,
    kVolumeLevel = 5,
};

class CVolume : public CAudioEffect {
public:
    /// Switched on; sets both gains with notification, so that the decibels,
    /// balance and level follow.
    CVolume(float leftGain, float rightGain);

    int32_t GetTypeId() override { return 192; }
    int32_t GetObjectSize() override { return int32_t(sizeof(CVolume)); }
    void ProcessInPlace(void*, int32_t) override { }
    int32_t GetParameterInfo(int32_t id, float* minimum, float* maximum, float* defaultValue) override;
    float GetParameterValue(int32_t id) override;
    void SetParameterValue(int32_t id, float value, bool notify = true, bool clamp = false) override;
    void SetParameterValueByIndex(int32_t index, float value, bool notify = true, bool clamp = false) override;

    float leftGain = 1.0f;
    float rightGain = 1.0f;
    float balance = 0.0f;
    int32_t level = 65535;

private:
    /// Recomputes the values linked to `id` (all set without notification).
    void Relink(int32_t id);
    void BalanceAndLevelFromDecibels();
};

} // namespace vistrel
