/*
 * Shapes each sample's magnitude with a steep linear part and a compressed upper part, then
 * applies volume and a limit. ParametersChanged copies the registered values into members, and
 * ProcessBlock computes its curve from those members once per buffer. The easy variant runs the
 * same shaper first and then a two-pole recursive filter, whose history and previous cut off carry
 * over between buffers. The preset classes only register other defaults.
 */
#include "AudioEffects/Distortion.h"

#include "AudioEffects/AudioEffectState.h"

#include <algorithm>
#include <cmath>

namespace vistrel {

namespace {

    constexpr EasyDistortionDefaults kEasy { 0.0f, 1.0f, 0.0f, -20.0f };
    constexpr EasyDistortionDefaults kNoDistortion { 0.0f, 1.0f, 0.0f, -20.0f };
    constexpr EasyDistortionDefaults kSoft { 2.5f, 1.0f, 0.0f, -20.0f };
    constexpr EasyDistortionDefaults kMedium { 5.0f, 1.0f, 0.0f, -20.0f };
    constexpr EasyDistortionDefaults kHard { 10.0f, 1.0f, -2.3f, -6.0f };
    constexpr EasyDistortionDefaults kWarm { 4.0f, 1.0f, 0.0f, -80.0f };
    constexpr EasyDistortionDefaults kSweep { 2.5f, 0.5f, 0.0f, -20.0f };

    // The cut off as the resonator takes it: in steps of 1 / 16384.
    double FixedCutOff(float value) { return std::trunc(double(value) * 16384.0) / 16384.0; }

    // The samples of a buffer as 16-bit values: float samples count x 32768.
    struct Samples {
        void* buffer;
        bool isFloat;

        // Both formats are read on the 16-bit scale, so the curve and limits below need one set of
        // numbers.
        double Get(int32_t i) const
        {
            return isFloat ? double(static_cast<float*>(buffer)[i]) * 32768.0 : double(static_cast<int16_t*>(buffer)[i]);
        }
        // Callers limit the value first: a double outside the int16_t range has no defined
        // conversion. The fraction is dropped towards zero.
        void Set(int32_t i, double value) const
        {
            if (isFloat)
                static_cast<float*>(buffer)[i] = float(value / 32768.0);
            else
                static_cast<int16_t*>(buffer)[i] = int16_t(std::trunc(value));
        }
    };

} // namespace

// Derived classes pass false and register their own set, since ids differ: id 1 is the threshold
// here but the cut off in CEasyDistortion.
CDistortionEff::CDistortionEff(bool withDefinitions)
    : CAudioEffect(FXSW_OFF, FXF_READ | FXF_IN_PLACE)
{
    if (withDefinitions) {
        AddParameter(0, "distortion", 0.0f, 100.0f, 0.0f);
        AddParameter(1, "threshold", -100.0f, 10.0f, -20.0f);
        AddParameter(2, "volume", -12.5f, 12.5f, 0.0f);
    }
    Reset();
}

const int32_t* CDistortionEff::SetControlPosition(int32_t axis, float position)
{
    float minimum = 0, maximum = 0, defaultValue = 0;
    if ((axis != 0 && axis != 1) || !GetParameterInfo(axis, &minimum, &maximum, &defaultValue))
        return CAudioEffect::SetControlPosition(axis, position);
    (axis == 0 ? controlPosition0 : controlPosition1) = position;
    // The axis doubles as the parameter id, so in CEasyDistortion axis 1 moves the cut off.
    // Position 120 over 0..100 sets 50.
    SetParameterValue(axis, minimum + (maximum - minimum) * position / 240.0f, true, false);
    delete[] controlIndexes;
    // The list ends in -1 and stays owned by the effect; the next move deletes it, so callers must
    // not keep the pointer.
    controlIndexes = new int32_t[2] { axis, -1 };
    return controlIndexes;
}

float CDistortionEff::GetControlPosition(int32_t axis)
{
    float minimum = 0, maximum = 0, defaultValue = 0;
    if ((axis != 0 && axis != 1) || !GetParameterInfo(axis, &minimum, &maximum, &defaultValue) || maximum == minimum)
        return 0.0f;
    return std::trunc((GetParameterValue(axis) - minimum) * 240.0f / (maximum - minimum));
}

bool CDistortionEff::IsActive()
{
    if (m_distortion <= 0.0f)
        return false;
    return IsOn(false) && !IsBypassed(false);
}

void CDistortionEff::TakeVolume(float volume)
{
    m_volume = volume;
    // Cuts act three times as strongly as boosts: 6 dB doubles the level, while -2.3 counts as
    // -6.9 and gives about 0.45. A volume of 0 gives exactly 1, which the comparisons with 1.0f
    // rely on.
    float const v = volume < 0.0f ? 3.0f * volume : volume;
    m_volumeFactor = std::pow(2.0f, v / 6.0f);
}

int32_t CDistortionEff::ParametersChanged(int32_t)
{
    m_distortion = GetParameterValue(0);
    m_threshold = GetParameterValue(1);
    TakeVolume(GetParameterValue(2));
    return 1;
}

int32_t CDistortionEff::ProcessBlock(void* buffer, int32_t bytes)
{
    if (!buffer || bytes < 4)
        return AFX_ERR_NULL;
    int32_t kind = 1, channels = 2;
    GetFormat(3, &kind);
    GetFormat(2, &channels);
    channels = std::max(channels, 1);
    Samples const s { buffer, kind == 2 };
    // Rounded down to whole frames; samples of a partial frame at the end stay untouched.
    int32_t const count = (s.isFloat ? bytes / 4 : bytes / 2) / channels * channels;
    double const factor = m_volumeFactor;

    // The call is virtual. CEasyDistortion can be active with distortion 0; then gain is 1, p is 0
    // and q is 1, so at the default threshold the curve returns its input and only the volume
    // acts.
    if (!IsActive()) {
        if (m_volumeFactor == 1.0f)
            return 0;
        for (int32_t i = 0; i < count; ++i)
            s.Set(i, std::clamp(s.Get(i) * factor, -32767.0, 32767.0));
        return 0;
    }

    double const distortion = m_distortion;
    double const gain = std::pow(10.0, distortion);
    double const level = 32768.0 * std::pow(10.0, 0.05 * double(m_threshold));
    double const p = 0.01 * distortion;
    double const q = 0.01 * (100.0 - distortion);
    // The input magnitude at which the linear part reaches `level`, so both branches meet there.
    // Distortion 2.5 and threshold -20 give gain 316, level 3276.8 and knee 10.4.
    double const knee = level / gain;
    for (int32_t i = 0; i < count; ++i) {
        double const x = s.Get(i);
        double const sign = x > 0.0 ? 1.0 : -1.0;
        double const a = std::fabs(x);
        double y;
        if (a < knee) {
            y = a * gain;
        } else {
            double const d = a - knee;
            // At the knee d is 0 and the root of 0.01 less 0.1 cancels, leaving `level` without a
            // jump. With distortion 2.5 and threshold -20, an input of 5 becomes about 1581 by the
            // linear branch and 1000 about 4324 by this one.
            y = (std::sqrt(d / (32768.0 - knee) + 0.01) - 0.1) * p * 32700.0 + d * q + level;
        }
        y = std::min(y * factor, 32767.0);
        s.Set(i, sign * y);
    }
    return 0;
}

CEasyDistortion::CEasyDistortion(bool withDefinitions)
    : CDistortionEff(false)
{
    if (withDefinitions)
        DefineFrom(kEasy);
    Reset();
}

void CEasyDistortion::DefineFrom(const EasyDistortionDefaults& d)
{
    AddParameter(0, "distortion", 0.0f, 10.0f, d.distortion);
    AddParameter(1, "cut off", 0.0f, 1.0f, d.cutOff);
    AddParameter(2, "volume", -12.5f, 12.5f, d.volume);
    AddParameter(3, "threshold", -100.0f, 10.0f, d.threshold);
}

bool CEasyDistortion::IsActive()
{
    if (m_distortion <= 0.0f && m_cutOff >= 1.0f && m_volumeFactor == 1.0f)
        return false;
    return IsOn(false) && !IsBypassed(false);
}

int32_t CEasyDistortion::OnLocalPlayStart()
{
    m_left.y1 = m_left.y2 = 0.0;
    m_right.y1 = m_right.y2 = 0.0;
    // Without this the first buffer would be filtered with the cut off left from the last
    // playback.
    m_previousCutOff = m_cutOff;
    return 0;
}

int32_t CEasyDistortion::ParametersChanged(int32_t)
{
    m_distortion = GetParameterValue(0);
    m_cutOff = GetParameterValue(1);
    TakeVolume(GetParameterValue(2));
    m_threshold = GetParameterValue(3);
    return 1;
}

int32_t CEasyDistortion::ProcessBlock(void* buffer, int32_t bytes)
{
    // The base must run first, as the filter works on the shaped samples in the same buffer.
    int32_t const result = CDistortionEff::ProcessBlock(buffer, bytes);
    if (m_cutOff < 1.0f && result == 0) {
        int32_t rate = 44100, kind = 1, channels = 2;
        GetFormat(1, &rate);
        GetFormat(3, &kind);
        GetFormat(2, &channels);
        // Only two filter histories exist, so the frame layout is limited to two channels.
        channels = std::clamp(channels, 1, 2);
        // Cut off 0..1 spans 100 to 10000 logarithmically; 0.5 gives frequency 1000 and bandwidth
        // 125. Using the previous value makes a change heard one buffer later.
        double const centre = std::pow(10.0, 2.0 * FixedCutOff(m_previousCutOff) + 2.0);
        double const frequency = std::trunc(centre);
        double const bandwidth = std::trunc(centre / 8.0);
        SetResonatorCoefficients(m_left, rate, frequency, bandwidth);
        SetResonatorCoefficients(m_right, rate, frequency, bandwidth);
        Samples const s { buffer, kind == 2 };
        int32_t const frames = (s.isFloat ? bytes / 4 : bytes / 2) / channels;
        for (int32_t f = 0; f < frames; ++f) {
            for (int32_t c = 0; c < channels; ++c) {
                ResonatorState& r = c == 0 ? m_left : m_right;
                int32_t const i = f * channels + c;
                // The clamp comes before the value enters the history, so it bounds the feedback
                // as well as the output.
                double const y = std::clamp(r.gain * s.Get(i) - r.c1 * r.y1 - r.c2 * r.y2, -32766.0, 32766.0);
                r.y2 = r.y1;
                r.y1 = y;
                s.Set(i, y);
            }
        }
    }
    m_previousCutOff = m_cutOff;
    return result;
}

CDistortionNone::CDistortionNone()
    : CEasyDistortion(false)
{
    // The base was built without definitions, so these are the only defaults registered for the
    // ids.
    DefineFrom(kNoDistortion);
}

CDistortionSoft::CDistortionSoft()
    : CEasyDistortion(false)
{
    DefineFrom(kSoft);
}

CDistortionMedium::CDistortionMedium()
    : CEasyDistortion(false)
{
    DefineFrom(kMedium);
}

CDistortionHard::CDistortionHard()
    : CEasyDistortion(false)
{
    // Distortion 10 means a gain of 10^10, so even a sample of 1 lies above the knee and comes out
    // near 16423, or about 7400 after the -2.3 volume.
    DefineFrom(kHard);
}

CDistortionWarm::CDistortionWarm()
    : CEasyDistortion(false)
{
    DefineFrom(kWarm);
}

CDistortionSweep::CDistortionSweep()
    : CEasyDistortion(false)
{
    // The default cut off of 0.5 keeps the filter in use, centred at 1000.
    DefineFrom(kSweep);
}

} // namespace vistrel
