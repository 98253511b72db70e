#pragma once
// Conversions between the sample widths the mixer meets: 8-bit, 16-bit and
// 32-bit float track data into the mixer's 16-bit values, float into 16- and
// packed 24-bit values with dither, and 16-bit into float for the effects and
// the recorder.
//
// Float full scale is +-1.0. Dithered conversions add a value of the noise
// table (in units of one 24-bit step) before rounding; with dither off they
// round to the nearest integer, ties to even. Plain loops without allocation
// or locks; the dithered ones draw their table start with the C library's
// rand(), so one thread at a time should dither.

#include <cstdint>

namespace vistrel {

struct SampleInfo;

/// Entries of the dither noise table: triangular noise between -256 and 256
/// 24-bit steps (one 16-bit step either way), fixed from run to run.
constexpr int32_t kDitherNoiseEntries = 80000;
/// Values dithered from one random start of the table.
constexpr int32_t kDitherChunkValues = 40000;

/// The noise table, filled once before its first use.
const float* DitherNoiseTable() noexcept;

/// The switch of all dithered conversions; on at start.
bool& DitherEnabled() noexcept;

/// `count` values of the track's sample width (1, 2 or 4 bytes) from `source`
/// at value index `sourceIndex` into 16 bits at `destination` + `destIndex`:
/// 8-bit data through Expand8To16 (`unsigned8` for file data), 16-bit copied,
/// float through FloatTo16. Nothing for another width or a null track.
void ConvertSamples(const SampleInfo* track, int16_t* destination, const void* source, int32_t count,
    int32_t destIndex, int32_t sourceIndex, bool unsigned8) noexcept;

/// From the last value to the first (so `destination` may be `source`):
/// unsigned bytes u become (u - 128) << shift, signed bytes s become s << shift.
void Expand8To16(int16_t* destination, const uint8_t* source, int32_t count, int32_t shift, bool unsigned8) noexcept;

/// Copies `count` values unless both are the same place.
void Copy16(int16_t* destination, const int16_t* source, int32_t count) noexcept;

/// Float to 16 bits. Dither off: nearest(x x 32767.99609375). Dither on, per
/// chunk of at most 40000 values from the table start trunc(rand() x 40000 /
/// 32767): nearest((x x 8388607 + noise[s + k]) / 256). Clamped to 16 bits.
void FloatTo16(int16_t* destination, const float* source, int32_t count) noexcept;

/// Float to packed 24 bits (three bytes, low first) at the given value
/// indexes. Dither off: nearest(x x 8388607). Dither on, per chunk with the
/// start trunc(rand() x 20000 / 32767): nearest(x x 8388607 + noise / 256).
/// Clamped to -8388608..8388352.
void FloatTo24(uint8_t* destination, const float* source, int32_t destIndex, int32_t sourceIndex,
    int32_t count) noexcept;

/// value x 2^-15, from the last value to the first, so the float buffer may
/// begin where the 16-bit one does.
void Int16ToFloat(float* destination, const int16_t* source, int32_t count) noexcept;

/// left[i] = source[2i] x 2^-15, right[i] = source[2i + 1] x 2^-15.
void SplitStereoToFloat(float* left, float* right, const int16_t* source, int32_t frames) noexcept;

/// In place from the last frame to the first: the first `frames` 32-bit
/// values become `frames` frames holding each value twice.
void ExpandMonoFloatToStereo(float* buffer, int32_t frames) noexcept;

} // namespace vistrel
