/*
 * Computes a raised-cosine window that falls from 1 at the centre to 0.08 at offset n, mirroring
 * each value to both sides.
 */
#include "Dsp/HammingHalfWindow.h"

#include <cmath>

namespace vistrel {

double HammingHalfWindowValue(int32_t i, int32_t n)
{
    constexpr double kPi = 3.14159265358979323846;
    return i == 0 || n <= 0 ? 1.0 : 0.54 + 0.46 * std::cos(kPi * i / n);
}

void HammingHalfWindow(float* centre, int32_t n)
{
    centre[0] = 1.0f;
    for (int32_t i = 1; i <= n; ++i)
        centre[i] = centre[-i] = float(HammingHalfWindowValue(i, n));
}

} // namespace vistrel
