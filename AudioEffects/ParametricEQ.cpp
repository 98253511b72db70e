#include "AudioEffects/ParametricEQ.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace vistrel {

namespace {

    constexpr ParametricEqRanges kParametric { { 0.477f, 3.0f, 2.0f }, { -20.5f, 20.5f, 0.0f },
        { 0.1f, 5.0f, 1.0f }, { -12.5f, 12.5f, 0.0f } };

    // A designed gain this close to 0 dB leaves the sound as it is.
    constexpr float kInactiveWithinDb = 0.1f;

    int16_t Clamp16(float value)
    {
        long const rounded = std::lrint(value);
        return int16_t(std::clamp<long>(rounded, -32768, 32767));
    }

    struct Int16Samples {
        int16_t* p;
        float Load(int32_t i) const { return float(p[i]); }
        void Store(int32_t i, float o) const { p[i] = Clamp16(o); }
    };

    struct FloatSamples {
        float* p;
        float Load(int32_t i) const { return p[i] * 32768.0f; }
        void Store(int32_t i, float o) const { p[i] = o / 32768.0f; }
    };

    // The section over one channel: `frames` samples `stride` apart.
    template <typename Samples>
    void RunSection(float inputGain, float radius, float a1, float mixA, float mixB, AllPassState& h,
        Samples samples, int32_t frames, int32_t stride)
    {
        float x1 = h.x1, x2 = h.x2, y1 = h.y1, y2 = h.y2;
        for (int32_t i = 0, at = 0; i < frames; ++i, at += stride) {
            float const x = inputGain * samples.Load(at);
            float const y = radius * x + a1 * x1 + x2 - a1 * y1 - radius * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            samples.Store(at, mixB * (x - y) + mixA * (x + y));
        }
        h = AllPassState { x1, x2, y1, y2 };
    }

} // namespace

CParametricEQ::CParametricEQ(bool withDefinitions)
    : CAudioEffect(0, FXF_READ | FXF_IN_PLACE)
{
    if (withDefinitions)
        CParametricEQ::DefineParameters();
    ClearDesign();
}

void CParametricEQ::DefineParameters() { DefineFrom(kParametric); }

void CParametricEQ::DefineFrom(const ParametricEqRanges& r)
{
    AddParameter(kEqFrequency, "frequency", r.frequency[0], r.frequency[1], r.frequency[2]);
    AddParameter(kEqDamping, "damping", r.damping[0], r.damping[1], r.damping[2]);
    AddParameter(kEqQuality, "quality", r.quality[0], r.quality[1], r.quality[2]);
    AddParameter(kEqVolume, "volume", r.volume[0], r.volume[1], r.volume[2]);
    Reset();
}

int32_t CParametricEQ::FrequencyAxisAnd(int32_t axis, int32_t second)
{
    if (axis == 0)
        return kEqFrequency;
    return axis == 1 ? second : -1;
}

void CParametricEQ::ClearDesign()
{
    m_design = Design {};
    m_stored = Design {};
}

const int32_t* CParametricEQ::SetControlPosition(int32_t axis, float position)
{
    int32_t const id = ControlledParameter(axis);
    float minimum = 0, maximum = 0, defaultValue = 0;
    if (id < 0 || !GetParameterInfo(id, &minimum, &maximum, &defaultValue))
        return CAudioEffect::SetControlPosition(axis, position);
    (axis == 0 ? controlPosition0 : controlPosition1) = position;
    SetParameterValue(id, minimum + (maximum - minimum) * position / 240.0f, true, false);
    delete[] controlIndexes;
    controlIndexes = new int32_t[2] { id, -1 };
    return controlIndexes;
}

float CParametricEQ::GetControlPosition(int32_t axis)
{
    int32_t const id = ControlledParameter(axis);
    float minimum = 0, maximum = 0, defaultValue = 0;
    if (id < 0 || !GetParameterInfo(id, &minimum, &maximum, &defaultValue) || maximum == minimum)
        return 0.0f;
    return std::trunc((GetParameterValue(id) - minimum) * 240.0f / (maximum - minimum));
}

bool CParametricEQ::IsActive()
{
    if (std::fabs(m_design.gain) <= kInactiveWithinDb)
        return false;
    return IsOn(false) && !IsBypassed(false);
}

void CParametricEQ::OnReset()
{
    std::lock_guard<win::CriticalSection> guard(m_lock);
    m_running.left = AllPassState {};
    m_running.right = AllPassState {};
}

void CParametricEQ::LoadRunning()
{
    const EqualiserBandDesign& c = m_design.coefficients;
    m_running.inputGain = c.inputGain;
    m_running.cosine = c.cosine;
    m_running.radius = c.radius;
    m_running.a1 = c.cosine * (c.radius + 1.0f);
    m_running.mixA = c.mix;
    m_running.mixB = 1.0f - c.mix;
}

int32_t CParametricEQ::OnLocalPlayStart()
{
    std::lock_guard<win::CriticalSection> guard(m_lock);
    LoadRunning();
    m_running.left = AllPassState {};
    m_running.right = AllPassState {};
    return 0;
}

int32_t CParametricEQ::ParametersChanged(int32_t)
{
    std::lock_guard<win::CriticalSection> guard(m_lock);
    float minimum = 0, maximum = 0, defaultValue = 0;
    for (int32_t id : { kEqQuality, kEqVolume, kEqFrequency, kEqDamping })
        if (!GetParameterInfo(id, &minimum, &maximum, &defaultValue))
            return 1;
    float volume = GetParameterValue(kEqVolume);
    if (volume < 0.0f)
        volume *= 3.0f;
    m_volumeFactor = std::pow(10.0f, 0.05f * volume);
    float const quality = GetParameterValue(kEqQuality);
    float const frequency = 20.0f * std::pow(10.0f, GetParameterValue(kEqFrequency));
    float const gain = GetParameterValue(kEqDamping);
    // Cuts, and a gain of exactly 0, get twice the bandwidth of a boost.
    float const bandwidth = (gain > 0.0f ? frequency : 2.0f * frequency) / quality;
    if (gain == m_stored.gain && frequency == m_stored.frequency && bandwidth == m_stored.bandwidth)
        return 1;
    m_design = Design {};
    m_design.frequency = frequency;
    m_design.bandwidth = bandwidth;
    m_design.gain = gain;
    int32_t rate = 44100;
    GetFormat(1, &rate);
    m_design.coefficients = DesignEqualiserBand(gain, frequency, bandwidth, rate);
    m_stored = m_design;
    LoadRunning();
    return 1;
}

void CParametricEQ::ProcessInPlace(void* buffer, int32_t bytes)
{
    if (!buffer || bytes < 4)
        return;
    std::lock_guard<win::CriticalSection> guard(m_lock);
    bool const isFloat = (processingFormat & 1) != 0;
    if (IsActive()) {
        const Running& r = m_running;
        if (isFloat) {
            int32_t const frames = bytes / 8;
            auto* p = static_cast<float*>(buffer);
            RunSection(r.inputGain, r.radius, r.a1, r.mixA, r.mixB, m_running.left, FloatSamples { p }, frames, 2);
            RunSection(r.inputGain, r.radius, r.a1, r.mixA, r.mixB, m_running.right, FloatSamples { p + 1 }, frames,
                2);
        } else {
            int32_t const frames = bytes / 4;
            auto* p = static_cast<int16_t*>(buffer);
            RunSection(r.inputGain, r.radius, r.a1, r.mixA, r.mixB, m_running.left, Int16Samples { p }, frames, 2);
            RunSection(r.inputGain, r.radius, r.a1, r.mixA, r.mixB, m_running.right, Int16Samples { p + 1 }, frames,
                2);
        }
    }
    if (GetParameterValue(kEqVolume) != 0.0f) {
        // A float buffer is scaled as floats: read as 16-bit samples it
        // would be torn apart.
        if (isFloat) {
            auto* p = static_cast<float*>(buffer);
            for (int32_t i = 0; i < bytes / 4; ++i)
                p[i] *= m_volumeFactor;
        } else {
            auto* p = static_cast<int16_t*>(buffer);
            for (int32_t i = 0; i < bytes / 2; ++i)
                p[i] = Clamp16(float(p[i]) * m_volumeFactor);
        }
    }
}

} // namespace vistrel
