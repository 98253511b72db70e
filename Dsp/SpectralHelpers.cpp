/*
 * Cleans and smooths gain curves bin by bin and counts sample blocks for two display refreshes.
 * The two frequency smoothers share PlacePoint, which carries the last placed point from block to
 * block, so averages must be placed in rising bin order. SmoothGainsOverTime keeps its memory in
 * the caller's state array between frames, and the tick functions keep theirs in the caller's
 * counter and flags.
 */
#include "Dsp/SpectralHelpers.h"

#include <cmath>
#include <cstring>

namespace vistrel {

namespace {

    constexpr float kRemoved = 0.00001f;
    constexpr float kKept = 0.00002f;

    float Level(float x) { return 20.0f * std::log10(x); }

    // Stores `mean` at bin `c` and joins it to the previous point (j, d)
    // with a straight line over the bins strictly between.
    void PlacePoint(float* out, int& j, float& d, int c, float mean)
    {
        // The test for c == j avoids a division by zero. From j = 10, d = 0 to c = 14, mean = 8
        // the slope is 2, so bins 11 to 13 get 2, 4 and 6.
        float const slope = c == j ? mean : (mean - d) / float(c - j);
        for (int x = j + 1; x < c; ++x)
            out[x] = d + float(x - j) * slope;
        if (c >= 0)
            out[c] = mean;
        j = c;
        d = mean;
    }

    bool TickDue(int32_t& counter, int64_t limit, int32_t& fired, int32_t& armed)
    {
        // The counter moves once until the caller sets armed back to 0. With a limit of 4096 it
        // reaches exactly 4096 on the fourth block, which does not pass, and fires on the fifth.
        if (armed == 0) {
            armed = 1;
            counter += 1024;
            if (counter > limit) {
                counter = 0;
                fired = 1;
                return true;
            }
        }
        return fired != 0;
    }

} // namespace

float GainIslandLevelOffset(int n, float islandLevel, float widthSetting)
{
    if (n == 8192)
        return islandLevel + widthSetting;
    if (n == 4096)
        return islandLevel + widthSetting - 15.0f;
    return -1000.0f;
}

void RemoveGainIslands(const float* g, float* out, const float* mag, int n, float offset)
{
    int const half = n / 2;
    std::memmove(out, g, sizeof(float) * size_t(half));
    // The upper bound keeps i + 2 inside the n/2 bins. The tests read g, so with separate arrays a
    // removal does not change the tests of later bins.
    for (int i = 2 * (n / 128); i <= half - 3; ++i) {
        if (i < 1)
            continue;
        bool const leftGap = g[i - 1] <= kRemoved && g[i] > kKept;
        if (leftGap && g[i + 1] > kKept && g[i + 2] <= kRemoved
            && offset + 85.0f > Level((mag[i] + mag[i + 1]) * 0.5f)) {
            out[i] = out[i + 1] = kRemoved;
        } else if (leftGap && g[i + 1] <= kRemoved && offset + 90.0f > Level(mag[i])) {
            out[i] = kRemoved;
        }
    }
}

void SmoothGainsWide(const float* curve, float* out, int n, int w)
{
    int const last = n / 2;
    if (w < 1) {
        std::memmove(out, curve, sizeof(float) * size_t(last + 1));
        return;
    }
    int const block = 2 * w;
    int j = 10;
    float d = 0.0f;
    // The first block is bins 0 .. block; each later one starts at the bin
    // that closed the one before.
    int open = 0;
    int close = block;
    while (close <= last) {
        float sum = 0.0f;
        for (int x = open; x <= close; ++x)
            sum += curve[x];
        // With w = 16 the first block closes at 32 and is placed at 23; the next closes at 63 and
        // is placed at 54.
        PlacePoint(out, j, d, close - (w / 2 + 1), sum / float(block));
        open = close;
        close = open + block - 1;
    }
    std::memmove(out, curve, sizeof(float) * size_t(n / 128 + 1));
}

void SmoothGainsNarrow(const float* curve, float* out, int n, int w)
{
    int const last = n / 2;
    if (w < 1) {
        std::memmove(out, curve, sizeof(float) * size_t(last + 1));
        return;
    }
    int j = w - 1;
    float d = 0.0f;
    int open = 0;
    int close = w;
    while (close <= last) {
        float sum = 0.0f;
        for (int x = open; x <= close; ++x)
            sum += curve[x];
        PlacePoint(out, j, d, close - w / 2 - 1, sum / float(w));
        open = close + 1;
        close = open + w - 1;
    }
    std::memmove(out, curve, sizeof(float) * size_t(n / 64 + 1));
}

void SmoothGainsOverTime(const float* newGains, float* out, float* state, int n, float attack, float release)
{
    float const d = attack * 0.009803922f;
    float const c = release * 0.01f;
    for (int k = 0; k < n / 2; ++k) {
        float const x = newGains[k];
        float const s = state[k];
        // An attack of 51 gives d = 0.5, so a rise from 0.2 to 0.8 yields 0.5 in this frame.
        float const y = x >= s ? d * s + (1.0f - d) * x : c * s + (1.0f - c) * x;
        out[k] = y;
        state[k] = y;
    }
}

bool DisplayTickDue(SpectrumDisplayTick& tick, int32_t& fired, int32_t& armed)
{
    // The product is formed in 64 bits, so a large interval cannot overflow it.
    return TickDue(tick.counter, 8 * int64_t(tick.interval), fired, armed);
}

bool MeterTickDue(LevelMeterTick& meter, int32_t& fired, int32_t& armed)
{
    return TickDue(meter.counter, meter.threshold, fired, armed);
}

} // namespace vistrel
