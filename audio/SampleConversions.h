#pragma once
// Interleaving, splitting and widening of sample data between the wave
// files, the recorder and the playback buffers. Plain loops without state,
// allocation or locks; any thread may call them on buffers it owns.

#include <cstdint>

namespace vistrel {

struct SampleInfo;

/// Frame i of `dst` := (left[i], right[i]) for `bytes` / 2 samples of each
/// mono buffer.
void Interleave16(const int16_t* left, const int16_t* right, int16_t* dst, int32_t bytes) noexcept;

/// The reverse of Interleave16 over `samples` / 2 frames of `src`.
void Deinterleave16(const int16_t* src, int16_t* left, int16_t* right, int32_t samples) noexcept;

/// In place, from the end: the first `count` mono samples of `samples`
/// become `count` frames (x, x). The buffer holds 2 x count samples.
void ExpandMonoToStereo16(int16_t* samples, int32_t count) noexcept;

/// Byte pairs of `frames` frames into two mono buffers.
void SplitStereo8(const uint8_t* src, uint8_t* a, uint8_t* b, int32_t frames) noexcept;
/// As SplitStereo8, subtracting 128 from every byte (unsigned to signed).
void SplitStereo8Signed(const uint8_t* src, int8_t* a, int8_t* b, int32_t frames) noexcept;

/// 16-bit pairs of `samples` / 2 frames into two mono buffers, with the two
/// bytes of each sample swapped.
void SplitStereo16Swapped(const uint8_t* src, uint8_t* a, uint8_t* b, int32_t samples) noexcept;
/// Two mono buffers into byte-swapped 16-bit pairs, `samples` / 2 frames.
void JoinStereo16Swapped(uint8_t* dst, const uint8_t* a, const uint8_t* b, int32_t samples) noexcept;

/// Two 8-bit mono buffers into `frames` byte pairs.
void JoinStereo8(const uint8_t* a, const uint8_t* b, uint8_t* dst, int32_t frames) noexcept;
/// As JoinStereo8, subtracting 128 from every byte (signed to unsigned).
void JoinStereo8Signed(const int8_t* a, const int8_t* b, uint8_t* dst, int32_t frames) noexcept;

/// `count` signed bytes become 16-bit samples x << (16 - the track's bits)
/// (bits 1..16; 8-bit tracks give x << 8).
void Widen8To16(const SampleInfo& track, const int8_t* src, int16_t* dst, int32_t count) noexcept;

/// `count` 16-bit samples copied, shifted left by (16 - bits) when the track
/// has fewer than 16 bits.
void Copy16(const SampleInfo& track, const int16_t* src, int16_t* dst, int32_t count) noexcept;

} // namespace vistrel
