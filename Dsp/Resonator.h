#pragma once
// The two-pole resonator: its coefficients for a centre frequency and a
// bandwidth. The object filter envelopes of the mixer and the distortion's
// cut off run it, each with its own delayed outputs.

namespace vistrel {

/// Coefficients and delayed outputs of one resonator.
struct ResonatorState {
    double gain;
    double c1;
    double c2;
    double y1;
    double y2;
};

/// Sets the coefficients for centre `frequency` and `bandwidth` (Hz) at
/// `rate`, with pi as 3.141592654: c2 = exp(-2 pi b / r), c1 = -4 c2 / (c2 + 1)
/// cos(2 pi f / r), gain = sqrt(((1 + c2)^2 - c1^2) (1 - c2) / (1 + c2)). The
/// delayed outputs stay.
void SetResonatorCoefficients(ResonatorState& state, double rate, double frequency, double bandwidth) noexcept;

} // namespace vistrel
