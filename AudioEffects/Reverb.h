#pragma once
// The reverb of the reverb slot: six low-pass damped combs per channel, two
// all-passes after them, a cross-mix of the two channels and a dry/wet mix.
// The line lengths are computed for 44100 Hz whatever the stream's rate.
// `CEasyReverb` adds the two front-panel controls, `CReverbNone` (the
// default member of every effect pair) other parameter defaults.
//
// Thread: parameter changes on the user-interface thread, processing on the
// refill thread; both hold the reverb's own lock. The delay memory is taken
// by the first active buffer and given back at the local play stop.

#include "AudioEffects/AudioEffect.h"
#include "Dsp/ReverbLines.h"
#include "platform/win/Sync.h"

namespace vistrel {

/// The parameter ids of the reverb.
enum : int32_t {
    kReverbFirstReflection = 0, ///< ms, 1..50
    kReverbTime = 1, ///< ms, 20..10000: the combs decay by 60 dB in this time
    kReverbMix = 2, ///< 0 dry .. 1 wet
    kReverbCutoff = 3, ///< damping of the combs, 0..1 (1: none)
};

constexpr int32_t kReverbLineCount = 16; ///< 12 combs (6 left, 6 right), 4 all-passes

class CReverb : public CAudioEffect {
public:
    /// Switched off. With `withDefinitions` (the factory's type 22) adds
    /// the four parameters; then the seven presets and a reset.
    explicit CReverb(bool withDefinitions);
    ~CReverb() override;

    /// False while the mix is 0 or below; otherwise switched on and not
    /// bypassed.
    bool IsActive() override;
    int32_t GetTypeId() override { return 22; }
    int32_t GetObjectSize() override { return int32_t(sizeof(CReverb)); }
    /// Setting the input or output format of an active reverb takes its
    /// delay memory, so that processing finds it there.
    int32_t SetFormat(int32_t selector, int32_t value) override;
    /// Gives the delay memory back.
    int32_t OnLocalPlayStop() override;
    /// The reverb over 16-bit or float stereo frames in place. -2 for a
    /// null or short buffer or when the delay memory cannot be had, else 0.
    int32_t ProcessBlock(void* buffer, int32_t bytes) override;
    /// Takes the four parameters: line lengths, comb gains, and restarts
    /// the lines (the memory is cleared, or freed when its size changes).
    int32_t ParametersChanged(int32_t id) override;

    int32_t LineLength(int32_t line) const { return m_lengths[line]; }
    float FirstReflection() const { return m_firstReflection; }
    float ReverbTime() const { return m_reverbTime; }
    bool HasDelayMemory() const { return m_memory != nullptr; }

protected:
    void DefineFrom(float firstReflection, float reverbTime, float mix, float cutoff, float timeMinimum);

private:
    void FreeMemory();
    /// The delay memory, taken (cleared) when missing; false when there is
    /// none to take. Under the lock.
    bool HaveMemory();

    win::CriticalSection m_lock;
    float* m_memory = nullptr;
    int32_t m_total = 0; ///< floats of all lines
    int32_t m_memoryBytes = 0;
    int32_t m_lengths[kReverbLineCount] = {};
    float m_gains[kReverbLineCount] = {};
    float m_lowpass[kReverbLineCount] = {};
    int32_t m_positions[kReverbLineCount] = {};
    float m_firstReflection = 0.0f;
    float m_reverbTime = 0.0f;
    float m_mix = 0.0f;
    float m_cutoff = 0.0f;
};

class CEasyReverb : public CReverb {
public:
    explicit CEasyReverb(bool withDefinitions);
    /// Axis 0 moves the mix, axis 1 the reverb time, over their ranges
    /// (positions 0..240).
    const int32_t* SetControlPosition(int32_t axis, float position) override;
    float GetControlPosition(int32_t axis) override;
    int32_t GetObjectSize() override { return int32_t(sizeof(CEasyReverb)); }
};

/// The reverb of the default effect pairs: first reflection 20 ms, reverb
/// time 1500 ms (100..10000), mix 0, cut off 0.75.
class CReverbNone : public CEasyReverb {
public:
    CReverbNone();
    int32_t GetTypeId() override { return 24; }
    int32_t GetObjectSize() override { return int32_t(sizeof(CReverbNone)); }
};

} // namespace vistrel
