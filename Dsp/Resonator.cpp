/*
 * Turns a centre frequency and bandwidth into resonator coefficients; c2 comes first because c1
 * and the gain depend on it, and rate must not be 0.
 */
#include "Dsp/Resonator.h"

#include <cmath>

namespace vistrel {

namespace {

    constexpr double kPi = 3.141592654;

} // namespace

void SetResonatorCoefficients(ResonatorState& state, double rate, double frequency, double bandwidth) noexcept
{
    double const c2 = std::exp(-2.0 * kPi * bandwidth / rate);
    double const c1 = -4.0 * c2 / (c2 + 1.0) * std::cos(2.0 * kPi * frequency / rate);
    state.c1 = c1;
    state.c2 = c2;
    state.gain = std::sqrt(((1.0 + c2) * (1.0 + c2) - c1 * c1) * (1.0 - c2) / (1.0 + c2));
}

} // namespace vistrel
