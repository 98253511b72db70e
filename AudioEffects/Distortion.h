#pragma once
// The distortion family of the distortion slot. `CDistortionEff` is a
// waveshaper: below a threshold the signal is amplified by a large factor,
// above it the curve goes on with a soft square-root knee, then an output
// volume and a hard limit. `CEasyDistortion` puts a "cut off" resonator
// after the shaper; its preset classes differ only in their defaults.
//
// Thread: parameter changes on the user-interface thread, processing on the
// refill thread.

#include "AudioEffects/AudioEffect.h"
#include "Dsp/Resonator.h"

namespace vistrel {

class CDistortionEff : public CAudioEffect {
public:
    /// Switched off. With `withDefinitions` (the factory's type 61) adds
    /// "distortion", "threshold" and "volume"; then resets.
    explicit CDistortionEff(bool withDefinitions);

    /// Axis 0 moves parameter 0, axis 1 parameter 1, over their ranges
    /// (positions 0..240), with notification.
    const int32_t* SetControlPosition(int32_t axis, float position) override;
    float GetControlPosition(int32_t axis) override;
    /// False while the distortion is 0 or less; otherwise switched on and
    /// not bypassed.
    bool IsActive() override;
    int32_t GetTypeId() override { return 61; }
    int32_t GetObjectSize() override { return int32_t(sizeof(CDistortionEff)); }
    /// The shaper in place (16-bit or float, any channel count); inactive,
    /// only the volume. -3 for a null buffer or fewer than 4 bytes, else 0.
    int32_t ProcessBlock(void* buffer, int32_t bytes) override;
    /// Takes distortion, threshold and volume; always 1.
    int32_t ParametersChanged(int32_t id) override;

protected:
    /// 2^(v / 6), v the volume in dB tripled below 0.
    void TakeVolume(float volume);

    float m_distortion = 0.0f;
    float m_threshold = 0.0f; ///< dB
    float m_volume = 0.0f; ///< dB
    float m_volumeFactor = 1.0f;
};

/// The parameter defaults of a class of the `CEasyDistortion` family:
/// distortion, cut off, volume, threshold.
struct EasyDistortionDefaults {
    float distortion;
    float cutOff;
    float volume;
    float threshold;
};

class CEasyDistortion : public CDistortionEff {
public:
    /// Switched off. With `withDefinitions` adds "distortion" (0..10), "cut
    /// off" (0..1), "volume" and "threshold" with the family's defaults and
    /// resets.
    explicit CEasyDistortion(bool withDefinitions);

    /// False only while the distortion is 0 or less, the cut off 1 or more
    /// and the volume 0 dB; otherwise switched on and not bypassed.
    bool IsActive() override;
    /// Clears the resonator history; the previous cut off becomes the
    /// current one.
    int32_t OnLocalPlayStart() override;
    /// The shaper, then (cut off below 1) the resonator with the previous
    /// buffer's cut off, over 16-bit stereo frames.
    int32_t ProcessBlock(void* buffer, int32_t bytes) override;
    int32_t ParametersChanged(int32_t id) override;
    int32_t GetObjectSize() override { return int32_t(sizeof(CEasyDistortion)); }

protected:
    void DefineFrom(const EasyDistortionDefaults& defaults);

private:
    ResonatorState m_left {};
    ResonatorState m_right {};
    float m_cutOff = 1.0f;
    float m_previousCutOff = 1.0f;
};

// The preset classes: each builds with its own defaults.
class CDistortionNone : public CEasyDistortion {
public:
    CDistortionNone();
    int32_t GetTypeId() override { return 62; }
    int32_t GetObjectSize() override { return int32_t(sizeof(CDistortionNone)); }
};

class CDistortionSoft : public CEasyDistortion {
public:
    CDistortionSoft();
    int32_t GetTypeId() override { return 63; }
    int32_t GetObjectSize() override { return int32_t(sizeof(CDistortionSoft)); }
};

class CDistortionMedium : public CEasyDistortion {
public:
    CDistortionMedium();
    int32_t GetTypeId() override { return 64; }
    int32_t GetObjectSize() override { return int32_t(sizeof(CDistortionMedium)); }
};

class CDistortionHard : public CEasyDistortion {
public:
    CDistortionHard();
    int32_t GetTypeId() override { return 65; }
    int32_t GetObjectSize() override { return int32_t(sizeof(CDistortionHard)); }
};

class CDistortionWarm : public CEasyDistortion {
public:
    CDistortionWarm();
    int32_t GetTypeId() override { return 66; }
    int32_t GetObjectSize() override { return int32_t(sizeof(CDistortionWarm)); }
};

class CDistortionSweep : public CEasyDistortion {
public:
    CDistortionSweep();
    int32_t GetTypeId() override { return 67; }
    int32_t GetObjectSize() override { return int32_t(sizeof(CDistortionSweep)); }
};

} // namespace vistrel
