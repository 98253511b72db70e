// The bands in series in one pass against the plain loop band after band:
// the same bytes for 16-bit and float buffers, any number of bands, buffers
// shorter than the number of bands, and history carried from call to call.

#include "AudioEffects/EqSections.h"

#include "Dsp/EqualiserBand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace vistrel;

namespace {

// Random but repeatable bands, since the generator is seeded by the caller. The exponents 0.5 to
// 2.9 give centres from about 63 Hz to 15.9 kHz, below half the 44100 Hz rate.
std::vector<EqSection> Bands(int count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> gain(-12.5f, 12.5f), exponent(0.5f, 2.9f), quality(0.3f, 3.0f);
    std::vector<EqSection> bands(static_cast<size_t>(count));
    for (EqSection& s : bands) {
        float const g = gain(random);
        float const f = 20.0f * std::pow(10.0f, exponent(random));
        // The third argument is the centre over the quality for a boost and twice that otherwise:
        // at 1000 Hz and quality 2, 500 for a boost and 1000 for a cut.
        EqualiserBandDesign const d = DesignEqualiserBand(g, f, (g > 0 ? f : 2 * f) / quality(random), 44100);
        s.inputGain = d.inputGain;
        s.cosine = d.cosine;
        s.radius = d.radius;
        s.a1 = d.cosine * (d.radius + 1.0f);
        s.mixA = d.mix;
        s.mixB = 1.0f - d.mix;
    }
    return bands;
}

// The pointers lead into `bands`, which must not be resized or destroyed while they are in use.
std::vector<EqSection*> Pointers(std::vector<EqSection>& bands)
{
    std::vector<EqSection*> p;
    for (EqSection& s : bands)
        p.push_back(&s);
    return p;
}

// 16-bit samples are limited before the cast, because converting a double outside the type's range
// is undefined. Float samples are divided by 32768, so `scale` means the same level for both
// kinds.
template <typename T> std::vector<T> Noise(size_t samples, unsigned seed, double scale)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> n(0.0, scale);
    std::vector<T> v(samples);
    for (T& x : v)
        x = std::is_same_v<T, int16_t> ? T(std::clamp(n(random), -32768.0, 32767.0)) : T(n(random) / 32768.0);
    return v;
}

template <typename T>
void ExpectSeriesMatchesBandAfterBand(int count, const std::vector<int>& blockFrames, unsigned seed, double level)
{
    EqSamples const kind = std::is_same_v<T, int16_t> ? EqSamples::Int16 : EqSamples::Float;
    // Copied before anything runs, so both paths start from equal coefficients and history.
    std::vector<EqSection> one = Bands(count, seed), other = one;
    std::vector<EqSection*> series = Pointers(one);
    int total = 0;
    for (int f : blockFrames)
        total += f;
    std::vector<T> const input = Noise<T>(size_t(total) * 2, seed + 1, level);
    std::vector<T> a = input, b = input;
    int at = 0;
    // Both paths advance block by block through the same interleaved stereo buffer, hence 2 * at.
    // The sections are not reset in between, so history lost at a block's end would change the
    // next block.
    for (int frames : blockFrames) {
        RunEqSectionsInSeries(series.data(), count, a.data() + 2 * at, kind, frames);
        for (EqSection& s : other)
            RunEqSection(s, b.data() + 2 * at, kind, frames);
        at += frames;
    }
    ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(T)), 0)
        << count << " bands, " << (kind == EqSamples::Int16 ? "16-bit" : "float");
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(std::memcmp(&one[size_t(i)], &other[size_t(i)], sizeof(EqSection)), 0) << "history of band " << i;
    }
    // Two paths that both did nothing would pass the checks above; this makes sure the audio was
    // changed.
    EXPECT_NE(std::memcmp(a.data(), input.data(), a.size() * sizeof(T)), 0);
}

} // namespace

TEST(EqSections, SeriesGivesTheBytesOfTheBandsOneAfterTheOther)
{
    for (int count : { 1, 2, 3, 7, 10, 16 }) {
        // Blocks of the mixer's size, and ones shorter than the band count.
        std::vector<int> const blocks = { 1024, 3, 1, 1024, 17 };
        ExpectSeriesMatchesBandAfterBand<int16_t>(count, blocks, unsigned(count), 3000.0);
        ExpectSeriesMatchesBandAfterBand<float>(count, blocks, unsigned(count) + 50, 3000.0);
    }
}

TEST(EqSections, LoudInputClipsAlikeInBothPaths)
{
    // Boosts on full-scale noise: many outputs beyond 16 bits.
    ExpectSeriesMatchesBandAfterBand<int16_t>(10, { 4096, 4096 }, 99, 20000.0);
}

TEST(EqSections, ClampRoundsToEvenAndLimits)
{
    struct Case { float in; int16_t want; };
    // Halves go to the even neighbour: 2.5 to 2, 3.5 to 4. 3e9 does not fit a 32-bit integer, so
    // limiting only after such a conversion would fail. NaN has to give the lower limit.
    for (Case c : { Case { 2.5f, 2 }, Case { 3.5f, 4 }, Case { -2.5f, -2 }, Case { 32767.4f, 32767 },
             Case { 40000.0f, 32767 }, Case { 3e9f, 32767 }, Case { -32768.4f, -32768 }, Case { -3e9f, -32768 },
             Case { NAN, -32768 } })
        EXPECT_EQ(EqClamp16(c.in), c.want) << c.in;
}
