/*
 * Turns a band's gain, centre and bandwidth into the numbers its filter runs on, then measures
 * that filter to normalise it. The design drives AllPassStep and MixAllPass with an impulse, takes
 * the spectrum, and sets the input gain to the inverse of the response at one bin away from the
 * centre. Invalid settings or an unusable measurement end in the neutral band.
 */
#include "Dsp/EqualiserBand.h"

#include <cmath>

#include "Dsp/FftPrimitives.h"

namespace vistrel {

namespace {

    constexpr int kImpulseLength = 512;
    constexpr float kImpulse = 10000.0f;
    constexpr float kTwoPi = 6.28318f;
    constexpr float kFlushBelow = 0.001f;

} // namespace

float AllPassStep(AllPassState& s, int32_t index, float x, float gain, float c, float d)
{
    if (index == 0)
        s = AllPassState {};
    float const u = x * gain;
    float const a1 = (1.0f + d) * c;
    float const y = d * u + a1 * s.x1 + s.x2 - a1 * s.y1 - d * s.y2;
    // The older slot is filled first; the other order would lose x[n-1].
    s.x2 = s.x1;
    s.x1 = u;
    s.y2 = s.y1;
    s.y1 = std::fabs(y) < kFlushBelow ? 0.0f : y;
    return y;
}

float MixAllPass(float x, float a, float k) { return (x - a) * (1.0f - k) + k * (x + a); }

EqualiserBandDesign DesignEqualiserBand(float gainDb, float frequencyHz, float bandwidthHz, int32_t sampleRate)
{
    // c = 0, d = 0 makes the all-pass a delay of two samples, and k = 0.5
    // then gives back x itself.
    EqualiserBandDesign const neutral { 1.0f, 0.0f, 0.0f, 0.5f };
    bool const usable = sampleRate > 0 && std::isfinite(gainDb) && std::isfinite(frequencyHz)
        && std::isfinite(bandwidthHz) && frequencyHz > 0.0f && bandwidthHz > 0.0f;
    if (!usable)
        return neutral;
    EqualiserBandDesign design;
    float const rate = float(sampleRate);
    design.mix = 1.0f / (1.0f + std::pow(10.0f, 0.05f * gainDb));
    design.cosine = -std::cos(kTwoPi * frequencyHz / rate);
    design.radius = std::exp(-kTwoPi * bandwidthHz / rate);

    // The transform leaves 257 complex bins in place, 514 floats, hence the two extra.
    alignas(64) float response[kImpulseLength + 2];
    AllPassState state;
    for (int j = 0; j < kImpulseLength; ++j) {
        float const x = j == 0 ? kImpulse : 0.0f;
        float const a = AllPassStep(state, j, x, 1.0f, design.cosine, design.radius);
        response[j] = MixAllPass(x, a, design.mix);
    }
    RealFftMagnitudes(response, kImpulseLength);
    int const referenceBin = frequencyHz < rate / 8.0f ? 255 : 0;
    float const magnitude = response[referenceBin];
    // Written as a negation so that NaN, for which the comparison is false, also falls back.
    if (!(magnitude > 0.0f) || !std::isfinite(magnitude))
        return neutral;
    // A flat response gives 10000 / 512 = 19.53 at the bin, hence an input gain of 1.
    design.inputGain = kImpulse / (kImpulseLength * magnitude);
    return design;
}

} // namespace vistrel
