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

} // namespace vistrel
