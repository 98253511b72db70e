#pragma once
// The last step of a wave project's playback buffer: the unit's 16-bit input
// buffer copied into the send buffer being filled, each sample shifted
// arithmetically right (the output reduction of the slideshows).
//
// Thread: the thread that fills the unit's buffers.

#include <cstdint>

namespace vistrel {

struct PlaybackUnit;

/// Copies the unit's input buffer (its first track buffer) into its current
/// send buffer, bufferBytes / 2 samples, each shifted right by `bits`
/// (0..15; other values are brought into that range). Without an input
/// buffer the send buffer gets silence; samples beyond the input buffer's
/// size are silence too. Nothing without a current send buffer. The
/// second argument is not used.
void ShiftBufferSamples(PlaybackUnit* unit, int32_t ignored, int32_t bits);

} // namespace vistrel
