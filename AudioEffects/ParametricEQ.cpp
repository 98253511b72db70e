/*
 * Turns four parameters into one equaliser section and a volume factor, and runs both over stereo
 * buffers. A parameter change recomputes the factor and, when gain, frequency or bandwidth moved,
 * designs the section anew and copies it into the running block that processing reads. That block
 * keeps coefficients beside filter history, so parameter changes, resets and processing take the
 * lock to touch it. Several bands can share one pass over a buffer, with a fallback to one band
 * after the other.
 */
#include "AudioEffects/ParametricEQ.h"

#include <cmath>
#include <mutex>

namespace vistrel {

namespace {

    // Frequency is an exponent: 0.477 gives 20 x 10^0.477, about 60 Hz, 3 gives 20000 Hz and the
    // default of 2 gives 2000 Hz.
    constexpr ParametricEqRanges kParametric { { 0.477f, 3.0f, 2.0f }, { -20.5f, 20.5f, 0.0f },
        { 0.1f, 5.0f, 1.0f }, { -12.5f, 12.5f, 0.0f } };

    // A designed gain this close to 0 dB leaves the sound as it is.
    constexpr float kInactiveWithinDb = 0.1f;

} // namespace

CParametricEQ::CParametricEQ(bool withDefinitions)
    : CAudioEffect(0, FXF_READ | FXF_IN_PLACE)
{
    // A derived class that passes false has to add its parameters itself, as its own override
    // cannot be reached from this constructor.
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
    // A stored frequency of 0 matches no computed one, so the next parameter change designs afresh
    // even at a gain of 0.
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
    // Position 180 on the damping parameter gives -20.5 + 41 x 180 / 240 = 10.25 dB.
    SetParameterValue(id, minimum + (maximum - minimum) * position / 240.0f, true, false);
    delete[] controlIndexes;
    // The effect owns this list and the next move deletes it, so a caller must not keep the
    // pointer.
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

// Callers hold the lock. The histories are left alone, so a redesign during playback goes on from
// the last samples.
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
    // Nothing is computed until all four parameters exist.
    for (int32_t id : { kEqQuality, kEqVolume, kEqFrequency, kEqDamping })
        if (!GetParameterInfo(id, &minimum, &maximum, &defaultValue))
            return 1;
    // A volume of -10 dB counts as -30 dB, a factor of about 0.032. The factor is set before the
    // early return for an unchanged design, so a change of volume alone still takes effect.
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
    if (IsActive())
        RunEqSection(m_running, buffer, isFloat ? EqSamples::Float : EqSamples::Int16, isFloat ? bytes / 8 : bytes / 4);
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
                p[i] = EqClamp16(float(p[i]) * m_volumeFactor);
        }
    }
}

void CParametricEQ::ProcessInSeries(CParametricEQ* const* bands, int32_t count, void* buffer, int32_t bytes)
{
    if (!buffer || bytes < 4 || count < 1)
        return;
    bool const isFloat = (bands[0]->processingFormat & 1) != 0;
    // One pass serves at most 16 bands, the size of the section array, all of one sample format
    // and with volume 0, because a volume stage would have to run between two sections.
    bool together = count <= 16;
    for (int32_t b = 0; b < count && together; ++b)
        together = ((bands[b]->processingFormat & 1) != 0) == isFloat && bands[b]->GetParameterValue(kEqVolume) == 0.0f;
    if (!together) {
        for (int32_t b = 0; b < count; ++b)
            bands[b]->ProcessInPlace(buffer, bytes);
        return;
    }
    EqSection* sections[16];
    int32_t active = 0;
    for (int32_t b = 0; b < count; ++b) {
        // Every band's lock is taken, inactive ones included, and held until the run ends, since
        // the sections point into the bands' running blocks. Collecting them in band order keeps
        // the result that of the bands in turn.
        bands[b]->m_lock.Enter();
        if (bands[b]->IsActive())
            sections[active++] = &bands[b]->m_running;
    }
    RunEqSectionsInSeries(sections, active, buffer, isFloat ? EqSamples::Float : EqSamples::Int16,
        isFloat ? bytes / 8 : bytes / 4);
    for (int32_t b = count - 1; b >= 0; --b)
        bands[b]->m_lock.Leave();
}

} // namespace vistrel
