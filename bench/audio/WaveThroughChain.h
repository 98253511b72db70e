#pragma once
// The file handling the effect jobs share: a 16-bit stereo WAVE file pulled
// through an effect chain as the mixer pulls it, streamed from file to file.

namespace vistrel {
class CAudioEffChain;
}

/// Reads `input` in blocks of 256 kB (as sox streams its input), pulls each
/// block through `chain` in pieces of 4096 bytes (the mixer's block), and
/// writes it to `output`: the header and anything after the sound as they
/// stand. Prints the reason of a failure on stderr; true when the whole
/// output was written.
bool RunWaveThroughChain(const char* input, const char* output, vistrel::CAudioEffChain& chain);
