#pragma once
// The two measuring effects: they leave the sound as it is and publish
// levels as read-only parameters in dB, so any display polls them like
// parameters. Each reading lets the held value fall to a quarter (12 dB).
// `CAnalyzer` (the master's analyzer slot) holds the peak of each channel
// and ten spectrum bands per channel from 2048-point transforms;
// `CObjectVolume` (every object's volume slot) holds the peak of each
// channel.
//
// Thread: processing on the refill thread, reading on the user-interface
// thread; the held values are raised and read under the effect's own lock.

#include "AudioEffects/AudioEffect.h"
#include "platform/win/Sync.h"

namespace vistrel {

constexpr int32_t kAnalyzerBands = 10;
constexpr int32_t kAnalyzerPoints = 2048;

class CAnalyzer : public CAudioEffect {
public:
    /// Switched off: it measures only once switched on.
    CAnalyzer();
    ~CAnalyzer() override;

    int32_t GetTypeId() override { return 190; }
    int32_t GetObjectSize() override { return int32_t(sizeof(CAnalyzer)); }
    /// Clears the held peaks and bands (not the block being gathered).
    void Reset() override;
    int32_t OnLocalPlayStart() override;
    int32_t OnLocalPlayStop() override;
    /// Gathers frames (16-bit or float stereo); every 2048 frames the peaks
    /// and the bands are raised. Buffers below 2048 bytes are ignored.
    void ProcessInPlace(void* buffer, int32_t bytes) override;
    /// 22: 0 left peak, 1 right peak, 2..11 left bands, 12..21 right bands.
    int32_t GetParameterCount() override { return 22; }
    const char* GetParameterName(int32_t id) override;
    int32_t GetParameterInfo(int32_t id, float* minimum, float* maximum, float* defaultValue) override;
    /// The held value in dB (at least -40), which then falls to a quarter.
    float GetParameterValue(int32_t id) override;
    void SetParameterValue(int32_t, float, bool = true, bool = false) override { }
    void SetParameterValueByIndex(int32_t, float, bool = true, bool = false) override { }
    int32_t ParametersChanged(int32_t) override { return 1; }

private:
    void Transform();

    win::CriticalSection m_lock;
    float m_left[kAnalyzerPoints + 2] = {};
    float m_right[kAnalyzerPoints + 2] = {};
    uint32_t m_bands[2][kAnalyzerBands] = {};
    uint32_t m_peaks[2] = {};
    int32_t m_fill = 0;
    float m_running[2] = {};
};

class CObjectVolume : public CAudioEffect {
public:
    /// Switched off: it measures only once switched on.
    CObjectVolume();
    ~CObjectVolume() override;

    int32_t GetTypeId() override { return 191; }
    int32_t GetObjectSize() override { return int32_t(sizeof(CObjectVolume)); }
    void Reset() override;
    int32_t OnLocalPlayStart() override;
    int32_t OnLocalPlayStop() override;
    /// Raises the held peak of each channel (16-bit or float stereo).
    void ProcessInPlace(void* buffer, int32_t bytes) override;
    /// 2: 0 "left volume", 1 "right volume".
    int32_t GetParameterCount() override { return 2; }
    const char* GetParameterName(int32_t id) override;
    int32_t GetParameterInfo(int32_t id, float* minimum, float* maximum, float* defaultValue) override;
    /// The held value in dB (at least -70), which then falls to a quarter.
    float GetParameterValue(int32_t id) override;
    void SetParameterValue(int32_t, float, bool = true, bool = false) override { }
    void SetParameterValueByIndex(int32_t, float, bool = true, bool = false) override { }
    int32_t ParametersChanged(int32_t) override { return 1; }

private:
    win::CriticalSection m_lock;
    uint32_t m_peaks[2] = {};
};

} // namespace vistrel
