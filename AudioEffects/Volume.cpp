/*
 * Keeps one stereo volume in three linked forms: decibels per channel, gain per channel, and a
 * balance with a level. Only the decibels are stored as ordinary parameters; the other ids are
 * plain members answered by the overrides. A write is clamped and stored, and with notify set
 * Relink then recomputes the other forms through writes without notify, which keeps it from
 * calling itself.
 */
#include "AudioEffects/Volume.h"

#include <algorithm>
#include <cmath>

namespace vistrel {

namespace {

    struct Range {
        float minimum, maximum, defaultValue;
    };

    // The ids 2 to 5: answered through the parameter operations, never counted
    // or stored.
    constexpr Range kLinked[] = { { 0.0f, 4.0f, 1.0f }, { 0.0f, 4.0f, 1.0f }, { -1.0f, 1.0f, 0.0f },
        { 0.0f, 262140.0f, 65535.0f } };

    // The test and the index into kLinked both need the four ids to stay consecutive and in table
    // order.
    bool IsLinked(int32_t id) { return id >= kVolumeLeftGain && id <= kVolumeLevel; }

    double DbToGain(double db) { return std::pow(10.0, db * 0.05); }

} // namespace

CVolume::CVolume(float left, float right)
    : CAudioEffect(0, FXF_READ | FXF_IN_PLACE)
{
    AddParameter(kVolumeLeftDb, "vol left dB", -50.0f, 12.0f, 0.0f);
    AddParameter(kVolumeRightDb, "vol right dB", -50.0f, 12.0f, 0.0f);
    // The decibel parameters must exist by now, because these notifying writes fill them, the
    // balance and the level through Relink.
    SetParameterValue(kVolumeLeftGain, left, true, false);
    SetParameterValue(kVolumeRightGain, right, true, false);
}

int32_t CVolume::GetParameterInfo(int32_t id, float* minimum, float* maximum, float* defaultValue)
{
    if (!minimum || !maximum || !defaultValue)
        return 0;
    if (!IsLinked(id))
        return CAudioEffect::GetParameterInfo(id, minimum, maximum, defaultValue);
    const Range& r = kLinked[id - kVolumeLeftGain];
    *minimum = r.minimum;
    *maximum = r.maximum;
    *defaultValue = r.defaultValue;
    return 1;
}

float CVolume::GetParameterValue(int32_t id)
{
    switch (id) {
    case kVolumeLeftGain: return leftGain;
    case kVolumeRightGain: return rightGain;
    case kVolumeBalance: return balance;
    case kVolumeLevel: return float(level);
    default: return CAudioEffect::GetParameterValue(id);
    }
}

void CVolume::SetParameterValue(int32_t id, float value, bool notify, bool)
{
    float lo = 0, hi = 0, def = 0;
    if (GetParameterInfo(id, &lo, &hi, &def)) {
        // NaN fails both comparisons and would be stored as it is, so it is sent to the minimum
        // explicitly.
        if (std::isnan(value) || value < lo)
            value = lo;
        else if (value > hi)
            value = hi;
    }
    switch (id) {
    case kVolumeLeftGain: leftGain = value; break;
    case kVolumeRightGain: rightGain = value; break;
    case kVolumeBalance: balance = value; break;
    case kVolumeLevel: level = int32_t(value); break;
    default: CAudioEffect::SetParameterValue(id, value, false, false); break;
    }
    if (notify)
        Relink(id);
}

void CVolume::SetParameterValueByIndex(int32_t index, float value, bool notify, bool clamp)
{
    // Numbers 2 to 5 lie past the two stored parameters and are taken as the linked ids
    // themselves.
    if (IsLinked(index)) {
        SetParameterValue(index, value, notify, false);
        return;
    }
    CAudioEffect::SetParameterValueByIndex(index, value, false, false);
    if (notify)
        Relink(GetParameterId(index));
}

void CVolume::BalanceAndLevelFromDecibels()
{
    double const a = DbToGain(GetParameterValue(kVolumeLeftDb));
    double const b = DbToGain(GetParameterValue(kVolumeRightDb));
    // Decibels are finite, so the larger gain is above zero and can divide. Left 0 dB and right -6
    // dB give gains 1 and 0.501, balance -0.499 and level 65535.
    double const m = std::max(a, b);
    SetParameterValue(kVolumeBalance, float((b - a) / m), false);
    SetParameterValue(kVolumeLevel, float(m * 65535.0), false);
}

void CVolume::Relink(int32_t id)
{
    switch (id) {
    case kVolumeLeftDb:
        SetParameterValue(kVolumeLeftGain, float(DbToGain(GetParameterValue(kVolumeLeftDb))), false);
        BalanceAndLevelFromDecibels();
        break;
    case kVolumeRightDb:
        SetParameterValue(kVolumeRightGain, float(DbToGain(GetParameterValue(kVolumeRightDb))), false);
        BalanceAndLevelFromDecibels();
        break;
    case kVolumeLeftGain:
        // Gain 0 gives minus infinity, which the write clamps to -50 dB, while leftGain itself
        // stays 0.
        SetParameterValue(kVolumeLeftDb, float(20.0 * std::log10(double(leftGain))), false);
        BalanceAndLevelFromDecibels();
        break;
    case kVolumeRightGain:
        SetParameterValue(kVolumeRightDb, float(20.0 * std::log10(double(rightGain))), false);
        BalanceAndLevelFromDecibels();
        break;
    case kVolumeBalance:
    case kVolumeLevel: {
        double const g = double(level) / 65535.0;
        // The louder channel keeps the full level and the balance only lowers the other: level
        // 65535 with balance -0.499 gives left 1 and right 0.501.
        double left = g, right = g;
        if (balance > 0)
            left = g * (1.0 - balance);
        else if (balance < 0)
            right = g * (1.0 + balance);
        SetParameterValue(kVolumeLeftDb, float(20.0 * std::log10(left)), false);
        SetParameterValue(kVolumeRightDb, float(20.0 * std::log10(right)), false);
        // Gains are read back from the clamped decibels, so balance 1 leaves the left gain at
        // about 0.00316, which is -50 dB, and not at 0.
        SetParameterValue(kVolumeLeftGain, float(DbToGain(GetParameterValue(kVolumeLeftDb))), false);
        SetParameterValue(kVolumeRightGain, float(DbToGain(GetParameterValue(kVolumeRightDb))), false);
        break;
    }
    default: break;
    }
}

} // namespace vistrel
