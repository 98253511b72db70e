/*
 * Takes square roots in place; a zero or negative count changes nothing.
 */
#include "Dsp/SquareRoots.h"

#include <cmath>

namespace vistrel {

void SquareRootsInPlace(float* values, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        values[i] = std::sqrt(values[i]);
}

} // namespace vistrel
