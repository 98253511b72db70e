/*
 * Fills the current send buffer from the first track buffer, lowering the sample level by a bit
 * shift and padding with silence.
 */
#include "audio/BufferShift.h"

#include "audio/PlaybackUnit.h"

#include <algorithm>

namespace vistrel {

void ShiftBufferSamples(PlaybackUnit* unit, int32_t ignored, int32_t bits)
{
    (void)ignored;
    if (!unit || unit->ringIndex < 0 || unit->ringIndex >= kUnitSlots)
        return;
    auto* out = reinterpret_cast<int16_t*>(unit->sendBuffers[unit->ringIndex]);
    if (!out)
        return;
    int32_t const values = std::max(unit->bufferBytes / 2, 0);
    const int16_t* in = unit->trackBuffers[0];
    // With bufferBytes 4096 and trackBufferBytes 1024, 512 samples are copied and the remaining
    // 1536 become zero.
    int32_t const available = in ? std::clamp(unit->trackBufferBytes / 2, 0, values) : 0;
    int32_t const shift = std::clamp(bits, 0, 15);
    for (int32_t i = 0; i < available; ++i)
        out[i] = int16_t(in[i] >> shift);
    std::fill(out + available, out + values, int16_t(0));
}

} // namespace vistrel
