#include "Dsp/FftPrimitives.h"

#include <bit>
#include <cassert>
#include <cmath>

#include "platform/dsp/FftPlans.h"

namespace vistrel {

int16_t FftOrder(int n)
{
    return static_cast<int16_t>(std::log10(static_cast<double>(n)) / std::log10(2.0) + 0.5);
}

// For a power of two the order rule gives log2 n exactly; counting the
// zero bits spares two logarithms per transform, a tenth of the time of a
// small one.
void ForwardRealFft(float* buffer, int n)
{
    assert(n >= 2 && (n & (n - 1)) == 0);
    dsp::RealFftForward(buffer, std::countr_zero(unsigned(n)));
}

void InverseCcsFft(float* buffer, int n)
{
    assert(n >= 2 && (n & (n - 1)) == 0);
    dsp::RealFftInverse(buffer, std::countr_zero(unsigned(n)));
}

void RealFftMagnitudes(float* buffer, int n)
{
    ForwardRealFft(buffer, n);
    float const scale = 1.0f / static_cast<float>(n);
    // Bin k is read from floats 2k, 2k + 1 before float k is written, and
    // k <= 2k, so the magnitudes can overwrite the spectrum in order.
    for (int k = 0; k <= n / 2; ++k) {
        float const re = buffer[2 * k];
        float const im = buffer[2 * k + 1];
        buffer[k] = std::sqrt(re * re + im * im) * scale;
    }
}

} // namespace vistrel
