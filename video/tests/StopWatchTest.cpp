/*
 * Checks the timing helpers of the video code: a stop watch that gathers statistics over start and
 * stop pairs, the set of watches kept per video stage, and the performance meters that report at
 * intervals. Real durations vary, so the tests compare counts, signs and repeated values, not
 * times. The stage watches and the list of asynchronous meters are shared by the process; tests
 * therefore switch the former back on and compare the latter with the count found at the start.
 */
#include "video/StopWatch.h"

#include "video/PerformanceMeter.h"

#include <gtest/gtest.h>

#include <string>

namespace vistrel {
namespace {

TEST(StopWatch, StoppedWithoutStartRecordsNothing)
{
    CStopWatch watch("Idle");
    EXPECT_EQ(watch.Stop(), 0.0);
    EXPECT_EQ(watch.GetCount(), 0);
    watch.Start();
    double const first = watch.Stop();
    EXPECT_EQ(watch.GetCount(), 1);
    // A second stop without a new start gives the last result again and adds no measurement.
    EXPECT_EQ(watch.Stop(), first);
    EXPECT_EQ(watch.GetCount(), 1);
}

TEST(StopWatch, DisabledRecordsNothingButRuns)
{
    CStopWatch watch;
    watch.SetEnabled(false);
    watch.Start();
    watch.Stop();
    EXPECT_EQ(watch.GetCount(), 0);
    EXPECT_EQ(watch.GetAverage(), 0.0);
    watch.SetEnabled(true);
    watch.Start();
    watch.Stop();
    EXPECT_EQ(watch.GetCount(), 1);
}

TEST(StopWatch, NegativeTimeIsShownButKeptOutOfTheStatistics)
{
    CStopWatch watch;
    watch.Start();
    watch.Stop();
    // Taken after one ordinary measurement, so that a negative time slipping into the statistics
    // would show as a lower minimum.
    double const minimum = watch.GetMin();
    // A start after a hold: the stop takes the held counter value, which
    // lies before the start.
    watch.Start();
    watch.Pause();
    watch.Start();
    watch.Stop();
    EXPECT_LT(watch.GetCurrent(), 0.0);
    EXPECT_EQ(watch.GetCount(), 1);
    EXPECT_EQ(watch.GetMin(), minimum);
}

TEST(StopWatch, ReportTextCarriesTheName)
{
    CStopWatch named("Mix");
    // Found at position 0, so the text has to begin with the name, padded on the left; what
    // follows the average is left open.
    EXPECT_EQ(std::string(named.GetReportText()).find("                  Mix   Average    0.00"), 0u);
    CStopWatch anonymous;
    EXPECT_EQ(std::string(anonymous.GetReportText()), "Average    0.00, Min    0.00, Max    0.00, Current:    0.00");
}

TEST(StopWatch, AccumulationRecordsOneSum)
{
    CStopWatch watch;
    watch.BeginAccumulate();
    for (int i = 0; i < 3; ++i) {
        watch.Start();
        watch.Stop();
    }
    // Three pairs have run, yet nothing is recorded until the accumulation ends; then they count
    // as one measurement, not three.
    EXPECT_EQ(watch.GetCount(), 0);
    watch.EndAccumulate();
    EXPECT_EQ(watch.GetCount(), 1);
}

TEST(StopWatch, VideoStagesHaveTheirNames)
{
    EXPECT_STREQ(VideoStageName(VideoStage::DrawBmpAvi), "DrawBMP/AVI");
    EXPECT_STREQ(VideoStageName(VideoStage::PaintVideo), "PaintVideo");
    EnableVideoStopWatches(false);
    EXPECT_FALSE(VideoStopWatch(VideoStage::Mix).IsEnabled());
    // Switched on again because the watches outlive this test.
    EnableVideoStopWatches(true);
    ResetVideoStopWatches();
    EXPECT_EQ(VideoStopWatch(VideoStage::Mix).GetCount(), 0);
}

// Counts the calls of Report instead of putting anything out, so that the test can see how often
// the base class asks for a report.
class CountingMeter : public CPerformanceMeter {
public:
    int reports = 0;

protected:
    void Report() override { ++reports; }
};

TEST(PerformanceMeter, ReportsAfterEveryTenthStop)
{
    CountingMeter meter;
    // A stop without a start is told apart from a measured time, which is never below 0, by its
    // result of -1.
    EXPECT_EQ(meter.Stop(), -1.0f);
    for (int i = 0; i < 25; ++i) {
        meter.Start();
        EXPECT_GE(meter.Stop(), 0.0f);
    }
    // Of 25 stops the 10th and the 20th report; the last five are not enough for a third.
    EXPECT_EQ(meter.reports, 2);
    EXPECT_EQ(meter.reportReady, 1);
    EXPECT_LE(meter.minimum, meter.maximum);
}

TEST(PerformanceMeter, StartsWithinOneSecondRaiseTheRateCalls)
{
    CountingMeter meter;
    meter.Start(); // the first start computes a rate (the rate point is long ago)
    int32_t const before = meter.rateCalls;
    meter.Start();
    EXPECT_EQ(meter.rateCalls, before + 1);
}

TEST(PerformanceMeter, AsynchronousMetersAreListed)
{
    // The number is compared with this one and not with 0, as other meters may be registered
    // already. The inner scope ends the meter's life, which must take it off the list.
    int32_t const before = CAsynchPerformanceMeter::RegisteredCount();
    {
        CAsynchPerformanceMeter meter("Test", 5, "Video");
        EXPECT_EQ(CAsynchPerformanceMeter::RegisteredCount(), before + 1);
        meter.Start();
        EXPECT_NE(meter.ThreadId(), 0u);
    }
    EXPECT_EQ(CAsynchPerformanceMeter::RegisteredCount(), before);
}

} // namespace
} // namespace vistrel
