#pragma once
// The stereo effect of the stereo slot: a mid/side width control from mono
// through normal to side signal only, with a left and a right level.
// Its preset "Karaoke" (and `CKaraoke`, whose width starts at its maximum)
// removes what both channels have in common. It keeps the first 512 frames
// of the last processed buffer for a goniometer.
//
// Thread: parameter changes on the user-interface thread, processing on the
// refill thread; both take the effect's own lock. Drawing on the
// user-interface thread.

#include "AudioEffects/AudioEffect.h"
#include "platform/win/Sync.h"

namespace vistrel {

/// The parameter ids of the enhancer.
enum : int32_t {
    kEnhance = 0, ///< 0 mono, 100 normal, 200 side signal only
    kEnhancerLeftVol = 1, ///< dB; the minimum mutes
    kEnhancerRightVol = 2,
};

class CEnhancer : public CAudioEffect {
public:
    /// Switched off. With `withDefinitions` (the factory's type 171) adds the
    /// three parameters; resets; adds the 13 presets.
    explicit CEnhancer(bool withDefinitions);

    /// Context 0: 2048 bytes, 512 stereo frames of 16-bit samples.
    int32_t InitGraphicContexts() override;
    /// The goniometer of `data` (512 frames) into `rect` of the device
    /// context (a gdi::PixelTarget*, see gdi::DcPixels): side signal across, mid signal upwards. -3
    /// when one of them is missing, else -2.
    int32_t DrawGraphicContext(void* deviceContext, const win::RECT* rect, void* data) override;
    /// Axis 0 moves "enhance"; axis 1 is the level of the louder channel,
    /// the other keeping its distance to it.
    const int32_t* SetControlPosition(int32_t axis, float position) override;
    float GetControlPosition(int32_t axis) override;
    /// False while the width is normal and both gains are 1; otherwise
    /// switched on and not bypassed.
    bool IsActive() override;
    int32_t GetTypeId() override { return 171; }
    int32_t GetObjectSize() override { return int32_t(sizeof(CEnhancer)); }
    /// 16-bit or float stereo in place. -2 for a null or short buffer, a
    /// channel count other than 2 or another sample kind; else 0.
    int32_t ProcessBlock(void* buffer, int32_t bytes) override;
    /// Takes the gains and the width; 1 when all three ranges were read.
    int32_t ParametersChanged(int32_t id) override;

    float Width() const { return m_width; }

protected:
    void DefineFrom(float enhanceDefault);

private:
    /// The range of axis 1: the common part of both volumes' ranges within
    /// -12 .. 6 dB.
    void LevelRange(float& low, float& high);

    win::CriticalSection m_lock;
    float m_width = 0.0f; ///< -1 .. 1; 0 normal
    float m_leftGain = 1.0f;
    float m_rightGain = 1.0f;
};

class CKaraoke : public CEnhancer {
public:
    /// An enhancer whose "enhance" starts at 200.
    CKaraoke();
    int32_t GetTypeId() override { return 172; }
    int32_t GetObjectSize() override { return int32_t(sizeof(CKaraoke)); }
};

} // namespace vistrel
