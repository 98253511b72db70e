/*
 * Adds reverberation to interleaved stereo buffers in place, running each channel through parallel
 * damped combs, then through all-passes in series, and blending the result with the dry input.
 * ParametersChanged turns the four parameters into line lengths and gains, and has to run before
 * any audio because the size of the delay memory comes from it. All lines share one block, which
 * HaveMemory takes on demand. Positions and low-pass states carry the sound from one buffer to the
 * next, so every method that changes them or the block holds m_lock.
 */
#include "AudioEffects/Reverb.h"

#include "AudioEffects/AudioEffectState.h"
#include "AudioEffects/EasyControl.h"
#include "AudioEffects/EffectMemory.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vistrel {

namespace {

    struct ReverbPreset {
        const char* name;
        float values[4]; ///< first reflection, reverb time, mix, cut off
    };

    constexpr ReverbPreset kReverbPresets[] = {
        { "None", { 20, 1500, 0, 0.75f } },
        { "Medium", { 20, 1500, 0.5f, 0.75f } },
        { "Long", { 40, 3000, 0.5f, 0.75f } },
        { "Short", { 30, 900, 0.5f, 0.85f } },
        { "Huge", { 50, 8000, 0.5f, 0.85f } },
        { "Dark", { 35, 4500, 0.7f, 0.4f } },
        { "Metallic", { 14, 1300, 0.85f, 1 } },
    };

    // The comb spread against the first reflection, in 37ths: lines 0..11.
    constexpr int32_t kSpread[12] = { 0, 5, 11, 13, 23, 29, 37, 43, 2, 3, 7, 17 };
    constexpr float kReferenceRate = 44100.0f;
    // This is one over the square root of two.
    constexpr float kAllPassGain = 0.70710677f;
    constexpr int32_t kChunk = 256; ///< frames per kernel run

} // namespace

CReverb::CReverb(bool withDefinitions)
    : CAudioEffect(FXSW_OFF, FXF_READ | FXF_IN_PLACE)
{
    // CReverbNone passes false and adds the same four ids with its own defaults once this
    // constructor is done.
    if (withDefinitions)
        DefineFrom(10, 50, 0.5f, 0.5f, 20);
    for (const ReverbPreset& p : kReverbPresets)
        AddPresetValues(p.name, p.values, 4);
    Reset();
}

CReverb::~CReverb() { FreeMemory(); }

void CReverb::DefineFrom(float firstReflection, float reverbTime, float mix, float cutoff, float timeMinimum)
{
    AddParameter(kReverbFirstReflection, "first reflection[ms]", 1, 50, firstReflection);
    AddParameter(kReverbTime, "max. reverb time[ms]", timeMinimum, 10000, reverbTime);
    AddParameter(kReverbMix, "dry/wet mix", 0, 1, mix);
    AddParameter(kReverbCutoff, "cutoff freequency", 0, 1, cutoff);
}

void CReverb::FreeMemory()
{
    // The block goes back with the size it was taken with. m_total cannot serve here, as
    // ParametersChanged has already set it for the new lengths when it calls this.
    if (m_memory)
        FreeEffectMemory(m_memory, m_memoryBytes);
    m_memory = nullptr;
    m_memoryBytes = 0;
}

bool CReverb::IsActive()
{
    // With mix 0 the output would hold no reverb at all, so the whole computation is skipped.
    if (m_mix <= 0.0f)
        return false;
    return IsOn(false) && !IsBypassed(false);
}

bool CReverb::HaveMemory()
{
    // An existing block is accepted without comparing its size to m_total. Whoever changes the
    // lengths must free it first, or the lines would run past its end.
    if (m_memory)
        return true;
    if (m_total <= 0)
        return false;
    m_memory = static_cast<float*>(AllocEffectMemory(m_total * 4));
    if (!m_memory)
        return false;
    m_memoryBytes = m_total * 4;
    std::memset(m_memory, 0, size_t(m_memoryBytes));
    return true;
}

int32_t CReverb::SetFormat(int32_t selector, int32_t value)
{
    int32_t const result = CAudioEffect::SetFormat(selector, value);
    // A failure to get memory is ignored here, because ProcessBlock tries again and reports it.
    if (result == 0 && (selector == 4 || selector == 5) && IsActive()) {
        win::CriticalSectionGuard guard(m_lock);
        HaveMemory();
    }
    return result;
}

int32_t CReverb::OnLocalPlayStop()
{
    // The tail is lost with the block, which comes back zeroed. The positions may stay, since the
    // line lengths have not changed.
    win::CriticalSectionGuard guard(m_lock);
    FreeMemory();
    return 0;
}

int32_t CReverb::ParametersChanged(int32_t)
{
    win::CriticalSectionGuard guard(m_lock);
    // Positions restart before the lengths change; an old position could lie beyond the end of a
    // shortened line.
    std::memset(m_positions, 0, sizeof m_positions);
    std::memset(m_lowpass, 0, sizeof m_lowpass);
    // The reverb's own four values: a variant that shows other parameters
    // outside (the dark reverb) answers the getter in its own terms.
    m_firstReflection = CAudioEffect::GetParameterValue(kReverbFirstReflection);
    m_reverbTime = CAudioEffect::GetParameterValue(kReverbTime);
    m_mix = CAudioEffect::GetParameterValue(kReverbMix);
    m_cutoff = CAudioEffect::GetParameterValue(kReverbCutoff);
    if (m_firstReflection > 50.0f)
        m_firstReflection = 50.0f;
    // Values from 0 to 1 pass unchanged and can give empty lines: 0.02 ms is 0.88 of a sample,
    // which truncates to length 0.
    if (m_firstReflection < 0.0f)
        m_firstReflection = 1.0f;
    float const e = m_firstReflection * 0.001f;
    float const ninth = 1.0f / 37.0f;
    for (int32_t i = 0; i < 12; ++i)
        m_lengths[i] = int32_t(e * (float(kSpread[i]) * ninth + 1.0f) * kReferenceRate);
    // The four all-passes share one length, 0.7 of the first reflection at 44100 Hz: 20 ms gives
    // 617 samples.
    for (int32_t i = 12; i < kReverbLineCount; ++i)
        m_lengths[i] = int32_t(e * 30870.0f);
    m_reverbTime = std::clamp(m_reverbTime, 20.0f, 10000.0f);
    float const t = m_reverbTime * 0.001f;
    // One pass through a comb takes length / 44100 seconds, and the gains of all passes within the
    // reverb time multiply to 0.001, which is -60 dB. For 882 samples and 1500 ms the exponent is
    // -0.04 and the gain about 0.912. Longer lines get smaller gains, so all combs fade at the
    // same rate.
    for (int32_t i = 0; i < 12; ++i)
        m_gains[i] = std::pow(10.0f, -3.0f * float(m_lengths[i]) / (kReferenceRate * t));
    int32_t total = 0;
    for (int32_t length : m_lengths)
        total += length;
    m_total = total;
    if (m_memory) {
        // Lines of another length start on fresh memory, taken here rather
        // than by the next buffer.
        if (m_memoryBytes != total * 4) {
            FreeMemory();
            if (IsActive())
                HaveMemory();
        } else {
            std::memset(m_memory, 0, size_t(m_memoryBytes));
        }
    }
    return 1;
}

int32_t CReverb::ProcessBlock(void* buffer, int32_t bytes)
{
    // Four bytes are one 16-bit stereo frame. A float buffer of 4 to 7 bytes passes this test but
    // yields no frames below.
    if (!buffer || bytes < 4)
        return AFX_ERR_FAILED;
    if (!IsActive())
        return 0;
    win::CriticalSectionGuard guard(m_lock);
    int32_t kind = 1;
    GetFormat(3, &kind);
    bool const isFloat = kind == 2;
    // 4096 bytes are 512 float frames or 1024 16-bit frames; an incomplete frame at the end is
    // left as it is.
    int32_t const frames = (isFloat ? bytes / 4 : bytes / 2) / 2;
    if (!HaveMemory())
        return AFX_ERR_FAILED;
    float const wet = m_mix;
    float const dry = 1.0f - wet;
    float const damping = m_cutoff;

    // A tail that has died away becomes exact zeros, so no denormals build
    // up. Every value is read: a click leaves only a few in the lines, which
    // a sample of them would miss. The first one still sounding ends the
    // look.
    bool quiet = true;
    // Samples are processed on the 16-bit scale, so this threshold is far below one 16-bit step.
    for (int32_t j = 0; j < m_total && quiet; ++j)
        quiet = std::fabs(m_memory[j]) < 1e-5f;
    if (quiet) {
        std::memset(m_memory, 0, size_t(m_memoryBytes));
        // The low-pass states belong to the same tail and must go with it, or they would feed
        // small values back into the cleared lines.
        std::memset(m_lowpass, 0, sizeof m_lowpass);
    }

    ReverbLine lines[kReverbLineCount];
    float* start = m_memory;
    for (int32_t i = 0; i < kReverbLineCount; ++i) {
        // The lines lie end to end in index order, so each start is the sum of the lengths before
        // it. This must match the sum that gave m_total.
        lines[i] = ReverbLine { start, m_lengths[i], m_positions[i] };
        start += m_lengths[i];
    }
    auto* s16 = static_cast<int16_t*>(buffer);
    auto* sf = static_cast<float*>(buffer);
    float xL[kChunk], xR[kChunk], mL[kChunk], mR[kChunk];
    for (int32_t done = 0; done < frames; done += kChunk) {
        // The last run may be short: 600 frames are handled as 256, 256 and 88.
        int32_t const n = std::min(kChunk, frames - done);
        for (int32_t f = 0; f < n; ++f) {
            int32_t const i = 2 * (done + f);
            // Float input is raised to the 16-bit range, so both formats share the arithmetic and
            // limits below.
            xL[f] = isFloat ? sf[i] * 32768.0f : float(s16[i]);
            xR[f] = isFloat ? sf[i + 1] * 32768.0f : float(s16[i + 1]);
        }
        // The comb kernel adds to its output, so the sums must start at zero for each run.
        std::fill_n(mL, n, 0.0f);
        std::fill_n(mR, n, 0.0f);
        // Six combs a channel, side by side. A line shorter than one sample
        // (a first reflection set below its range) neither sounds nor stores.
        DampedCombBankAdd(mL, xL, n, lines, m_lowpass, m_gains, 6, damping);
        DampedCombBankAdd(mR, xR, n, lines + 6, m_lowpass + 6, m_gains + 6, 6, damping);
        // Averaging the six combs keeps their sum near the level of a single one.
        float const sixth = 1.0f / 6.0f;
        for (int32_t f = 0; f < n; ++f) {
            mL[f] *= sixth;
            mR[f] *= sixth;
        }
        for (int32_t i = 12; i < kReverbLineCount; ++i)
            if (lines[i].length > 0)
                AllPassRun(i < 14 ? mL : mR, n, lines[i], kAllPassGain);
        // Each side takes 80 percent of its own reverb and 20 percent of the other's. The dry part
        // comes from the copies in xL and xR, so overwriting the buffer does no harm.
        for (int32_t f = 0; f < n; ++f) {
            int32_t const i = 2 * (done + f);
            float const outL = std::clamp(wet * (0.8f * mL[f] + 0.2f * mR[f]) + dry * xL[f], -32768.0f, 32767.0f);
            float const outR = std::clamp(wet * (0.8f * mR[f] + 0.2f * mL[f]) + dry * xR[f], -32768.0f, 32767.0f);
            if (isFloat) {
                sf[i] = outL * (1.0f / 32768.0f);
                sf[i + 1] = outR * (1.0f / 32768.0f);
            } else {
                // The clamp above keeps the value within int16_t, where an out-of-range conversion
                // would be undefined; the fraction is cut off.
                s16[i] = int16_t(outL);
                s16[i + 1] = int16_t(outR);
            }
        }
    }
    // The kernels worked on local line records; without this the next buffer would start again at
    // the old positions.
    for (int32_t i = 0; i < kReverbLineCount; ++i)
        m_positions[i] = lines[i].position;
    return 0;
}

CEasyReverb::CEasyReverb(bool withDefinitions)
    : CReverb(withDefinitions)
{
}

const int32_t* CEasyReverb::SetControlPosition(int32_t axis, float position)
{
    if (axis != 0 && axis != 1)
        return CAudioEffect::SetControlPosition(axis, position);
    return MoveParameterByControl(*this, axis, axis == 0 ? kReverbMix : kReverbTime, position, false);
}

float CEasyReverb::GetControlPosition(int32_t axis)
{
    if (axis != 0 && axis != 1)
        return 0.0f;
    return ControlPositionOf(*this, axis == 0 ? kReverbMix : kReverbTime);
}

CReverbNone::CReverbNone()
    : CEasyReverb(false)
{
    // These are the values of the "None" preset.
    DefineFrom(20, 1500, 0, 0.75f, 100);
    // The Reset in the base constructor ran before these parameters existed, so it is repeated.
    Reset();
}

} // namespace vistrel
