/*
 * Compresses or scales 16-bit or float audio in place and keeps decaying peak and reduction
 * meters. Coefficients turns the parameters into per-channel constants and into the mode bits that
 * choose the path in ProcessBlock. With a ratio above 1, RunChannel works in segments: the peak of
 * a finished segment sets a target gain, toward which the gain then moves in equal steps per
 * sample. Reading a meter through GetParameterValue switches measuring on, and ProcessBlock lets
 * it lapse again. Coefficients and ResetEnvelopes rely on the caller holding m_lock.
 */
#include "AudioEffects/Compressor.h"

#include "AudioEffects/AudioEffectState.h"
#include "AudioEffects/EasyControl.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vistrel {

namespace {

    enum : uint32_t {
        kModeCompress = 0x1,
        kModeMeters = 0x2,
        kModeVolumeOnly = 0x4,
    };

    struct CompressorPreset {
        const char* name;
        float values[6]; ///< ratio, threshold, attack, release, volume, gate
    };

    constexpr CompressorPreset kCompressorPresets[] = {
        { "None", { 1.0f, -6.0f, 20, 100, 0.0f, -100 } },
        { "Normal", { 2.0f, -6.0f, 20, 100, 0.0f, -100 } },
        { "Hard", { 3.0f, -4.5f, 5, 6, 0.0f, -100 } },
        { "Soft", { 2.5f, -12.0f, 75, 250, 0.0f, -100 } },
        { "Leveler", { 2.0f, -6.0f, 200, 1000, -2.7f, -100 } },
        { "Leveler Hard", { 4.3f, -10.0f, 200, 1000, -2.7f, -100 } },
        { "Limiter", { 5.0f, 0.0f, 5, 5, -7.0f, -100 } },
    };

    struct MeterRange {
        float minimum, maximum;
    };
    constexpr MeterRange kPeakMeter { -90.0f, 0.0f };
    constexpr MeterRange kReductionMeter { 0.0f, 15.0f };

    constexpr float kSamplesPerMs = 44.1f; // the float 44.099998
    constexpr float kMaximumReduction = 163835.0f; // 5 x 32767

    // Shared by every compressor of the process: blocks processed while a
    // meter was wanted, and the 16-bit outputs clamped (kept for a debugger;
    // the mixer's clip marks come from the track's own sums).
    std::atomic<int16_t> s_meterBlocks { 0 };
    std::atomic<int32_t> s_clampedOutputs { 0 };

    void CountClamps(int32_t clips)
    {
        if (clips)
            s_clampedOutputs.fetch_add(clips, std::memory_order_relaxed);
    }

    // Rounded to nearest, ties to even (nearbyint's rounding), then limited
    // to 16 bits. Values far outside are pulled in first so that the
    // conversion to an integer stays in range; which side clips stays.
    inline int16_t RoundClamp16(float y, int32_t& clips)
    {
        float const inRange = std::min(std::max(y, -65536.0f), 65536.0f);
#if defined(__SSE2__)
        int32_t const r = _mm_cvtss_si32(_mm_set_ss(inRange));
#else
        int32_t const r = int32_t(std::nearbyint(inRange));
#endif
        if (r > 32767) {
            ++clips;
            return 32767;
        }
        if (r < -32768) {
            ++clips;
            return -32768;
        }
        return int16_t(r);
    }

} // namespace

CCompressor::CCompressor()
    : CAudioEffect(FXSW_OFF, FXF_READ | FXF_IN_PLACE)
{
    AddParameter(kCompRatio, "ratio", 1.0f, 5.0f, 1.0f);
    AddParameter(kCompThreshold, "threshold", -60.0f, 0.0f, -6.0f);
    AddParameter(kCompAttack, "attack", 5.0f, 1000.0f, 20.0f);
    AddParameter(kCompRelease, "release", 5.0f, 1000.0f, 100.0f);
    AddParameter(kCompVolume, "volume", -12.5f, 12.5f, 0.0f);
    AddParameter(kCompGate, "gate level", -100.0f, 0.0f, -100.0f);
    for (const CompressorPreset& p : kCompressorPresets)
        AddPresetValues(p.name, p.values, 6);
    Reset();
}

CCompressor::~CCompressor() = default;

bool CCompressor::IsActive()
{
    bool const working = GetParameterValue(kCompRatio) > 1.0f || m_volumeGain != 1.0f || (m_mode & kModeMeters);
    return working && IsOn(false) && !IsBypassed(false);
}

void CCompressor::OnReset()
{
    win::CriticalSectionGuard guard(m_lock);
    // The order matters: after the zeroing, ResetEnvelopes copies a segment length of 0 into
    // samplesLeft, and Coefficients then puts in the real one.
    std::memset(m_channels, 0, sizeof m_channels);
    ResetEnvelopes();
    Coefficients();
}

void CCompressor::ResetEnvelopes()
{
    for (CompressorChannel& c : m_channels) {
        c.samplesLeft = c.segmentLength;
        c.segmentPeak = c.previousPeak = 0.0f;
        c.gain = 1.0f;
        c.gainStep = 0.0f;
    }
    std::memset(m_meters, 0, sizeof m_meters);
}

int32_t CCompressor::OnLocalPlayStart()
{
    win::CriticalSectionGuard guard(m_lock);
    ResetEnvelopes();
    return 0;
}

int32_t CCompressor::OnLocalPlayStop()
{
    win::CriticalSectionGuard guard(m_lock);
    std::memset(m_meters, 0, sizeof m_meters);
    return 0;
}

int32_t CCompressor::ParametersChanged(int32_t)
{
    win::CriticalSectionGuard guard(m_lock);
    Coefficients();
    return 1;
}

void CCompressor::Coefficients()
{
    float const ratio = GetParameterValue(kCompRatio);
    float const threshold = GetParameterValue(kCompThreshold);
    float const attackMs = GetParameterValue(kCompAttack);
    float const releaseMs = GetParameterValue(kCompRelease);
    float const volume = GetParameterValue(kCompVolume);
    m_gateParameter = GetParameterValue(kCompGate);

    // Decibels to a factor: -2.7 gives 10^-0.135, about 0.73, and 0 gives exactly 1, the value
    // IsActive compares with.
    m_volumeGain = std::pow(10.0f, volume * 0.05f);
    if (volume != 0.0f)
        m_mode |= kModeVolumeOnly;
    else
        m_mode &= ~kModeVolumeOnly;
    // Compressing and volume-only exclude each other, because RunChannel applies the volume gain
    // itself.
    if (ratio > 1.0f) {
        m_mode |= kModeCompress;
        m_mode &= ~kModeVolumeOnly;
    } else {
        m_mode &= ~kModeCompress;
    }

    float const attack = attackMs * kSamplesPerMs;
    float const release = releaseMs * kSamplesPerMs;
    float const t = std::pow(10.0f, threshold * 0.05f);
    // The curve output = level * slope + offset joins the constant gain below the knee without a
    // jump. At ratio 2 and -6 dB, t is 0.501, the knee 0.251, w 0.666 and the offset 0.334: the
    // knee level comes out at 0.501, a gain of 2, and level 1 stays 1. The 1.00001 keeps the
    // divisor above zero when t and the ratio are both 1.
    float const w = (1.0f - t) / (1.00001f - t / ratio);
    float const gate = std::pow(10.0f, m_gateParameter * 0.05f) * 32767.0f;
    for (int32_t c = 0; c < 2; ++c) {
        CompressorChannel& ch = m_channels[c];
        // The conversion to int cuts off the fraction, so a change below two samples, about 0.045
        // ms, does not set the gain back to 1.
        bool const changed = std::abs(int32_t(ch.attack - attack)) > 1 || std::abs(int32_t(ch.release - release)) > 1;
        if (changed) {
            ch.gain = 1.0f;
            ch.gainStep = 0.0f;
        }
        // The second channel's ramp stops at every change.
        if (c == 1)
            ch.gainStep = 0.0f;
        ch.attack = attack;
        ch.release = release;
        // The shorter time sets the segment: 20 ms attack and 100 ms release give about 882
        // samples. Each call also restarts the countdown.
        ch.segmentLength = ch.samplesLeft = int32_t(std::min(attack, release));
        ch.ratio = ratio;
        ch.knee = t / ratio;
        ch.slope = w;
        ch.offset = 1.0f - w;
        ch.gate = gate;
    }
}

// Processes one channel of an interleaved buffer, with stride as the step between its samples. The
// state is worked on as a local copy and written back at the end; the lock is held for the whole
// block, so that a parameter change cannot rewrite the state in between and then be overwritten.
void CCompressor::RunChannel(void* first, int32_t frames, int32_t stride, bool isFloat, CompressorChannel& state,
    uint32_t& peakOut, uint32_t& reductionOut)
{
    win::CriticalSectionGuard guard(m_lock);
    CompressorChannel s = state;
    float const volumeGain = m_volumeGain;
    bool const gateOn = m_gateParameter > -100.0f;
    // The peak of a segment begun in an earlier block is kept apart, so that peakOut shows this
    // block's samples alone. It joins in where the segment ends, or goes back into the state when
    // the block ends first.
    float carried = s.segmentPeak;
    s.segmentPeak = 0.0f;
    float sum = 0.0f;
    int32_t clips = 0;
    auto* s16 = static_cast<int16_t*>(first);
    auto* sf = static_cast<float*>(first);
    for (int32_t i = 0; i < frames; ++i) {
        float const x = isFloat ? sf[i * stride] * 32768.0f : float(s16[i * stride]);
        s.segmentPeak = std::max(s.segmentPeak, std::fabs(x));
        float const y = x * s.gain * volumeGain;
        if (isFloat)
            sf[i * stride] = y / 32768.0f;
        else
            s16[i * stride] = RoundClamp16(y, clips);
        s.gain += s.gainStep;
        sum += s.gain;
        if (--s.samplesLeft > 0)
            continue;
        // The end of a segment: a new target from its peak.
        peakOut = std::max(peakOut, uint32_t(s.segmentPeak));
        if (carried > s.segmentPeak)
            s.segmentPeak = carried;
        s.samplesLeft = std::max(s.segmentLength, 1);
        float const level = s.segmentPeak / 32767.0f;
        // At ratio 2 and -6 dB, a level of 0.5 gives (0.5 * 0.666 + 0.334) / 0.5, about 1.33; a
        // level of 0.1 lies below the knee and gets the full gain of 2. The knee is above zero, so
        // silence takes this second branch and is never the divisor.
        float target = level > s.knee ? (level * s.slope + s.offset) / level : s.ratio;
        if (gateOn && s.segmentPeak < s.gate)
            target = 0.0f;
        // A rising peak uses the attack, a falling or equal one the release. With segments of 882
        // samples, an attack of 882 reaches the target within the next segment, while a release of
        // 4410 covers a fifth of the way.
        float const length = s.segmentPeak > s.previousPeak ? s.attack : s.release;
        s.gainStep = (target - s.gain) / length;
        s.previousPeak = s.segmentPeak;
        s.segmentPeak = 0.0f;
        carried = 0.0f;
    }
    // A gate closed for the whole block leaves no gain to divide by: that
    // reads as the largest reduction.
    float reduction = kMaximumReduction;
    // The mean gain is measured against the highest gain, the ratio. At ratio 2 a mean of 2 gives
    // 32767, which reads as 0 dB, and a mean of 1 gives 65534, about 6 dB.
    if (sum > 0.0f && frames > 0)
        reduction = std::min(s.ratio * 32767.0f / (sum / float(frames)), kMaximumReduction);
    reductionOut = std::max(reductionOut, uint32_t(std::max(reduction, 0.0f)));
    peakOut = std::max(peakOut, uint32_t(s.segmentPeak));
    if (carried > s.segmentPeak)
        s.segmentPeak = carried;
    state = s;
    CountClamps(clips);
}

int32_t CCompressor::ProcessBlock(void* buffer, int32_t bytes)
{
    if (!buffer || bytes < 4)
        return AFX_ERR_FORMAT;
    // The counter is shared by all compressors; the one that brings it past 5 starts it again at 0
    // and stops measuring until one of its meters is read again.
    if (m_mode & kModeMeters) {
        int16_t const blocks = int16_t(s_meterBlocks.fetch_add(1, std::memory_order_relaxed) + 1);
        if (blocks > 5) {
            s_meterBlocks.store(0, std::memory_order_relaxed);
            m_mode &= ~kModeMeters;
        }
    }
    if (!m_mode)
        return AFX_ERR_NOT_OPEN;
    int32_t kind = 1, channels = 2;
    GetFormat(3, &kind);
    GetFormat(2, &channels);
    bool const isFloat = kind == 2;
    int32_t const sampleSize = isFloat ? 4 : 2;
    uint32_t peaks[2] = {}, reductions[2] = {};
    if (IsActive() && (m_mode & kModeCompress)) {
        int32_t const frames = bytes / (channels * sampleSize);
        RunChannel(buffer, frames, channels, isFloat, m_channels[0], peaks[0], reductions[0]);
        if (channels == 2)
            RunChannel(static_cast<uint8_t*>(buffer) + sampleSize, frames, 2, isFloat, m_channels[1], peaks[1],
                reductions[1]);
    } else if (m_mode & (kModeVolumeOnly | kModeMeters)) {
        // Volume only, or only measuring: the buffer taken as two channels.
        bool const scale = (m_mode & kModeVolumeOnly) != 0;
        float const gain = m_volumeGain;
        // Rounded down to an even number, so 7 samples count as 6 and both channels get equally
        // many.
        int32_t const samples = bytes / sampleSize / 2 * 2;
        auto* s16 = static_cast<int16_t*>(buffer);
        auto* sf = static_cast<float*>(buffer);
        float top[2] = { 0.0f, 0.0f };
        int32_t clips = 0;
        for (int32_t i = 0; i < samples; ++i) {
            float x = isFloat ? sf[i] * 32768.0f : float(s16[i]);
            if (scale) {
                x *= gain;
                if (isFloat)
                    sf[i] = x / 32768.0f;
                else
                    s16[i] = RoundClamp16(x, clips);
            }
            top[i & 1] = std::max(top[i & 1], std::fabs(x));
        }
        CountClamps(clips);
        peaks[0] = uint32_t(std::min(top[0], 32767.0f));
        peaks[1] = uint32_t(std::min(top[1], 32767.0f));
    }
    win::CriticalSectionGuard guard(m_lock);
    for (int32_t c = 0; c < 2; ++c) {
        // The cells take the maximum, so a peak between two readings is not lost;
        // GetParameterValue makes them fall.
        m_meters[c] = std::max(m_meters[c], std::min<uint32_t>(peaks[c], 32767));
        m_meters[2 + c] = std::max(m_meters[2 + c], std::min<uint32_t>(reductions[c], 163835));
    }
    return 0;
}

int32_t CCompressor::GetParameterInfo(int32_t id, float* minimum, float* maximum, float* defaultValue)
{
    if (id < kCompPeakLeft || id > kCompReductionRight)
        return CAudioEffect::GetParameterInfo(id, minimum, maximum, defaultValue);
    MeterRange const r = id <= kCompPeakRight ? kPeakMeter : kReductionMeter;
    if (minimum)
        *minimum = r.minimum;
    if (maximum)
        *maximum = r.maximum;
    if (defaultValue)
        *defaultValue = r.minimum;
    return 1;
}

float CCompressor::GetParameterValue(int32_t id)
{
    if (id < kCompPeakLeft || id > kCompReductionRight)
        return id >= 0 && id < kCompPeakLeft ? CAudioEffect::GetParameterValue(id) : -1.0f;
    win::CriticalSectionGuard guard(m_lock);
    // Reading has side effects: a peak cell drops to a quarter, about 12 dB, a reduction cell to
    // half, and measuring is switched on for the coming blocks. The result comes from v, taken
    // before the drop. Adding 1 keeps the logarithm away from zero: 32767 gives 0 dB, and 0 gives
    // about -90.3, which is raised to the floor.
    uint32_t& cell = m_meters[id - kCompPeakLeft];
    uint32_t const v = cell;
    bool const peak = id <= kCompPeakRight;
    cell = peak ? v >> 2 : v >> 1;
    m_mode |= kModeMeters;
    float const floor = peak ? kPeakMeter.minimum : kReductionMeter.minimum;
    return std::max(20.0f * std::log10((float(v) + 1.0f) / 32768.0f), floor);
}

const int32_t* CEasyCompressor::SetControlPosition(int32_t axis, float position)
{
    if (axis != 0 && axis != 1)
        return CAudioEffect::SetControlPosition(axis, position);
    return MoveParameterByControl(*this, axis, axis, position, true);
}

float CEasyCompressor::GetControlPosition(int32_t axis)
{
    // Other axes read as 0 here, whereas SetControlPosition passes them to the base class.
    if (axis != 0 && axis != 1)
        return 0.0f;
    return ControlPositionOf(*this, axis);
}

} // namespace vistrel
