#pragma once
// The ten-band graphic equaliser of every object's and project's equaliser
// slot: ten parametric equaliser bands at fixed centre frequencies (60 Hz to
// 16 kHz, quality 1) run in series from low to high, one gain parameter per
// band ("eq band 0" to "eq band 9", -12.5 to 12.5 dB), and 15 presets.
//
// Thread: gain changes on the user-interface thread, processing on the
// refill thread; the equaliser's lock is held around every band update and
// around the whole series of bands, so a preset change lands between buffers.

#include "AudioEffects/AudioEffect.h"
#include "platform/win/Sync.h"

namespace vistrel {

class CParametricEQ;

/// The bands' centre frequencies in Hz.
inline constexpr float kGraphicEqFrequencies[10] = { 60, 170, 310, 600, 800, 1000, 3000, 6000, 12000, 16000 };

class CGraphicEQ : public CAudioEffect {
public:
    /// Switched off; the bands are created but designed only once the
    /// equaliser is switched on (or a gain changes while it is on).
    CGraphicEQ();
    ~CGraphicEQ() override;

    /// False when bypassed or off; otherwise true when any band is active
    /// (its designed gain outside +-0.1 dB).
    bool IsActive() override;
    int32_t GetTypeId() override { return 101; }
    int32_t GetObjectSize() override { return int32_t(sizeof(CGraphicEQ)); }
    int32_t OnGlobalPlayStart() override;
    int32_t OnGlobalPlayStop() override;
    /// Hands the bands this effect's sample kind and channel count, then
    /// starts them; the first failure is returned.
    int32_t OnLocalPlayStart() override;
    int32_t OnLocalPlayStop() override;
    /// Each active band in turn processes the whole buffer in place.
    void ProcessInPlace(void* buffer, int32_t bytes) override;
    /// Sets band `index`'s gain (every band's for -1) from the parameter of
    /// the same index; the band redesigns when its gain changed. Returns 1.
    int32_t ParametersChanged(int32_t index) override;

    /// Band `index` (0..9), owned by the equaliser; null outside the range.
    CParametricEQ* Band(int32_t index) const;

private:
    void UpdateBand(int32_t index);

    win::CriticalSection m_lock;
    CParametricEQ* m_bands[10] = {};
};

} // namespace vistrel
