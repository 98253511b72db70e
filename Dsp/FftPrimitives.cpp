#include "Dsp/FftPrimitives.h"

#include <cassert>
#include <cmath>

#include "platform/dsp/FftPlans.h"

namespace vistrel {

int16_t FftOrder(int n)
{
    return static_cast<int16_t>(std::log10(static_cast<double>(n)) / std::log10(2.0) + 0.5);
}

void ForwardRealFft(float* buffer, int n)
{
    assert(n >= 2 && (n & (n - 1)) == 0);
    dsp::RealFftForward(buffer, FftOrder(n));
}

void InverseCcsFft(float* buffer, int n)
{
    assert(n >= 2 && (n & (n - 1)) == 0);
    dsp::RealFftInverse(buffer, FftOrder(n));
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
