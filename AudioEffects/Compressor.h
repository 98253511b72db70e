#pragma once
// The dynamics effect: a two-channel peak compressor with make-up volume
// and a noise gate, with level and gain-reduction meters. The gain of each
// channel moves linearly towards a target found from the peak of each
// segment (min(attack, release) samples long). With ratio 1 and volume 0 dB
// it passes the sound untouched. Times are measured at 44.1 kHz whatever
// the stream's rate.
//
// Thread: parameter changes and meter reads on the user-interface thread,
// processing on the refill thread; the compressor's own lock guards the
// channel states and the coefficients.

#include "AudioEffects/AudioEffect.h"
#include "platform/win/Sync.h"

namespace vistrel {

/// The parameter ids of the compressor; 6..9 are meters, read only.
enum : int32_t {
    kCompRatio = 0,
    kCompThreshold = 1, ///< dB
    kCompAttack = 2, ///< ms
    kCompRelease = 3, ///< ms
    kCompVolume = 4, ///< dB
    kCompGate = 5, ///< dB; -100 is off
    kCompPeakLeft = 6, ///< dB, -90..0
    kCompPeakRight = 7,
    kCompReductionLeft = 8, ///< dB, 0..15
    kCompReductionRight = 9,
};

/// The envelope and coefficients of one channel.
struct CompressorChannel {
    float attack; ///< samples
    float release; ///< samples
    float gate; ///< sample units
    float ratio;
    float knee; ///< threshold / ratio
    float slope; ///< w: output slope above the knee
    float offset; ///< 1 - w
    float segmentPeak;
    float previousPeak;
    float gain;
    float gainStep; ///< per sample
    int32_t segmentLength;
    int32_t samplesLeft;
};

class CCompressor : public CAudioEffect {
public:
    /// Switched off, with the six parameters and the seven presets.
    CCompressor();
    ~CCompressor() override;

    int32_t GetTypeId() override { return 81; }
    int32_t GetObjectSize() override { return int32_t(sizeof(CCompressor)); }
    /// Active while it compresses, changes the volume or feeds meters, and
    /// is switched on and not bypassed.
    bool IsActive() override;
    /// Clears both channels and recomputes the coefficients.
    void OnReset() override;
    int32_t OnLocalPlayStart() override;
    int32_t OnLocalPlayStop() override;
    /// The compressor over 16-bit or float samples in place. -8 for a null
    /// buffer or fewer than 4 bytes, -6 when it has nothing to do, else 0.
    int32_t ProcessBlock(void* buffer, int32_t bytes) override;
    int32_t GetParameterInfo(int32_t id, float* minimum, float* maximum, float* defaultValue) override;
    /// Ids 6..9 read a meter in dB and let it fall (peaks to a quarter,
    /// reductions to a half); other ids as registered, -1 when unknown.
    float GetParameterValue(int32_t id) override;
    int32_t ParametersChanged(int32_t id) override;

    const CompressorChannel& Channel(int32_t c) const { return m_channels[c]; }

protected:
    void Coefficients();
    void ResetEnvelopes();
    /// One channel of `frames` frames, `stride` samples apart.
    void RunChannel(void* first, int32_t frames, int32_t stride, bool isFloat, CompressorChannel& state,
        uint32_t& peakOut, uint32_t& reductionOut);

    win::CriticalSection m_lock;
    float m_volumeGain = 1.0f;
    uint32_t m_mode = 0;
    float m_gateParameter = -100.0f;
    CompressorChannel m_channels[2] {};
    uint32_t m_meters[4] = {}; ///< peak left, right; reduction left, right
};

/// The compressor with its two front-panel controls: 0 ratio, 1 threshold
/// (positions 0..240 over the ranges).
class CEasyCompressor : public CCompressor {
public:
    const int32_t* SetControlPosition(int32_t axis, float position) override;
    float GetControlPosition(int32_t axis) override;
    int32_t GetObjectSize() override { return int32_t(sizeof(CEasyCompressor)); }
};

/// The compressor of the default effect pairs and of the creation ids
/// 84..88 (each starting on its own preset).
class CCompressorNone : public CEasyCompressor {
public:
    int32_t GetTypeId() override { return 84; }
    int32_t GetObjectSize() override { return int32_t(sizeof(CCompressorNone)); }
};

} // namespace vistrel
