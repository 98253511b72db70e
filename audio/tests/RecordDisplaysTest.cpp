// The record displays: the capacity text, the time left, and the level
// meters' segments.
#include "audio/RecordDisplays.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace vistrel {

// Free disk space and a recording format, with the text expected for them as hours, minutes,
// seconds and frames.
struct CapacityCase {
    int64_t freeBytes;
    int32_t rate;
    int32_t mode;
    bool bits24;
    // 0 stands for no drive letter; four spaces then take the place of the letter and colon.
    char drive;
    const char* expected;
};

class CapacityTextTable : public ::testing::TestWithParam<CapacityCase> {};

TEST_P(CapacityTextTable, FreeBytesAsRecordingTime)
{
    CapacityCase const c = GetParam();
    EXPECT_EQ(CapacityText(c.freeBytes, c.rate, c.mode, c.bits24, c.drive, 25.0), c.expected);
}

// Two 16-bit channels take 4 bytes a frame, mono 2, and 24-bit stereo 6. Mono doubles the time to
// 118.886 s, and 0.886 * 25 gives frame 22. With 24 bits it is 39.628 s, and 0.628 * 25 = 15.7 is
// cut to 15, not rounded. Negative free space gives an empty text.
INSTANTIATE_TEST_SUITE_P(Cases, CapacityTextTable,
    ::testing::Values(
        // 2,621,440 samples, 59,443 ms, frames at 25 a second.
        CapacityCase { 10485760, 44100, kChannelsStereo, false, 'C', "C: 00:00:59:11" },
        CapacityCase { 10485760, 44100, kChannelsLeftAndRight, false, 'C', "C: 00:00:59:11" },
        CapacityCase { 10485760, 44100, kChannelsMono, false, 'D', "D: 00:01:58:22" },
        CapacityCase { 10485760, 44100, kChannelsStereo, true, 'C', "C: 00:00:39:15" },
        CapacityCase { 10485760, 44100, kChannelsStereo, false, 0, "    00:00:59:11" },
        CapacityCase { int64_t(44100) * 4 * 3600 * 2, 44100, kChannelsStereo, false, 'C', "C: 02:00:00:00" },
        CapacityCase { -1, 44100, kChannelsStereo, false, 'C', "" }));

TEST(TimeLeft, TheSmallestOfSizeLimitCapacityAndTimeLimitNeverBelowZero)
{
    // 2147483647 / 4 frames at 44100 Hz: 12,173,943 ms.
    EXPECT_EQ(TimeLeftMs(44100, kChannelsStereo, false, 1.0, 0, 0, -1, 0), 12173943);
    // The 1000 ms already recorded come off the size limit.
    EXPECT_EQ(TimeLeftMs(44100, kChannelsStereo, false, 1.0, 0, 1000, -1, 0), 12172943);
    EXPECT_EQ(TimeLeftMs(44100, kChannelsStereo, false, 1.0, 0, 0, 5000, 0), 5000);
    // The time limit leaves 6000 - 4000 = 2000 ms, less than the 5000 of the capacity. The
    // recorded time is not taken off the capacity, or the result would be 1000.
    EXPECT_EQ(TimeLeftMs(44100, kChannelsStereo, false, 1.0, 0, 4000, 5000, 6000), 2000);
    // 6000 - 7000 would be -1000 and is held at 0.
    EXPECT_EQ(TimeLeftMs(44100, kChannelsStereo, false, 1.0, 0, 7000, 5000, 6000), 0);
}

TEST(LevelMeter, ThresholdsFollowTheDecibelSteps)
{
    // From 32 to 10362 neighbours lie 5 dB apart, a factor of about 1.778: 1036, then 1842. Above
    // that the steps narrow to 2 dB and then 1.5 dB, so 23197 is followed by 27570. Fractions are
    // cut off: 20 dB below 32767 is 3276.7, expected as 3276.
    int32_t const expected[kMeterSegments] = { 0, 10, 32, 58, 103, 184, 327, 582, 1036, 1842, 3276, 5827, 10362,
        13045, 16422, 19518, 23197, 27570, 32760, 32767 };
    for (int i = 0; i < kMeterSegments; ++i)
        EXPECT_EQ(MeterThreshold(i), expected[i]) << "segment " << i;
}

TEST(LevelMeter, FullScaleLightsRedAndJustBelowOnlyOrange)
{
    for (int32_t level = 32760; level <= 32767; ++level) {
        // A new meter for each level, as a hold left by the level before could keep a segment lit.
        RecordLevelMeter meter;
        SetupLevelMeter(meter, 10, 300, 8, 200, 2);
        ResetLevelMeter(meter, true, 1024);
        UpdateLevelMeter(meter, level);
        EXPECT_TRUE(SegmentLit(meter, 18)) << level;
        // A segment lights when the level reaches its threshold: segment 18 at 32760, segment 19
        // at 32767 alone.
        EXPECT_EQ(SegmentLit(meter, 19), level == 32767) << level;
        EXPECT_TRUE(SegmentLit(meter, 17)) << level;
    }
    RecordLevelMeter meter;
    SetupLevelMeter(meter, 10, 300, 8, 200, 2);
    ResetLevelMeter(meter, true, 1024);
    UpdateLevelMeter(meter, 32759);
    EXPECT_FALSE(SegmentLit(meter, 18));
}

TEST(LevelMeter, AFallingLevelDecaysAndTheHoldStaysLit)
{
    RecordLevelMeter meter;
    SetupLevelMeter(meter, 10, 20, 8, 200, 2);
    ResetLevelMeter(meter, true, 1024); // decay 0.8
    UpdateLevelMeter(meter, 20000);
    UpdateLevelMeter(meter, 100);
    // 20000 * 0.8 = 16000, which is still above the new level of 100, so the value sinks to that
    // and not straight to 100.
    EXPECT_EQ(meter.value, 16000);
    // The hold is the threshold of the highest segment reached, not the level of 20000 itself.
    EXPECT_EQ(meter.hold, 19518);
    // The value of 16000 reaches no further than segment 13 (13045), so segment 15 can be lit by
    // the hold alone.
    EXPECT_TRUE(SegmentLit(meter, 15)); // the hold
    EXPECT_FALSE(SegmentLit(meter, 16));

    // Drawn: a lit segment in its colour, an unlit one in the dark grey.
    QImage image(40, 240, QImage::Format_RGB32);
    // Black differs from the dark grey, so an unlit segment that was not drawn at all would be
    // noticed.
    image.fill(Qt::black);
    QPainter painter(&image);
    DrawLevelMeter(meter, painter, true);
    painter.end();
    // Segment 10 begins at 3276, below the value of 16000; segment 19 lies above both value and
    // hold.
    win::RECT const lit = meter.segments[10].rect;
    win::RECT const unlit = meter.segments[19].rect;
    // One pixel in from the corner, clear of the edge.
    EXPECT_EQ(image.pixel(lit.left + 1, lit.top + 1), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(unlit.left + 1, unlit.top + 1), qRgb(0x40, 0x40, 0x40));
}

} // namespace vistrel
