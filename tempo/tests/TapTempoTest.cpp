#include "tempo/TapTempo.h"
#include "tempo/TempoEstimation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vistrel {
namespace {

constexpr int32_t kRate = 44100;

/// Presses the Tap button `presses` times `intervalMs` apart while the
/// music plays from `playStart` (the first press `waitMs` after playback
/// started), then lets the tempo analysis read the exchange words.
struct TapRun {
    TapState state = MakeTapState(0, 10 * 60 * kRate);
    BpmFinderExchange exchange {};
    std::unique_ptr<BeatTracker> tracker = std::make_unique<BeatTracker>();
    std::vector<int32_t> marks;

    TapRun() { InitBeatTracker(*tracker); }

    void Press(uint32_t now, uint32_t playStartTime)
    {
        int32_t const playPosition = int32_t(int64_t(now - playStartTime) * kRate / 1000);
        TapOutcome const outcome = TapBpmFinder(state, exchange, now, true, playPosition, kRate, 0);
        if (outcome.marked)
            marks.push_back(outcome.mark);
    }

    std::string Text()
    {
        BeatSourceInfo source;
        UpdateTempoAnalysis(*tracker, 20001, 0, 0, source, &exchange);
        return tracker->analysis.detectionText;
    }
};

/// The first press starts the sequence; the beats are the presses after it.
TEST(TapTempo, BeatsTapped500msApart)
{
    struct Case {
        int beats;
        const char* text;
    } const cases[] = { { 3, "Tap 120.0" }, { 5, "Free 120.0" } };
    for (auto const& c : cases) {
        TapRun run;
        uint32_t const t0 = 100000;
        run.Press(t0 + 250, t0);
        for (int k = 0; k < c.beats; ++k)
            run.Press(t0 + 1000 + 500 * uint32_t(k), t0);
        EXPECT_EQ(run.exchange.tapCount, c.beats);
        EXPECT_EQ(run.exchange.elapsedQuarter * 4, 500 * (c.beats - 1));
        EXPECT_EQ(run.Text(), c.text) << c.beats << " beats";
    }
}

/// Tapping starts a minute into the music and the first beat comes another
/// minute later: every product of milliseconds and the rate exceeds 32 bits.
TEST(TapTempo, TapsAfterAMinuteOfWaitingKeepTheirPositions)
{
    TapRun run;
    uint32_t const t0 = 5000;
    run.Press(t0 + 60000, t0);
    EXPECT_EQ(run.state.tapStart, 60 * kRate);
    for (int k = 0; k < 5; ++k)
        run.Press(t0 + 120000 + 500 * uint32_t(k), t0);
    ASSERT_EQ(run.marks.size(), 5u);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(run.marks[size_t(k)], 120 * kRate + k * kRate / 2) << k;
    EXPECT_EQ(run.exchange.firstTapQuarter, 120 * kRate / 4);
    EXPECT_EQ(run.exchange.lastTapQuarter, (120 * kRate + 2 * kRate) / 4);
    EXPECT_EQ(run.Text(), "Free 120.0");
}

TEST(TapTempo, FirstTapTimesTheRestOfALongRange)
{
    TapState state = MakeTapState(0, 3 * 60 * kRate);  // a three-minute range
    BpmFinderExchange exchange {};
    TapOutcome const outcome = TapBpmFinder(state, exchange, 1000, false, 0, kRate, 0);
    EXPECT_TRUE(outcome.startPlayback);
    EXPECT_EQ(outcome.rangeTimerMs, 180000);
    EXPECT_EQ(state.taps, 0);
}

TEST(TapTempo, SixthTapMoreThanFiveSecondsAfterTheFirstBeatEndsTheSequence)
{
    TapRun run;
    run.Press(1000, 0);
    for (int k = 0; k < 4; ++k)
        run.Press(2000 + 1000 * uint32_t(k), 0);  // up to the fifth press time does not count
    EXPECT_EQ(run.state.taps, 4);
    run.Press(2000 + 5001, 0);
    EXPECT_EQ(run.state.taps, kNoTapSequence);
    EXPECT_EQ(run.exchange.tapCount, 0);
}

} // namespace
} // namespace vistrel
