#pragma once
// The parametric equaliser: one peaking (boost or cut) band, an all-pass
// based second-order section, followed by a volume stage. It is the effect
// of a filter slot and the band of the graphic equaliser; the filter presets
// derive from it.
//
// Thread: parameter changes on the user-interface thread, processing on the
// refill thread; both take the effect's own lock.

#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/EqSections.h"
#include "Dsp/EqualiserBand.h"
#include "platform/win/Sync.h"

namespace vistrel {

/// The parameter ids of the parametric equaliser and the filter presets.
enum : int32_t {
    kEqFrequency = 0, ///< decade exponent: centre frequency = 20 x 10^value Hz
    kEqDamping = 1, ///< gain at the centre, dB
    kEqQuality = 2,
    kEqVolume = 3, ///< dB; below 0 it counts three times
};

/// One row of a filter's parameter table.
struct ParametricEqRanges {
    float frequency[3]; ///< minimum, maximum, default
    float damping[3];
    float quality[3];
    float volume[3];
};

class CParametricEQ : public CAudioEffect {
public:
    /// Switched on. With `withDefinitions` (the factory's type 121 and the
    /// graphic equaliser's bands) adds the four parameters and resets; in
    /// every case the design starts cleared, so the section is inactive
    /// until the next `ParametersChanged`.
    explicit CParametricEQ(bool withDefinitions);
    ~CParametricEQ() override = default;

    void DefineParameters() override;
    /// Moves the parameter the axis drives (see `ControlledParameter`) to
    /// minimum + (maximum - minimum) x position / 240 with notification and
    /// returns the moved ids ending in -1; an axis that drives nothing
    /// changes nothing.
    const int32_t* SetControlPosition(int32_t axis, float position) override;
    /// The reverse mapping, truncated; 0 for an axis that drives nothing.
    float GetControlPosition(int32_t axis) override;
    /// False when the designed gain lies within +-0.1 dB; otherwise switched
    /// on and not bypassed.
    bool IsActive() override;
    int32_t GetTypeId() override { return 121; }
    int32_t GetObjectSize() override { return int32_t(sizeof(CParametricEQ)); }
    /// Clears the filter history; the coefficients stay.
    void OnReset() override;
    /// Loads the design into the running block and clears the history.
    int32_t OnLocalPlayStart() override;
    /// 16-bit or float stereo in place: the section when active, then the
    /// volume stage when the volume is not 0. Runs in any play state.
    void ProcessInPlace(void* buffer, int32_t bytes) override;
    /// Redesigns when frequency, bandwidth or gain changed; takes the volume.
    /// Always 1.
    int32_t ParametersChanged(int32_t index) override;

    /// The gain of the current design in dB (0 while cleared).
    float DesignedGainDb() const { return m_design.gain; }

    /// What `ProcessInPlace` of each of the `count` bands in turn does to
    /// `buffer`, with every band's lock held and in one pass over the
    /// buffer (each frame runs through all bands before the next frame), so
    /// that the bands' recursions overlap in the processor. Each band
    /// processes when active and scales when its volume is not 0, as alone;
    /// all bands must have the same sample format, that of `bands[0]`.
    static void ProcessInSeries(CParametricEQ* const* bands, int32_t count, void* buffer, int32_t bytes);

protected:
    /// The parameter id that easy-control `axis` moves, or -1.
    virtual int32_t ControlledParameter(int32_t axis) { return -1; }
    /// Adds the four parameters of `ranges` and resets.
    void DefineFrom(const ParametricEqRanges& ranges);
    /// Axis 0 moves "frequency", axis 1 moves `second`; -1 for another axis.
    static int32_t FrequencyAxisAnd(int32_t axis, int32_t second);

private:
    struct Design {
        float frequency = 0.0f; ///< Hz
        float bandwidth = 0.0f; ///< Hz
        float gain = 0.0f; ///< dB
        EqualiserBandDesign coefficients;
    };

    void LoadRunning();
    void ClearDesign();

    win::CriticalSection m_lock;
    EqSection m_running;
    Design m_design;
    Design m_stored;
    float m_volumeFactor = 1.0f;
};

} // namespace vistrel
