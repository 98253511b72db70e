/*
 * Turns played buffers into held levels that are read back in dB. The analyzer gathers frames
 * across calls into a block and, once it is full, raises its held peaks and then its spectrum
 * bands; the volume meter raises its peaks straight from each buffer. Reading changes the same
 * cells: it converts a held value and lowers it in one step, so cells rise in processing, fall
 * with each poll and return to zero when playback starts or stops. The lock guards these cells,
 * while the block being gathered is touched by processing alone.
 */
#include "AudioEffects/LevelMeters.h"

#include "AudioEffects/AudioEffectState.h"
#include "AudioEffects/PeakHold.h"
#include "Dsp/FftPrimitives.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vistrel {

namespace {

    struct Band {
        int32_t upperEdge; ///< Hz
        float weight;
    };

    // The edges must rise, because Transform walks the bins once and moves on to the next band as
    // soon as an edge is passed.
    constexpr Band kBands[kAnalyzerBands] = { { 115, 0.25f }, { 240, 0.8f }, { 455, 1.2f }, { 700, 1.6f },
        { 900, 1.9f }, { 2000, 2.2f }, { 4500, 3.0f }, { 9000, 6.0f }, { 14000, 10.0f }, { 20000, 18.0f } };

    constexpr float kAnalyzerFloor = -40.0f;
    constexpr float kVolumeFloor = -70.0f;
    constexpr float kFullScale = 1.0f / 32736.0f; // single precision
    // Goes with kFullScale: (32735 + 1) / 32736 is 1, so a cell at this limit reads as 0 dB.
    constexpr float kMeterLimit = 32735.0f;

    bool IsFloatKind(CAudioEffect& effect)
    {
        int32_t kind = 1;
        effect.GetFormat(3, &kind);
        return kind == 2;
    }

    // Takes the held value, lets it fall by 12 dB, and gives it in dB.
    float ReadAndDecay(uint32_t& cell, float floor)
    {
        // The added 1 keeps an empty cell away from log10(0); it reads as the floor. A cell of
        // 32735 gives 0 dB and becomes 8183, which gives about -12 dB, then 2045 and about -24 dB.
        // The polling rate thus sets how fast a display falls, and two displays polling one cell
        // share its decay.
        uint32_t const v = cell;
        cell = v >> 2;
        return std::max(20.0f * std::log10((float(v) + 1.0f) * kFullScale), floor);
    }

    bool FillInfo(float floor, float* minimum, float* maximum, float* defaultValue)
    {
        if (minimum)
            *minimum = floor;
        if (maximum)
            *maximum = 0.0f;
        if (defaultValue)
            *defaultValue = floor;
        return true;
    }

} // namespace

CAnalyzer::CAnalyzer()
    : CAudioEffect(0, FXF_READ | FXF_IN_PLACE)
{
    SetStateWord(FXSW_OFF, true);
}

CAnalyzer::~CAnalyzer() = default;

void CAnalyzer::Reset()
{
    {
        win::CriticalSectionGuard guard(m_lock);
        std::memset(m_bands, 0, sizeof m_bands);
        std::memset(m_peaks, 0, sizeof m_peaks);
    }
    SetFlags(EFFECT_WAS_RESETED);
    ClearFlags(EFFECT_MODIFIED);
}

int32_t CAnalyzer::OnLocalPlayStart()
{
    Reset();
    return 0;
}

int32_t CAnalyzer::OnLocalPlayStop()
{
    Reset();
    return 0;
}

const char* CAnalyzer::GetParameterName(int32_t) { return ""; }

int32_t CAnalyzer::GetParameterInfo(int32_t id, float* minimum, float* maximum, float* defaultValue)
{
    if (id < 0 || id >= 22)
        return 0;
    return FillInfo(kAnalyzerFloor, minimum, maximum, defaultValue) ? 1 : 0;
}

float CAnalyzer::GetParameterValue(int32_t id)
{
    // The lock spans both the read and the decay, so a level raised by processing in between is
    // not overwritten. An id outside 0..21 decays a local zero and gives the floor.
    win::CriticalSectionGuard guard(m_lock);
    uint32_t none = 0;
    uint32_t& cell = id == 0 || id == 1 ? m_peaks[id]
        : id >= 2 && id < 12            ? m_bands[0][id - 2]
        : id >= 12 && id < 22           ? m_bands[1][id - 12]
                                        : none;
    return ReadAndDecay(cell, kAnalyzerFloor);
}

void CAnalyzer::ProcessInPlace(void* buffer, int32_t bytes)
{
    if (!buffer || bytes < 2048)
        return;
    bool const isFloat = IsFloatKind(*this);
    int32_t const frames = isFloat ? bytes / 8 : bytes / 4;
    auto* s16 = static_cast<const int16_t*>(buffer);
    auto* sf = static_cast<const float*>(buffer);
    for (int32_t f = 0; f < frames; ++f) {
        // Float samples are brought to the 16-bit scale, 0.5 becoming 16384, so that both kinds
        // share the same limit and weights.
        float const l = isFloat ? sf[2 * f] * 32768.0f : float(s16[2 * f]);
        float const r = isFloat ? sf[2 * f + 1] * 32768.0f : float(s16[2 * f + 1]);
        m_left[m_fill] = l;
        m_right[m_fill] = r;
        m_running[0] = std::max(m_running[0], std::fabs(l));
        m_running[1] = std::max(m_running[1], std::fabs(r));
        // Frames that do not fill the block wait for the next call: buffers of 512 frames complete
        // it on each fourth call.
        if (++m_fill == kAnalyzerPoints)
            Transform();
    }
}

void CAnalyzer::Transform()
{
    for (int32_t c = 0; c < 2; ++c) {
        // The cap comes before the conversion to an integer, since float samples may exceed full
        // scale.
        uint32_t const level = uint32_t(std::min(m_running[c], kMeterLimit));
        win::CriticalSectionGuard guard(m_lock);
        HoldPeakLevel(&m_peaks[c], level);
    }
    // The transforms overwrite the gathered samples with magnitudes, and run outside the lock so
    // that a reader need not wait for them.
    RealFftMagnitudes(m_right, kAnalyzerPoints);
    RealFftMagnitudes(m_left, kAnalyzerPoints);
    {
        win::CriticalSectionGuard guard(m_lock);
        int32_t rate = 44100;
        GetFormat(1, &rate);
        int32_t band = 0;
        float top[2] = { 0.0f, 0.0f };
        // Bin 0, the constant part, is skipped. f is the frequency of the bin after i, so a band
        // closes when the next bin would pass its edge: at 44100 Hz, i = 4 gives 107 and stays in
        // the 115 Hz band, i = 5 gives 129 and closes it with bins 1 to 5.
        for (int32_t i = 1; i <= kAnalyzerPoints / 2 && band < kAnalyzerBands; ++i) {
            top[0] = std::max(top[0], m_left[i]);
            top[1] = std::max(top[1], m_right[i]);
            int32_t const f = int32_t((int64_t(i) + 1) * rate / kAnalyzerPoints);
            if (f <= kBands[band].upperEdge)
                continue;
            for (int32_t c = 0; c < 2; ++c) {
                // A largest magnitude of 1000 in the first band is held as 1000 x 0.25 x 8 = 2000,
                // about -24 dB.
                float const level = std::min(top[c] * kBands[band].weight * 8.0f, kMeterLimit);
                m_bands[c][band] = std::max(m_bands[c][band], uint32_t(level));
                top[c] = 0.0f;
            }
            ++band;
        }
    }
    m_fill = 0;
    m_running[0] = m_running[1] = 0.0f;
}

CObjectVolume::CObjectVolume()
    : CAudioEffect(0, FXF_READ | FXF_IN_PLACE)
{
    SetStateWord(FXSW_OFF, true);
}

CObjectVolume::~CObjectVolume() = default;

void CObjectVolume::Reset()
{
    {
        win::CriticalSectionGuard guard(m_lock);
        std::memset(m_peaks, 0, sizeof m_peaks);
    }
    SetFlags(EFFECT_WAS_RESETED);
    ClearFlags(EFFECT_MODIFIED);
}

int32_t CObjectVolume::OnLocalPlayStart()
{
    Reset();
    return 0;
}

int32_t CObjectVolume::OnLocalPlayStop()
{
    Reset();
    return 0;
}

const char* CObjectVolume::GetParameterName(int32_t id)
{
    return id == 0 ? "left volume" : id == 1 ? "right volume" : "";
}

int32_t CObjectVolume::GetParameterInfo(int32_t id, float* minimum, float* maximum, float* defaultValue)
{
    if (id < 0 || id >= 2)
        return 0;
    return FillInfo(kVolumeFloor, minimum, maximum, defaultValue) ? 1 : 0;
}

float CObjectVolume::GetParameterValue(int32_t id)
{
    win::CriticalSectionGuard guard(m_lock);
    uint32_t none = 0;
    return ReadAndDecay(id == 0 || id == 1 ? m_peaks[id] : none, kVolumeFloor);
}

void CObjectVolume::ProcessInPlace(void* buffer, int32_t bytes)
{
    if (!buffer || bytes < 4)
        return;
    int32_t kind = 1;
    GetFormat(3, &kind);
    // These stay 0 for a sample kind other than 1 or 2, so such a buffer counts as silence.
    float top[2] = { 0.0f, 0.0f };
    if (kind == 2) {
        auto* s = static_cast<const float*>(buffer);
        for (int32_t f = 0; f < bytes / 8; ++f) {
            top[0] = std::max(top[0], std::fabs(s[2 * f] * 32768.0f));
            top[1] = std::max(top[1], std::fabs(s[2 * f + 1] * 32768.0f));
        }
    } else if (kind == 1) {
        auto* s = static_cast<const int16_t*>(buffer);
        for (int32_t f = 0; f < bytes / 4; ++f) {
            top[0] = std::max(top[0], std::fabs(float(s[2 * f])));
            top[1] = std::max(top[1], std::fabs(float(s[2 * f + 1])));
        }
    }
    win::CriticalSectionGuard guard(m_lock);
    HoldPeakLevel(&m_peaks[0], uint32_t(std::lround(top[0])));
    HoldPeakLevel(&m_peaks[1], uint32_t(std::lround(top[1])));
}

} // namespace vistrel
