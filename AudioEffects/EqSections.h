#pragma once
// The processing of parametric equaliser bands on interleaved stereo
// buffers: one band (the plain reference loop), and several bands in series
// in one pass (SIMD where the processor has it), which gives the same bytes
// as the bands one after the other.
//
// Thread: whoever holds the bands' locks. No allocation, no lock.

#include "Dsp/EqualiserBand.h"

#include <cstdint>

namespace vistrel {

/// The running block of one band.
struct EqSection {
    float inputGain = 0.0f;
    float cosine = 0.0f;
    float radius = 0.0f;
    float a1 = 0.0f; ///< cosine x (radius + 1)
    float mixA = 0.0f; ///< weight of x + y
    float mixB = 0.0f; ///< weight of x - y
    AllPassState left;
    AllPassState right;
};

/// Sample kinds of a buffer.
enum class EqSamples : uint8_t { Int16, Float };

/// Runs one band over `frames` interleaved stereo frames in place. Per
/// channel, with s the sample (a float sample x 32768):
/// x = inputGain s; y = radius x + a1 x[n-1] + x[n-2] - radius y[n-2]
/// - a1 y[n-1]; out = mixB (x - y) + mixA (x + y), rounded to nearest and
/// limited to 16 bits (NaN gives -32768), or / 32768 for floats.
void RunEqSection(EqSection& section, void* samples, EqSamples kind, int32_t frames) noexcept;

/// The `count` sections (at most 16) over the buffer in series: the same
/// bytes as `RunEqSection` of each in turn, in one pass.
void RunEqSectionsInSeries(EqSection* const* sections, int32_t count, void* samples, EqSamples kind,
    int32_t frames) noexcept;

/// A 16-bit sample from a band's output: rounded to nearest (ties to even),
/// limited to -32768..32767, NaN to -32768.
int16_t EqClamp16(float value) noexcept;

} // namespace vistrel
