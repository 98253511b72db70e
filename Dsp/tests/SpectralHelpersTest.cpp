#include "Dsp/SpectralHelpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace vistrel {
namespace {

// A gain curve of n/2 bins, all removed (0.00001) but for the kept runs.
std::vector<float> Curve(int n, std::initializer_list<std::pair<int, int>> keptRuns)
{
    std::vector<float> g(size_t(n / 2), 0.00001f);
    for (auto [first, length] : keptRuns)
        for (int i = first; i < first + length; ++i)
            g[size_t(i)] = 0.5f;
    return g;
}

struct IslandCase {
    const char* name;
    int first, length; ///< the kept run
    float magnitude; ///< of every bin
    bool removed;
};
// At 8192 with offset 0: a one-bin island is removed below 90 dB, a
// two-bin island below 85 dB; the search starts at bin 2 (8192/128) = 128.
const IslandCase kIslands[] = {
    { "QuietOneBin", 500, 1, 1000.0f, true }, // 60 dB
    { "LoudOneBin", 500, 1, 100000.0f, false }, // 100 dB
    { "QuietTwoBins", 700, 2, 10000.0f, true }, // 80 dB
    { "TwoBinsAt87dB", 700, 2, 22387.0f, false },
    { "OneBinAt87dB", 700, 1, 22387.0f, true },
    { "ThreeBinsStay", 900, 3, 1.0f, false },
    { "BelowTheSearch", 120, 1, 1.0f, false },
    { "FirstSearchedBin", 128, 1, 1.0f, true },
};

TEST(RemoveGainIslands, IslandsByWidthAndLevel)
{
    int const n = 8192;
    for (const IslandCase& c : kIslands) {
        std::vector<float> const in = Curve(n, { { c.first, c.length } });
        std::vector<float> const mag(size_t(n / 2), c.magnitude);
        std::vector<float> out(size_t(n / 2), -1.0f);
        RemoveGainIslands(in.data(), out.data(), mag.data(), n, GainIslandLevelOffset(n, -10.0f, 10.0f));
        for (int i = c.first; i < c.first + c.length; ++i)
            EXPECT_EQ(out[size_t(i)], c.removed ? 0.00001f : 0.5f) << c.name << " bin " << i;
        EXPECT_EQ(out[size_t(c.first - 1)], 0.00001f) << c.name;
    }
}

TEST(RemoveGainIslands, AtSize2048TheCurveIsUnchanged)
{
    int const n = 2048;
    std::vector<float> const in = Curve(n, { { 100, 1 }, { 300, 2 }, { 500, 1 } });
    // Even very quiet bins (-140 dB) lie far above offset + 90 = -910 dB.
    std::vector<float> const mag(size_t(n / 2), 1e-7f);
    std::vector<float> out(size_t(n / 2), -1.0f);
    EXPECT_EQ(GainIslandLevelOffset(n, 30.0f, 20.0f), -1000.0f);
    RemoveGainIslands(in.data(), out.data(), mag.data(), n, GainIslandLevelOffset(n, 30.0f, 20.0f));
    EXPECT_EQ(out, in);
    EXPECT_EQ(GainIslandLevelOffset(4096, 30.0f, 20.0f), 35.0f);
    EXPECT_EQ(GainIslandLevelOffset(8192, 30.0f, 20.0f), 50.0f);
}

TEST(SmoothGainsOverTime, AttackAndReleaseZeroGiveTheNewValues)
{
    int const n = 16;
    std::vector<float> const fresh = { 1, 0, 3, 2, 5, 4, 7, 6 };
    std::vector<float> state = { 2, 2, 2, 2, 2, 2, 2, 2 };
    std::vector<float> out(8);
    SmoothGainsOverTime(fresh.data(), out.data(), state.data(), n, 0.0f, 0.0f);
    EXPECT_EQ(out, fresh);
    EXPECT_EQ(state, fresh);
}

TEST(SmoothGainsOverTime, RisingUsesAttackFallingUsesRelease)
{
    // Attack 51 gives d = 0.5; release 25 gives c = 0.25.
    float const fresh[2] = { 4.0f, 0.0f };
    float state[2] = { 2.0f, 2.0f };
    float out[2];
    SmoothGainsOverTime(fresh, out, state, 4, 51.0f, 25.0f);
    EXPECT_NEAR(out[0], 0.5 * 2 + 0.5 * 4, 1e-6);
    EXPECT_NEAR(out[1], 0.25 * 2 + 0.75 * 0, 1e-6);
    EXPECT_EQ(state[0], out[0]);
    EXPECT_EQ(state[1], out[1]);
}

TEST(SmoothGains, NarrowBlocksAverageAndInterpolate)
{
    // curve[x] = x, w = 4: the block 5..8 has mean 6.5, placed at bin 5;
    // the block 9..12 mean 10.5 at bin 9; the bins between on the line.
    int const n = 256;
    std::vector<float> curve(size_t(n / 2 + 1));
    for (size_t x = 0; x < curve.size(); ++x)
        curve[x] = float(x);
    std::vector<float> out(curve.size(), -1.0f);
    SmoothGainsNarrow(curve.data(), out.data(), n, 4);
    EXPECT_FLOAT_EQ(out[5], 6.5f);
    EXPECT_FLOAT_EQ(out[7], 8.5f);
    EXPECT_FLOAT_EQ(out[9], 10.5f);
    // Bins 0 .. n/64 are the curve's own.
    for (int x = 0; x <= 4; ++x)
        EXPECT_EQ(out[size_t(x)], curve[size_t(x)]) << x;
    // The last block closes at bin 128 and is placed at 125; nothing after.
    EXPECT_FLOAT_EQ(out[125], (125 + 126 + 127 + 128) / 4.0f + 0.0f - 0.0f);
    EXPECT_EQ(out[126], -1.0f);
}

TEST(SmoothGains, WideBlocksShareTheirClosingBin)
{
    // A constant 1 with w = 4 (blocks of 8): the first block sums bins
    // 0 .. 8 (9 bins) over 8 and lands at bin 5; the next, bins 8 .. 15,
    // lands at 12 with 1; the bins between are on the line.
    int const n = 256;
    std::vector<float> const curve(size_t(n / 2 + 1), 1.0f);
    std::vector<float> out(curve.size(), -1.0f);
    SmoothGainsWide(curve.data(), out.data(), n, 4);
    EXPECT_FLOAT_EQ(out[5], 1.125f);
    EXPECT_FLOAT_EQ(out[6], 1.125f - 0.125f / 7);
    EXPECT_FLOAT_EQ(out[12], 1.0f);
    EXPECT_FLOAT_EQ(out[19], 1.0f);
    for (int x = 0; x <= 2; ++x)
        EXPECT_EQ(out[size_t(x)], 1.0f);
    // Closing bins 8, 15, 22 .. 127: the last point is bin 124.
    EXPECT_FLOAT_EQ(out[124], 1.0f);
    EXPECT_EQ(out[125], -1.0f);
}

TEST(DisplayTickDue, FiresWhenTheCounterPassesEightIntervals)
{
    SpectrumDisplayTick tick;
    tick.interval = 1000; // fires once the counter passes 8000
    int32_t fired = 0;
    int blocks = 0;
    bool due = false;
    while (!due && blocks < 20) {
        int32_t armed = 0;
        due = DisplayTickDue(tick, fired, armed);
        EXPECT_EQ(armed, 1);
        // Armed, the same block does not count again.
        EXPECT_EQ(DisplayTickDue(tick, fired, armed), due);
        ++blocks;
    }
    EXPECT_EQ(blocks, 8); // 8 x 1024 = 8192
    EXPECT_EQ(tick.counter, 0);
    EXPECT_EQ(fired, 1);
}

TEST(MeterTickDue, UsesTheMeterThreshold)
{
    LevelMeterTick meter;
    meter.threshold = 2048;
    int32_t fired = 0;
    std::vector<bool> due;
    for (int block = 0; block < 3; ++block) {
        int32_t armed = 0;
        due.push_back(MeterTickDue(meter, fired, armed));
    }
    EXPECT_EQ(due, (std::vector<bool> { false, false, true }));
}

} // namespace
} // namespace vistrel
