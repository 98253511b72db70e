#pragma once
// The vocoder's carrier: the project played as carrier, noise, a pulse
// train and their levels, as the vocoder dialog's faders set them.

#include "engine/core/Rand15.h"

#include <cstdint>
#include <string>

namespace vistrel {

struct ProjektInfo;

struct VocoderCarrierSettings {
    ProjektInfo* carrier = nullptr;
    std::string carrierName = "0000";
    std::string lastCarrierName = "MorphSample";
    int32_t smoothing = 10;
    double noiseDb = -100.0;
    int32_t noiseFader = 0;
    double noiseFactor = 0.00001;
    double pulseDb = -100.0;
    int32_t pulseFader = 0;
    double pulseFactor = 0.00001;
    double sampleDb = 0.0;
    int32_t sampleFader = 40;
    double sampleFactor = 1.0;
    int32_t pitchFader = 1200;
    int32_t semitones = 12;
    double pitch = 55.0;
};

/// The carrier record.
VocoderCarrierSettings& VocoderCarrier();

/// Back to the opening values: name "0000", noise and pulses -100 dB at
/// fader 0, sample fader 40 (factor 1), smoothing 10, pitch fader 1200.
void ResetVocoderCarrier();

/// A level fader (noise, pulses, sample): dB = value - 40, exactly -40
/// becomes -100; factor 10^(dB/20).
void SetCarrierLevel(int32_t value, int32_t& fader, double& db, double& factor);
/// The pitch fader in hundredths of a semitone: semitones =
/// trunc(value / 100), pitch = 27.5 x 2^(semitones/12) Hz.
void SetCarrierPitch(int32_t value);
/// The time smoothing of the envelope: (s - 90)/130 + 0.9 above 90, else s/100.
double VocoderSmoothingCoefficient(int32_t smoothing);
/// The pulse period in samples at 44100 Hz: trunc(44100 / pitch), at least 1.
int32_t VocoderPulsePeriod(double pitch);

/// The carrier's noise generator.
using VocoderNoise = Rand15;

} // namespace vistrel
