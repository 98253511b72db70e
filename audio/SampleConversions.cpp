/*
 * Rearranges interleaved and mono sample buffers and scales narrow samples up to 16 bits. Each
 * function works only on the buffers and counts passed in, so no call depends on an earlier one.
 * The split and join loops mirror each other, while Widen8To16 and Copy16 take their shift from
 * the track's bit width.
 */
#include "audio/SampleConversions.h"

#include "engine/samples/SampleInfo.h"

#include <cstring>

namespace vistrel {

namespace {

    // The left shift that brings a track's samples to 16 bits; tracks of 16
    // bits or more (and nonsense widths) are not shifted.
    int32_t WidenShift(const SampleInfo& track)
    {
        // A 12-bit track gives 4, so a sample of 2047 becomes 32752.
        return (track.bitsPerSample > 0 && track.bitsPerSample < 16) ? 16 - track.bitsPerSample : 0;
    }

    // Shifting as unsigned keeps negative samples well defined; bits pushed above the 16th are
    // dropped.
    inline int16_t ShiftLeft16(int32_t x, int32_t shift) { return int16_t(uint16_t(uint32_t(x) << shift)); }

} // namespace

void Interleave16(const int16_t* left, const int16_t* right, int16_t* dst, int32_t bytes) noexcept
{
    // The byte count is that of one mono buffer: 8 bytes make 4 frames, and dst receives 16 bytes.
    for (int32_t i = 0; i < bytes / 2; ++i) {
        dst[2 * i] = left[i];
        dst[2 * i + 1] = right[i];
    }
}

void Deinterleave16(const int16_t* src, int16_t* left, int16_t* right, int32_t samples) noexcept
{
    // The count covers both channels, so 7 samples give 3 frames and the odd one is ignored.
    for (int32_t i = 0; i < samples / 2; ++i) {
        left[i] = src[2 * i];
        right[i] = src[2 * i + 1];
    }
}

void ExpandMonoToStereo16(int16_t* samples, int32_t count) noexcept
{
    // From the end, so that no mono sample is overwritten before it is read.
    for (int32_t i = count - 1; i >= 0; --i) {
        int16_t const x = samples[i];
        samples[2 * i] = x;
        samples[2 * i + 1] = x;
    }
}

void SplitStereo8(const uint8_t* src, uint8_t* a, uint8_t* b, int32_t frames) noexcept
{
    for (int32_t i = 0; i < frames; ++i) {
        a[i] = src[2 * i];
        b[i] = src[2 * i + 1];
    }
}

void SplitStereo8Signed(const uint8_t* src, int8_t* a, int8_t* b, int32_t frames) noexcept
{
    for (int32_t i = 0; i < frames; ++i) {
        // Moves the midpoint from 128 to 0: 0 becomes -128 and 255 becomes 127.
        a[i] = int8_t(int32_t(src[2 * i]) - 128);
        b[i] = int8_t(int32_t(src[2 * i + 1]) - 128);
    }
}

void SplitStereo16Swapped(const uint8_t* src, uint8_t* a, uint8_t* b, int32_t samples) noexcept
{
    for (int32_t i = 0; i < samples / 2; ++i) {
        a[2 * i] = src[4 * i + 1];
        a[2 * i + 1] = src[4 * i];
        b[2 * i] = src[4 * i + 3];
        b[2 * i + 1] = src[4 * i + 2];
    }
}

void JoinStereo16Swapped(uint8_t* dst, const uint8_t* a, const uint8_t* b, int32_t samples) noexcept
{
    // Undoes SplitStereo16Swapped when given the same count.
    for (int32_t i = 0; i < samples / 2; ++i) {
        dst[4 * i] = a[2 * i + 1];
        dst[4 * i + 1] = a[2 * i];
        dst[4 * i + 2] = b[2 * i + 1];
        dst[4 * i + 3] = b[2 * i];
    }
}

void JoinStereo8(const uint8_t* a, const uint8_t* b, uint8_t* dst, int32_t frames) noexcept
{
    for (int32_t i = 0; i < frames; ++i) {
        dst[2 * i] = a[i];
        dst[2 * i + 1] = b[i];
    }
}

void JoinStereo8Signed(const int8_t* a, const int8_t* b, uint8_t* dst, int32_t frames) noexcept
{
    // Subtracting 128 modulo 256 is adding 128: it flips the sign bit.
    for (int32_t i = 0; i < frames; ++i) {
        // For example, -128 gives -256, stored as 0, and 127 gives -1, stored as 255.
        dst[2 * i] = uint8_t(int32_t(a[i]) - 128);
        dst[2 * i + 1] = uint8_t(int32_t(b[i]) - 128);
    }
}

void Widen8To16(const SampleInfo& track, const int8_t* src, int16_t* dst, int32_t count) noexcept
{
    // Widths outside 1 to 16 fall back to a shift of 8, which fills the 16-bit range from a full
    // signed byte.
    int32_t const shift = track.bitsPerSample > 0 && track.bitsPerSample <= 16 ? 16 - track.bitsPerSample : 8;
    for (int32_t i = 0; i < count; ++i)
        dst[i] = ShiftLeft16(src[i], shift);
}

void Copy16(const SampleInfo& track, const int16_t* src, int16_t* dst, int32_t count) noexcept
{
    // A negative count would turn into a huge size_t in the memmove below.
    if (count <= 0)
        return;
    int32_t const shift = WidenShift(track);
    if (shift == 0) {
        std::memmove(dst, src, size_t(count) * sizeof(int16_t));
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        dst[i] = ShiftLeft16(src[i], shift);
}

} // namespace vistrel
