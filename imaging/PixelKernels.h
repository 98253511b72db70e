#pragma once
// Pixel kernels of the frame renderer: cross-fade, level mapping, threshold,
// channel rotation and masking, and edge-preserving smoothing, over 24-bit
// picture rows (blue, green, red; rows padded to 4 bytes, bottom row first).
//
// Every kernel comes in a plain form and an SSE2 form that write the same
// bytes; the plain form is the reference. Where a kernel's vector arithmetic
// differs from the obvious per-pixel formula (the cross-fade's 16-bit halves,
// the smoothing's halved neighbours), both forms reproduce the vector bytes.
// The kernels take no lock, keep no state and allocate nothing; any thread may
// call them on pixels it owns.

#include <cstddef>
#include <cstdint>

namespace vistrel {

/// Avx2 is taken only by kernels that have a 256-bit form (the audio mixing
/// loops); every other kernel treats it as Sse2.
enum class KernelVariant : uint8_t { Plain, Sse2, Avx2 };

/// Sse2 when Sse2KernelsAllowed() (the user's fast-path option is on and the
/// processor has SSE2) and this build has SSE2; Plain otherwise. Read at
/// every call, so a change of the option takes effect at the next kernel.
KernelVariant PixelKernelVariant() noexcept;

/// Blends `source` into `destination` in place; both pictures are `width` x
/// `height` 24-bit pixels with the padded stride. `weight` is the share of the
/// destination, 0..32767 (values outside are clamped). The run processed is
/// n = (height - 1) x stride + 3 x width bytes from the first byte: the padding
/// between rows is blended like pixels, the padding after the last row is not
/// touched. With a = 32767 - weight:
/// - head (until the destination is 8-byte aligned) and tail (what is left
///   after the last whole group): d = (s x a + d x weight) >> 15;
/// - groups of 16 bytes: d = ((2s x a) >> 16) + ((2d x weight) >> 16),
///   which may be one lower than the head formula.
/// So weight 0 gives s - 1 (0 stays 0) and weight 32767 gives d - 1.
/// Nothing happens when width or height is 0 or less. The pictures may be the
/// same one.
void CrossFade24(uint8_t* destination, const uint8_t* source, int32_t weight, int32_t width, int32_t height,
    KernelVariant variant = PixelKernelVariant()) noexcept;

/// CrossFade24 with groups of 32 bytes, prefetching the next 32 bytes of both
/// pictures into the second-level cache. Where the tail starts follows from
/// the group size, so its bytes can differ from CrossFade24's by one.
void CrossFade24Prefetch(uint8_t* destination, const uint8_t* source, int32_t weight, int32_t width,
    int32_t height, KernelVariant variant = PixelKernelVariant()) noexcept;

/// Every one of `byteCount` bytes b becomes (b AND mask) + add, modulo 256.
/// With (224, 31) and (192, 63) this is b OR 31 and b OR 63, the eight- and
/// four-level posterisations.
void LevelMapBytes(uint8_t* bits, size_t byteCount, uint8_t mask, uint8_t add,
    KernelVariant variant = PixelKernelVariant()) noexcept;

/// Every one of `byteCount` bytes becomes 255 when it is 128 or more, else 0.
void ThresholdBytes(uint8_t* bits, size_t byteCount, KernelVariant variant = PixelKernelVariant()) noexcept;

/// In each of `height` rows of `width` pixels, rows `rowStride` bytes apart,
/// every pixel (byte 0, byte 1, byte 2) becomes (byte 1, byte 2, byte 0).
/// Bytes between the rows' pixels are not touched. Nothing happens when width
/// or height is 0 or less.
void RotateChannelsForward(uint8_t* bits, int64_t rowStride, int32_t width, int32_t height,
    KernelVariant variant = PixelKernelVariant()) noexcept;

/// As RotateChannelsForward, with every pixel (byte 0, byte 1, byte 2)
/// becoming (byte 2, byte 0, byte 1): the inverse rotation.
void RotateChannelsBackward(uint8_t* bits, int64_t rowStride, int32_t width, int32_t height,
    KernelVariant variant = PixelKernelVariant()) noexcept;

/// As RotateChannelsForward, with every pixel's bytes masked: byte 0 AND 0x70,
/// byte 1 AND 0x70, byte 2 AND 0xE0.
void MaskChannels(uint8_t* bits, int64_t rowStride, int32_t width, int32_t height,
    KernelVariant variant = PixelKernelVariant()) noexcept;

/// Edge-preserving smoothing of a 24-bit picture into another of the same
/// width and height (pixel rows given apart from their 40-byte headers).
/// For every channel of every interior pixel, with centre value c, the
/// N = (2 radius + 1)^2 - 1 neighbours n_i of the square window, T = threshold:
///   w_i = max(0, T - |c - n_i|),  B = N x T,  M = ceil(2^32 / B),
///   t = sum(w_i x n_i) + (B - sum(w_i)) x c,
///   result = min(255, ((t + B / 2) x M) >> 32), t / B rounded to the
/// nearest level: the weights add up to B, so flat areas keep their levels.
/// Only rows and columns radius .. size - 1 - radius of the destination are
/// written; its border of width `radius` keeps what it held. Nothing happens
/// when the radius is not 1 or 2, the threshold is not 1..255, either picture
/// is not 24 bits or their sizes differ. Needs: the pictures do not overlap.
void SelectiveSmooth24(const uint8_t* sourceHeader, const uint8_t* sourceBits,
    const uint8_t* destinationHeader, uint8_t* destinationBits, int32_t threshold, int32_t radius,
    KernelVariant variant = PixelKernelVariant()) noexcept;

} // namespace vistrel
