/*
 * Raises a caller's peak cell to a new level, capped at 32768.
 */
#include "AudioEffects/PeakHold.h"

#include <algorithm>

namespace vistrel {

uint32_t HoldPeakLevel(uint32_t* peak, uint32_t level)
{
    if (!peak)
        return 0;
    *peak = std::min<uint32_t>(std::max(*peak, level), 32768);
    return *peak;
}

} // namespace vistrel
