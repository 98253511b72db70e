/*
 * Holds the one carrier record and converts fader positions into the levels, pitch, smoothing and
 * pulse period of the vocoder.
 */
#include "Dsp/spectral/VocoderCarrierSettings.h"

#include <algorithm>
#include <cmath>

namespace vistrel {

namespace {
    VocoderCarrierSettings s_carrier;
}

VocoderCarrierSettings& VocoderCarrier() { return s_carrier; }

void ResetVocoderCarrier()
{
    // The last name and the carrier project outlive the reset, so they are saved before the record
    // is overwritten.
    std::string const last = s_carrier.lastCarrierName;
    ProjektInfo* const carrier = s_carrier.carrier;
    s_carrier = VocoderCarrierSettings {};
    s_carrier.lastCarrierName = last;
    s_carrier.carrier = carrier;
}

void SetCarrierLevel(int32_t value, int32_t& fader, double& db, double& factor)
{
    fader = value;
    db = value - 40 == -40 ? -100.0 : double(value - 40);
    factor = std::pow(10.0, db * 0.05);
}

void SetCarrierPitch(int32_t value)
{
    s_carrier.pitchFader = value;
    // Only whole semitones count: 1299 gives 12 and thus 55 Hz.
    s_carrier.semitones = int32_t(std::trunc(value * 0.01));
    s_carrier.pitch = 27.5 * std::pow(std::pow(2.0, 1.0 / 12.0), s_carrier.semitones);
}

double VocoderSmoothingCoefficient(int32_t smoothing)
{
    // Both branches meet at 0.9 for 90; above it the slope is flatter, so 100 gives 0.977.
    return smoothing > 90 ? (smoothing - 90) / 130.0 + 0.9 : smoothing * 0.01;
}

int32_t VocoderPulsePeriod(double pitch)
{
    return pitch > 0.0 ? std::max(1, int32_t(std::trunc(44100.0 / pitch))) : 1;
}

} // namespace vistrel
