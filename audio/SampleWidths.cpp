/*
 * Converts track data of 1, 2 or 4 bytes per value to 16 bits, and float to 16 or packed 24 bits.
 * ConvertSamples picks the converter from the track's width in memory. FloatTo16 and FloatTo24
 * share the dither switch and the noise table, and each dithered chunk also advances the C
 * library's rand() sequence. The loops that widen in place run backward, so that a wider result
 * never covers a value still to be read.
 */
#include "audio/SampleWidths.h"

#include "engine/samples/SampleInfo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vistrel {

namespace {

    // Triangular noise from two uniform values of a fixed linear
    // congruential sequence, so that a dithered mix is the same on every run
    // that draws the same table starts.
    std::array<float, kDitherNoiseEntries> MakeNoise()
    {
        std::array<float, kDitherNoiseEntries> table {};
        uint32_t seed = 0x2545F491u;
        auto uniform = [&seed] {
            // The upper 24 bits of the state give a value from 0 up to, but not including, 1; the
            // difference of two such values lies between -1 and 1 and peaks at 0.
            seed = seed * 1664525u + 1013904223u;
            return double(seed >> 8) / double(1u << 24);
        };
        for (float& v : table)
            v = float((uniform() - uniform()) * 256.0);
        return table;
    }

    bool s_ditherEnabled = true;

    inline int32_t Nearest(double v) { return int32_t(std::nearbyint(v)); }

    inline int16_t Clamp16(int64_t v) { return int16_t(std::clamp<int64_t>(v, -32768, 32767)); }

    inline int64_t NearestWide(double v)
    {
        // Only NaN differs from itself. It has to be caught here because clamp would let it
        // through and its conversion to an integer is undefined.
        if (!(v == v))
            return 0;
        // Brings infinities and huge values into the int64_t range; the callers then clamp to
        // their own width.
        v = std::clamp(v, -1e12, 1e12);
        return int64_t(std::nearbyint(v));
    }

    void Store24(uint8_t* p, int32_t v)
    {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
    }

} // namespace

const float* DitherNoiseTable() noexcept
{
    // Made when a dithered mix first asks for it, not when the program
    // starts: most runs never dither.
    static const std::array<float, kDitherNoiseEntries> noise = MakeNoise();
    return noise.data();
}

// Returns the switch itself, so assigning through the reference affects every later float
// conversion.
bool& DitherEnabled() noexcept { return s_ditherEnabled; }

void ConvertSamples(const SampleInfo* track, int16_t* destination, const void* source, int32_t count,
    int32_t destIndex, int32_t sourceIndex, bool unsigned8) noexcept
{
    if (!track || !destination || !source || count <= 0)
        return;
    auto const* bytes = static_cast<const uint8_t*>(source);
    int16_t* const out = destination + destIndex;
    // The indexes count values, not bytes, hence the casts before sourceIndex is added. A 3-byte
    // track matches no case and leaves the destination untouched.
    switch (track->memBytesPerSample) {
    case 1:
        Expand8To16(out, bytes + sourceIndex, count, 8, unsigned8);
        break;
    case 2:
        // The argument types select the overload of this file, which copies without the bit-width
        // shift of the one taking a track.
        Copy16(out, reinterpret_cast<const int16_t*>(bytes) + sourceIndex, count);
        break;
    case 4:
        FloatTo16(out, reinterpret_cast<const float*>(bytes) + sourceIndex, count);
        break;
    default:
        break;
    }
}

void Expand8To16(int16_t* destination, const uint8_t* source, int32_t count, int32_t shift, bool unsigned8) noexcept
{
    for (int32_t i = count - 1; i >= 0; --i) {
        int32_t const v = unsigned8 ? int32_t(source[i]) - 128 : int32_t(int8_t(source[i]));
        // Multiplying avoids shifting a negative number: the unsigned byte 200 with shift 8 gives
        // 72 * 256 = 18432.
        destination[i] = int16_t(v * (1 << shift));
    }
}

void Copy16(int16_t* destination, const int16_t* source, int32_t count) noexcept
{
    if (count > 0 && destination != source)
        std::memmove(destination, source, size_t(count) * 2);
}

void FloatTo16(int16_t* destination, const float* source, int32_t count) noexcept
{
    if (!s_ditherEnabled) {
        // The factor is 8388607 / 256, the same scale as the dithered path; 1.0 rounds to 32768
        // and is clamped to 32767.
        for (int32_t i = 0; i < count; ++i)
            destination[i] = Clamp16(NearestWide(double(source[i]) * 32767.99609375));
        return;
    }
    for (int32_t done = 0; done < count;) {
        int32_t const n = std::min(kDitherChunkValues, count - done);
        // The mask limits rand() to 32767, so the start is at most 40000 and a full chunk ends at
        // entry 79999, the last of the table.
        int32_t const start = int32_t(int64_t(std::rand() & 0x7FFF) * kDitherChunkValues / 32767);
        const float* noise = DitherNoiseTable() + start;
        // Noise is added at 24-bit scale before the division: 0.5 with noise 128 gives 16384, with
        // noise -128 it gives 16383.
        for (int32_t k = 0; k < n; ++k)
            destination[done + k]
                = Clamp16(NearestWide((double(source[done + k]) * 8388607.0 + double(noise[k])) / 256.0));
        done += n;
    }
}

void FloatTo24(uint8_t* destination, const float* source, int32_t destIndex, int32_t sourceIndex,
    int32_t count) noexcept
{
    uint8_t* out = destination + 3 * int64_t(destIndex);
    const float* in = source + sourceIndex;
    // The upper limit is 32767 * 256, the largest 16-bit value at 24-bit scale, so an input of 1.0
    // is stored as 8388352.
    auto clamp24 = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, -8388608, 8388352)); };
    if (!s_ditherEnabled) {
        for (int32_t i = 0; i < count; ++i)
            Store24(out + 3 * i, clamp24(NearestWide(double(in[i]) * 8388607.0)));
        return;
    }
    for (int32_t done = 0; done < count;) {
        int32_t const n = std::min(kDitherChunkValues, count - done);
        int32_t const start = int32_t(int64_t(std::rand() & 0x7FFF) * 20000 / 32767);
        const float* noise = DitherNoiseTable() + start;
        // Divided by 256, the noise stays within one 24-bit step either way.
        for (int32_t k = 0; k < n; ++k)
            Store24(out + 3 * (done + k),
                clamp24(NearestWide(double(in[done + k]) * 8388607.0 + double(noise[k]) / 256.0)));
        done += n;
    }
}

void Int16ToFloat(float* destination, const int16_t* source, int32_t count) noexcept
{
    // Backward because each float takes the room of two source values; -32768 becomes exactly
    // -1.0.
    for (int32_t i = count - 1; i >= 0; --i)
        destination[i] = float(source[i]) * (1.0f / 32768.0f);
}

void SplitStereoToFloat(float* left, float* right, const int16_t* source, int32_t frames) noexcept
{
    for (int32_t i = 0; i < frames; ++i) {
        left[i] = float(source[2 * i]) * (1.0f / 32768.0f);
        right[i] = float(source[2 * i + 1]) * (1.0f / 32768.0f);
    }
}

void ExpandMonoFloatToStereo(float* buffer, int32_t frames) noexcept
{
    for (int32_t i = frames - 1; i >= 0; --i) {
        float const v = buffer[i];
        buffer[2 * i] = v;
        buffer[2 * i + 1] = v;
    }
}

} // namespace vistrel
