/*
 * Keeps the gater's faders, step values, play order and segment tables in agreement. Faders are
 * the input: a change to a fader or to the mode ends in a recompute, so the step levels and
 * filters mean what the current mode says. ComputeGaterSegments builds the tables from
 * segmentCount, so it has to run before FindGaterSegment and again after the count changes. The
 * played segment comes from the sequence in groups of 16, and the fade tests compare neighbouring
 * played segments to see whether the source runs on unbroken.
 */
#include "tempo/GaterSettings.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace vistrel {

GaterSettings& TheGaterSettings()
{
    static GaterSettings settings;
    return settings;
}

Rand15& GaterRandom()
{
    static Rand15 random;
    return random;
}

void SetGaterDefaults(GaterSettings& s, int32_t length)
{
    s = GaterSettings {};
    s.volumeMode = 1;
    s.segmentCount = kGaterSteps;
    for (int32_t i = 0; i < kGaterSteps; ++i) {
        s.faderValue[i] = kGaterFaderDefault;
        s.stepLevel[i] = kGaterFaderDefault;
        s.sequence[i] = i;
    }
    s.segmentLength = float(length) / float(kGaterSteps);
}

GaterFilterStep GaterFilterOfFader(int32_t fader)
{
    // Fader 0 gives 398 Hz (10^2.6) and fader 200 about 26190 Hz, so the 0 to 200 range keeps the
    // int16_t casts below from overflowing. The level only takes the values 20, 30 and 40 over
    // that range: 398 Hz gives 20, 3229 Hz (fader 100) gives 30.
    double const centre = std::pow(10.0, fader * 0.00909090909090909 + 2.6);
    auto const frequency = int32_t(centre);
    GaterFilterStep step;
    step.frequency = int16_t(frequency);
    step.bandwidth = int16_t(frequency / 2);
    step.level = int16_t(10 * int32_t(std::floor(std::log10(double(frequency)))));
    return step;
}

namespace {

    void RecomputeStep(GaterSettings& s, int32_t step)
    {
        // Volume mode leaves the step's frequency and bandwidth at their last filter values; only
        // stepLevel is shared by both modes.
        if (s.filterMode) {
            GaterFilterStep const f = GaterFilterOfFader(s.faderValue[step]);
            s.stepFrequency[step] = f.frequency;
            s.stepBandwidth[step] = f.bandwidth;
            s.stepLevel[step] = f.level;
        } else {
            s.stepLevel[step] = s.faderValue[step];
        }
    }

} // namespace

void SetGaterFader(GaterSettings& s, int32_t step, int32_t value)
{
    if (step < 0 || step >= kGaterSteps)
        return;
    // The clamp comes before the narrowing, so a large value ends at 200 instead of wrapping.
    s.faderValue[step] = int16_t(std::clamp(value, 0, kGaterFaderMax));
    RecomputeStep(s, step);
}

void RecomputeGaterSteps(GaterSettings& s)
{
    for (int32_t i = 0; i < kGaterSteps; ++i)
        RecomputeStep(s, i);
}

void SetGaterMode(GaterSettings& s, bool filter)
{
    s.volumeMode = filter ? 0 : 1;
    s.filterMode = filter ? 1 : 0;
    // stepLevel changes meaning with the mode, so old levels would be misread without this
    // recompute.
    RecomputeGaterSteps(s);
}

int16_t NextGaterSegmentCount(int16_t count, bool up)
{
    static constexpr int16_t kCounts[] = { 16, 32, 64, 128 };
    int32_t index = 0;
    // A count that is not in the table leaves the index at 0 and is treated as 16.
    for (int32_t i = 0; i < 4; ++i)
        if (kCounts[i] == count)
            index = i;
    // Adding 3 modulo 4 steps back without a negative index: 16 going down is (0 + 3) % 4 = 3,
    // which is 128.
    return kCounts[(index + (up ? 1 : 3)) % 4];
}

void SpinGaterSequence(GaterSettings& s, int32_t position, bool up)
{
    if (position < 0 || position >= kGaterSteps)
        return;
    // Positions are not swapped, so one segment can end up in several positions.
    s.sequence[position] = (s.sequence[position] + (up ? 1 : kGaterSteps - 1)) % kGaterSteps;
}

void RandomGaterFaders(GaterSettings& s, Rand15& random)
{
    for (int32_t i = 0; i < kGaterSteps; ++i)
        s.faderValue[i] = int16_t(random.Next() * kGaterFaderMax / 32767);
    RecomputeGaterSteps(s);
}

void RandomGaterSequence(GaterSettings& s, Rand15& random)
{
    // The draws are independent: segments may repeat or be left out.
    for (int32_t i = 0; i < kGaterSteps; ++i)
        s.sequence[i] = random.Next() % kGaterSteps;
}

void ResetGaterFaders(GaterSettings& s)
{
    for (int32_t i = 0; i < kGaterSteps; ++i)
        s.faderValue[i] = kGaterFaderDefault;
    RecomputeGaterSteps(s);
}

void ResetGaterSequence(GaterSettings& s)
{
    for (int32_t i = 0; i < kGaterSteps; ++i)
        s.sequence[i] = i;
}

void ResetGaterAll(GaterSettings& s)
{
    // The mode and the segment tables stay as they are; the tables describe the old count until
    // they are computed again.
    s.segmentCount = kGaterSteps;
    ResetGaterFaders(s);
    ResetGaterSequence(s);
}

void ComputeGaterSegments(GaterSettings& s, int32_t start, int32_t length, int32_t channels, bool evenUnits)
{
    std::fill(std::begin(s.segmentStart), std::end(s.segmentStart), 0);
    std::fill(std::begin(s.segmentEnd), std::end(s.segmentEnd), 0);
    // The clamp keeps the division below away from zero and the loop inside the tables.
    int32_t const count = std::clamp<int32_t>(s.segmentCount, 1, kGaterMaxSegments);
    channels = std::max(channels, 1);
    double const units = double(length) * channels;
    s.segmentLength = float(units / count);
    // The first unit of segment i (i = count: the unit after the range),
    // on the channel's own units for interleaved stereo.
    auto boundary = [&](int32_t i) {
        // Each boundary is rounded from the range start, so rounding errors do not add up. For 100
        // stereo frames from 0 in 16 segments, boundary 1 is 12.5, rounded to 13, then 12 for the
        // left channel and 13 for the right.
        auto b = int64_t(start) + std::llround(double(i) * units / count);
        if (channels == 2)
            b = evenUnits ? (b & ~int64_t(1)) : (b | 1);
        return b;
    };
    for (int32_t i = 0; i < count; ++i) {
        s.segmentStart[i] = int32_t(boundary(i));
        // The end is the last unit of the same channel before the next segment: 12 - 2 = 10 in
        // that example. The maximum keeps a segment shorter than a frame from ending before it
        // starts.
        s.segmentEnd[i] = int32_t(std::max(boundary(i + 1) - channels, boundary(i)));
    }
}

int32_t FindGaterSegment(GaterSettings& s, int32_t position)
{
    int32_t const count = std::clamp<int32_t>(s.segmentCount, 1, kGaterMaxSegments);
    int32_t found = 0;
    for (int32_t i = 0; i < count; ++i)
        if (position >= s.segmentStart[i] && position <= s.segmentEnd[i]) {
            found = i;
            break;
        }
    s.currentSegment = found;
    s.currentStep = found % kGaterSteps;
    return found;
}

int32_t GaterPlayedSegment(const GaterSettings& s, int32_t position)
{
    // With sequence[2] = 5, position 18 plays 16 + 5 = 21.
    return kGaterSteps * (position / kGaterSteps) + s.sequence[position % kGaterSteps];
}

bool GaterFadesIn(const GaterSettings& s, int32_t position)
{
    // This test also keeps position - 1 below from reaching -1.
    if (position % kGaterSteps == 0)
        return true;
    return GaterPlayedSegment(s, position) - 1 != GaterPlayedSegment(s, position - 1);
}

bool GaterFadesOut(const GaterSettings& s, int32_t position)
{
    if (position % kGaterSteps == kGaterSteps - 1 || position + 1 >= s.segmentCount)
        return true;
    return GaterPlayedSegment(s, position) + 1 != GaterPlayedSegment(s, position + 1);
}

} // namespace vistrel
