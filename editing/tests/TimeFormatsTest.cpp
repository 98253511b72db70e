/*
 * Checks the conversion between sample positions and their texts: grouped samples, milliseconds,
 * bars and beats, time codes, CD time and film feet. A table of single cases pins roundings and
 * limits, then sweeps of positions are compared with Python's arithmetic and read back from their
 * own text. Further tests cover project values, the recorder clock, the video stream's frame rate,
 * parent folders and replaceable number formats. The program frame rate, the settings, the
 * registered picture service and the number formats are shared state, so tests that change them
 * put back what the others expect.
 */
#include "editing/TimeFormats.h"

#include "editing/Snapping.h"
#include "editing/TimeFormatParse.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/PicturesService.h"
#include "engine/services/VideoService.h"
#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    // 44100 Hz, 120 beats per minute in 4/4 with 96 ticks per beat, 25 frames
    // per second: a beat is 22050 samples, a frame 1764.
    const TimeBase kBase { 44100.0, 120.0, 4, 96, 25.0 };

    // Lets numeric results share one table with texts, since both sides are then compared as
    // strings.
    std::string Num(int64_t n) { return std::to_string(n); }

    // SnapToTimeGrid of a 44100 Hz project at 25 frames per second.
    int32_t TimeGrid(int32_t position, double mode)
    {
        ProjektInfo project {};
        project.rate = 44100;
        // The grid takes its frame length from the program-wide frame rate, so it is set on each
        // call instead of relying on what an earlier test left: 44100 / 25 = 1764 samples.
        Video().SetProgramFrameRate(25.0);
        return SnapToTimeGrid(project, position, mode);
    }

    // Every row computes one text; numbers are compared as their decimal text.
    struct EdgeCase {
        // Also serves as the name of the generated test, so it must be unique in the table and
        // consist of letters and digits.
        const char* name;
        // The call is wrapped in a function so that it runs inside its test and not while the
        // table is built at program start.
        std::function<std::string()> actual;
        const char* want;
    };
    // Test names show the case's name, not the bytes of the record.
    void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

    // Some values need working out. A tick is 22050 / 96 = 229.7 samples, so 22050 - 230 rounds to
    // tick 95, and that last tick is shown as the next beat. "1.500 ms" is 1500 ms, as the dot
    // only groups digits: 1.5 x 44100 = 66150. Feet count 15 frames a second: 1764000 samples are
    // 40 seconds or 600 frames, which is 15 feet of 40 frames or 37 feet of 16 and 8 more.
    // Rounding up to the grid forgives one sample, so 1765 stays at 1764 but 1766 goes to 3528.
    const EdgeCase kEdgeCases[] = {
        // Grouped samples.
        { "Samples1234567", [] { return FormatPositionAs(kTimeFormatSamples, kBase, 1234567, 0, false); },
            "1.234.567" },
        { "Samples999", [] { return FormatNumberGrouped(999); }, "999" },
        { "Samples1000", [] { return FormatNumberGrouped(1000); }, "1.000" },
        { "GroupedMilliard", [] { return FormatNumberGrouped(2000000001); }, "2.000.000.001" },
        { "GroupedNegative", [] { return FormatNumberGrouped(-1234); }, "-1.234" },
        { "Grouped64FiveGroups", [] { return FormatNumberGrouped64(234000000000567LL); },
            "234.000.000.000.567" },
        { "Grouped64TopGroupHoldsTheRest", [] { return FormatNumberGrouped64(1234000000000567LL); },
            "1234.000.000.000.567" },
        { "ParseGroupedSkipsSignsAndDots", [] { return Num(ParseGroupedNumber("-1.234.567")); }, "1234567" },
        { "ParseGroupedPastRangeStops", [] { return Num(ParseGroupedNumber("99.999.999.999")); },
            "2147483647" },
        // Milliseconds.
        { "Ms441Samples", [] { return FormatMilliseconds(kBase, 441, false); }, "10" },
        { "Ms441SamplesWithUnit", [] { return FormatMilliseconds(kBase, 441, true); }, "10 ms" },
        { "MsParsed", [] { return Num(ParseMilliseconds(kBase, "1.500 ms")); }, "66150" },
        // Bars, beats and ticks at 96 ticks per beat.
        { "BarsAtZero", [] { return FormatPositionAs(kTimeFormatBarsBeats, kBase, 0, 0, false); },
            "001:1:000" },
        { "BarsOneBeat", [] { return FormatBarsBeats(kBase, 22050, false); }, "001:2:000" },
        { "BarsOneBar", [] { return FormatBarsBeats(kBase, 88200, false); }, "002:1:000" },
        { "BarsZeroBased", [] { return FormatPositionAs(kTimeFormatBarsBeats, kBase, 88200, 1, false); },
            "001:0:000" },
        { "BarsHalfBeatIs48Ticks", [] { return FormatBarsBeats(kBase, 11025, false); }, "001:1:048" },
        { "BarsLastTickShowsNextBeat", [] { return FormatBarsBeats(kBase, 22050 - 230, false); },
            "001:2:000" },
        { "BarsLastTickOfBarShowsNextBar", [] { return FormatBarsBeats(kBase, 88200 - 230, false); },
            "002:1:000" },
        { "BarsParsedOneBar", [] { return Num(ParseBarsBeats(kBase, "002:1:000", false)); }, "88200" },
        { "BarsParsedTicks", [] { return Num(ParseBarsBeats(kBase, "001:2:048", false)); }, "33075" },
        { "BarsFieldKeeps16Bits", [] { return Num(ParseBarsBeats(kBase, "70000:1:0", false)); },
            "393636600" }, // bar 4464: 4463 bars of 2000 ms
        { "BarsBeforeStartIsZero", [] { return Num(ParseBarsBeats(kBase, "0:1:0", false)); }, "0" },
        // Time codes at 25 frames per second.
        { "SmpteNoHours", [] { return FormatPositionAs(kTimeFormatSmpte, kBase, 61764, 0, false); },
            "00:01:10" },
        { "SmpteHoursFlag", [] { return FormatTimeCode(kBase, 61764, kTimeCodeHours, kTimeFormatSmpte); },
            "00:00:01:10" },
        { "SmpteOneHourOneDigit", [] { return FormatTimeCode(kBase, 158760000, 0, kTimeFormatSmpte25); },
            "1:00:00:00" },
        { "SmpteTenHoursTwoDigits", [] { return FormatTimeCode(kBase, 1587600000, 0, kTimeFormatSmpte25); },
            "10:00:00:00" },
        { "SmpteClockFlag", [] { return FormatTimeCode(kBase, 3704400, kTimeCodeClock, kTimeFormatSmpte); },
            "00:01:24" },
        { "ClockFormat", [] { return FormatPositionAs(kTimeFormatClock, kBase, 3704400, 0, false); },
            "00:01:24" },
        { "SmpteHundredths",
            [] { return FormatTimeCode(kBase, 61764, kTimeCodeHundredths, kTimeFormatSmpte); }, "00:01:40" },
        { "SmpteRateZero",
            [] {
                // With a sample rate of 0 no time can be worked out, and the text is a time code
                // of zeros with all four fields, although no hours were asked for.
                return FormatTimeCode({ 0.0, 120.0, 4, 96, 25.0 }, 100, 0, kTimeFormatSmpte);
            },
            "00:00:00:00" },
        { "SmpteThousandFramesWide",
            [] {
                // 66150 samples are 1.5 seconds, which at 1000 frames per second is second 1 and
                // frame 500. The frame field grows to three digits for such a rate.
                return FormatTimeCode({ 44100.0, 120.0, 4, 96, 1000.0 }, 66150, 0, 9);
            },
            "00:01:500" },
        { "SmpteParsedHour", [] { return Num(ParsePositionAs(kTimeFormatSmpte25, kBase, "01:00:00:00", 0)); },
            "158760000" },
        { "SmpteParsedTrailingColon",
            [] { return Num(ParseTimeCode(kBase, "00:01:10:", 0, kTimeFormatSmpte25)); }, "61740" },
        { "SmpteParsedFifthFieldIgnored", [] { return Num(ParseTimeCode(kBase, "7:00:00:01:00", 0, 13)); },
            "44100" },
        { "SmpteParsedClockSeconds", [] { return Num(ParseTimeCode(kBase, "1:00", kTimeCodeClock, 13)); },
            "2646000" },
        { "Smpte2997Parsed", [] { return Num(ParseTimeCode(kBase, "00:00:10:00", 0, kTimeFormatSmpte2997)); },
            "441441" },
        { "Smpte2997Shown",
            [] { return FormatTimeCode(kBase, 441000, kTimeCodeHours, kTimeFormatSmpte2997); },
            "00:00:09:24" },
        { "FrameRateOfDefault", [] { return Num(FrameRateOf(kTimeFormatSmpte, 29.97)); }, "29" },
        // CD time and feet.
        { "CdTenSeconds", [] { return FormatPositionAs(kTimeFormatCd, kBase, 441000, 0, false); },
            "00:10:00" },
        { "CdMinutesNotWrapped", [] { return FormatCdTime(44100.0, 44100 * 3600 + 588); }, "60:00:01" },
        { "CdParsed", [] { return Num(ParseCdTime(44100.0, "01:02:03")); }, "2735964" },
        { "Feet16mm", [] { return FormatPositionAs(kTimeFormatFeet16mm, kBase, 1764000, 0, false); },
            "15+00" },
        { "Feet35mm", [] { return FormatPositionAs(kTimeFormatFeet35mm, kBase, 1764000, 0, false); },
            "37+08" },
        { "FeetThousands", [] { return FormatFeetFrames(44100.0, 1764000 * 100, false); }, "1.500+00" },
        { "FeetParsed", [] { return Num(ParsePositionAs(kTimeFormatFeet35mm, kBase, "37+08", 0)); },
            "1764000" },
        { "FeetParsedThousands", [] { return Num(ParseFeetFrames(44100.0, "1.500+00", false)); },
            "176400000" },
        // Unknown codes.
        { "UnknownFormatEmpty", [] { return FormatPositionAs(5, kBase, 1000, 0, false); }, "" },
        { "UnknownFormatReadsZero", [] { return Num(ParsePositionAs(5, kBase, "1000", 0)); }, "0" },
        // The rounding rule and the frame grid.
        { "RoundUpPositive", [] { return Num(RoundToLong(2.3, kRoundUp)); }, "3" },
        { "RoundUpNegative", [] { return Num(RoundToLong(-2.3, kRoundUp)); }, "-3" },
        { "RoundDownNegative", [] { return Num(RoundToLong(-2.3, kRoundDown)); }, "-2" },
        { "RoundDownNearInteger", [] { return Num(RoundToLong(2.0000004, kRoundDown)); }, "2" },
        { "RoundUpNearInteger", [] { return Num(RoundToLong(2.0000004, kRoundUp)); }, "2" },
        { "RoundNearestHalf", [] { return Num(RoundToLong(2.5, kRoundNearest)); }, "3" },
        { "RoundNearestNegativeHalf", [] { return Num(RoundToLong(-2.5, kRoundNearest)); }, "-3" },
        { "RoundHugeClamped", [] { return Num(RoundToLong(3e9, kRoundUp)); }, "2147483646" },
        { "RoundHugeNegativeClamped", [] { return Num(RoundToLong(-3e9, kRoundNearest)); }, "-2147483647" },
        { "RoundEdgeUpStillFits", [] { return Num(RoundToLong(2147483646.5, kRoundUp)); }, "2147483647" },
        { "RoundToMultipleInt", [] { return Num(RoundToMultipleInt(1000.0, 300.0, kRoundNearest)); }, "900" },
        { "TimeGridOnePastBoundary", [] { return Num(TimeGrid(1765, kRoundUp)); }, "1764" },
        { "TimeGridTwoPastBoundary", [] { return Num(TimeGrid(1766, kRoundUp)); }, "3528" },
        { "TimeGridNearest", [] { return Num(TimeGrid(2646, kRoundNearest)); }, "3528" },
        { "FrameAtRate30", [] { return Num(SnapToFrameAtRate(44100.0, 1471, 30.0, kRoundUp)); }, "1470" },
        { "TimeGridDown", [] { return Num(SnapToFrameAtRate(44100.0, 3527, 25.0, kRoundDown)); }, "1764" },
        { "FieldGridOnePastHalfFrame", [] { return Num(SnapToFieldGrid(44100.0, 883, 25.0, kRoundUp)); },
            "882" },
        { "FieldGridUp", [] { return Num(SnapToFieldGrid(44100.0, 884, 25.0, kRoundUp)); }, "1764" },
    };

    // Needs no state of its own. It only gives each generated test its table row through GetParam.
    class PositionEdgeCases : public ::testing::TestWithParam<EdgeCase> { };

    TEST_P(PositionEdgeCases, GiveTheExpectedText) { EXPECT_EQ(GetParam().actual(), GetParam().want); }

    // The generator names each test after its row, so a failure shows the case and not just an
    // index.
    INSTANTIATE_TEST_SUITE_P(TimeFormats, PositionEdgeCases, ::testing::ValuesIn(kEdgeCases),
        [](const auto& info) { return std::string(info.param.name); });

    // Positions that cross every group and field boundary, the 32-bit ends and
    // values just beside frame, second and hour boundaries.
    std::vector<int32_t> SweepPositions()
    {
        // The last value is written as a subtraction because 2147483648 does not fit a 32-bit int,
        // so the smallest int cannot be written as one negated literal.
        std::vector<int32_t> positions = { 0, 1, 999, 1000, 1763, 1764, 1765, 999999, 1000000, 158759999,
            158760000, 2147483647, -1, -1000, -1234567, -2147483647 - 1 };
        // The step is computed in 64 bits because three times a value near the limit would
        // overflow 32. The loop ends below 2000000000, so every value it adds fits the cast.
        for (int64_t p = 7; p < 2000000000; p = p * 3 + 1763)
            positions.push_back(static_cast<int32_t>(p));
        return positions;
    }

    // All positions travel as one program argument, which the Python scripts split at the blanks.
    // The blank at the end does no harm there.
    std::string PositionsArgument(const std::vector<int32_t>& positions)
    {
        std::ostringstream text;
        for (int32_t p : positions)
            text << p << ' ';
        return text.str();
    }

    // Python's own thousands grouping, for the 32-bit form and a 64-bit value;
    // the 64-bit form has at most five groups, the first holding the rest.
    TEST(TimeFormats, GroupedNumbersMatchPythonGrouping)
    {
        std::vector<int32_t> const positions = SweepPositions();
        std::string out;
        // The script prints two lines for each position, first the number and then the number
        // times 1000003. More than five groups are joined at the front: -2147483648 x 1000003 is
        // expected as "-2147.490.090.450.944".
        ASSERT_EQ(testing::RunProgram({ "python3", "-c",
                                          "import sys\n"
                                          "for n in sys.argv[1].split():\n"
                                          "    for v in (int(n), int(n) * 1000003):\n"
                                          "        g = f'{abs(v):,}'.split(',')\n"
                                          "        g = [''.join(g[:-4])] + g[-4:] if len(g) > 5 else g\n"
                                          "        print('-' * (v < 0) + '.'.join(g))",
                                          PositionsArgument(positions) },
                      &out),
            0);
        std::istringstream lines(out);
        // The lines are read in the order the script prints them, two for each position. Another
        // line in the script needs another read here, or all later comparisons shift.
        for (int32_t p : positions) {
            std::string want32;
            std::string want64;
            std::getline(lines, want32);
            std::getline(lines, want64);
            EXPECT_EQ(FormatNumberGrouped(p), want32) << p;
            // Widening before the multiplication keeps the product from overflowing 32 bits.
            EXPECT_EQ(FormatCountGrouped(int64_t { p } * 1000003), want64) << p;
        }
    }

    // Exact integer frame arithmetic in Python: frame = position // 1764 at
    // 44100 Hz and 25 frames per second.
    TEST(TimeFormats, TimeCodeMatchesExactFrameArithmetic)
    {
        // Negative positions are left out because Python's // rounds down, so -1 // 1764 would be
        // frame -1. The same filtered list feeds the script and the loop below, which keeps lines
        // and positions together.
        std::vector<int32_t> positions;
        for (int32_t p : SweepPositions())
            if (p >= 0)
                positions.push_back(p);
        std::string out;
        // The script works in whole numbers only. For 158760000 it gets frame 90000, then second
        // 3600, and prints 01:00:00:00.
        ASSERT_EQ(testing::RunProgram(
                      { "python3", "-c",
                          "import sys\n"
                          "for n in sys.argv[1].split():\n"
                          "    f = int(n) // 1764; s = f // 25\n"
                          "    print('%02d:%02d:%02d:%02d' % (s // 3600, s // 60 % 60, s % 60, f % 25))",
                          PositionsArgument(positions) },
                      &out),
            0);
        std::istringstream lines(out);
        for (int32_t p : positions) {
            std::string want;
            std::getline(lines, want);
            EXPECT_EQ(FormatTimeCode(kBase, p, kTimeCodeHours, kTimeFormatSmpte25), want) << p;
        }
    }

    // What a format shows reads back to the position it stands for: the frame
    // boundary at or before it for time codes, the sample for grouped samples,
    // and within the rounding of one unit for the others.
    TEST(TimeFormats, FormattedPositionsReadBack)
    {
        struct Case {
            int32_t format;
            int32_t flags;
            int32_t tolerance; // samples
        };
        // The tolerances are rounded up to whole samples. Half a millisecond is 22.05 samples,
        // hence 23, and one and a half ticks are 344.5, hence 345.
        const Case cases[] = {
            { kTimeFormatSamples, 0, 0 }, { kTimeFormatMilliseconds, 0, 23 }, // half a millisecond
            { kTimeFormatSmpte25, kTimeCodeHours, 0 }, { kTimeFormatSmpte, 0, 0 },
            { kTimeFormatBarsBeats, 0, 345 }, // the last-tick rule and half a tick of 229.7 samples
            { kTimeFormatFeet16mm, 0, 1470 }, // half a frame of 2940 samples
        };
        for (const Case& c : cases) {
            for (int32_t p : SweepPositions()) {
                if (p < 0)
                    continue;
                std::string const text = FormatPositionAs(c.format, kBase, p, c.flags, false);
                // The text must be read with the format and flags it was written with, since the
                // flags decide which fields it has.
                int32_t const back = ParsePositionAs(c.format, kBase, text, c.flags);
                bool const timeCode = c.format == kTimeFormatSmpte25 || c.format == kTimeFormatSmpte;
                // The whole-number division drops the part of a frame that a time code cannot
                // show: 1765 / 1764 * 1764 is 1764.
                int32_t const want = timeCode ? p / 1764 * 1764 : p;
                // The difference is taken in 64 bits, so a badly wrong result shows up as a large
                // distance and not as an overflow.
                EXPECT_LE(std::abs(int64_t { back } - want), c.tolerance)
                    << c.format << ' ' << p << ' ' << text;
            }
        }
    }

    TEST(TimeFormats, ProjectFormsUseTheProjectValuesAndARateOverride)
    {
        ProjektInfo project {};
        project.rate = 48000;
        project.tempo = 60.0;
        project.beatsPerBar = 3;
        project.tickBase = 96;
        project.timeFormat = kTimeFormatBarsBeats;
        // At 60 beats per minute and 48000 Hz a beat is 48000 samples. Three of them fill a bar,
        // so the position is the start of bar 2.
        EXPECT_EQ(FormatPosition(project, 48000 * 3, 0, false), "002:1:000");
        // The last argument replaces the project's rate for this one call: 44100 samples are 1000
        // ms at 44100 Hz, but would be about 919 ms at 48000 Hz.
        EXPECT_EQ(FormatPositionAs(kTimeFormatMilliseconds, project, 44100, 0, true, 44100), "1.000 ms");
        EXPECT_EQ(ParsePositionAs(kTimeFormatMilliseconds, project, "1000", 0), 48000);
        EXPECT_EQ(ParsePositionAs(kTimeFormatMilliseconds, project, "1000", 0, 22050), 22050);
        // The override must not be written into the project.
        EXPECT_EQ(project.rate, 48000);
    }

    TEST(TimeFormats, RecorderTimeAddsTheOffsetAndScalesFor2997)
    {
        RecorderClock clock;
        clock.frameRate = 25.0;
        clock.smpteOption = kSmpteOption25;
        clock.syncOffsetMs = 1000.0;
        // The position is 61 seconds and 3 frames, and the offset of 1000 ms makes it 62 seconds.
        // Passing true leaves the offset out, as in the next check.
        EXPECT_EQ(FormatRecorderTime(clock, 44100.0, 44100 * 61 + 1764 * 3, false), "00:01:02:03");
        EXPECT_EQ(FormatRecorderTime(clock, 44100.0, 44100 * 61 + 1764 * 3, true), "00:01:01:03");
        // Reading takes the offset off again, so the text shown above leads back to the same
        // position.
        EXPECT_DOUBLE_EQ(ParseRecorderTime(clock, 44100.0, "00:01:02:03", 0), 44100.0 * 61 + 1764 * 3);
        EXPECT_DOUBLE_EQ(
            ParseRecorderTime(clock, 44100.0, "00:00:01:00", kRecorderTimeWithoutOffset), 44100.0);
        // This option stretches time by 30 / 29.97. Ten seconds of time code at 1000 Hz are
        // 10010.01 samples, and 10000 samples are only 9.99 seconds of it: 249 whole frames at 25
        // per second, or 09:24.
        clock.smpteOption = kSmpteOption2997;
        clock.syncOffsetMs = 0.0;
        EXPECT_DOUBLE_EQ(ParseRecorderTime(clock, 1000.0, "00:00:10:00", 0), 10010.01);
        EXPECT_EQ(FormatRecorderTime(clock, 1000.0, 10000, false), "00:00:09:24");
        // A rate of 0 gives a text of zeros and no division by it.
        EXPECT_EQ(FormatRecorderTime(clock, 0.0, 10000, false), "00:00:00:00");
    }

    TEST(TimeFormats, ProgramValuesComeFromTheVideoServiceAndTheSettings)
    {
        // A copy and not a reference, since it has to hold the old values while the shared
        // settings are changed below.
        ProgramSettings const saved = Settings();
        Video().SetProgramFrameRate(30.0);
        Settings().SyncOffsetMs = 500.0;
        Settings().SyncSMPTEType = kSmpteOption2997;
        RecorderClock const clock = ProgramRecorderClock();
        ProjektInfo project {};
        project.rate = 44100;
        project.timeFormat = kTimeFormatSmpte;
        // 1470 samples a frame at 30 frames per second.
        std::string const shown = FormatPosition(project, 44100 + 1470 * 7, 0, false);
        // Without a project the conversion counts at 44100 Hz, so 30 frames at 30 per second make
        // one second.
        double const frames = FramesToSamples(nullptr, 30.0);
        // Both shared values are put back before the checks, and the checks use only the results
        // kept in locals. The rate goes back to 25, not to the value found at the start.
        Video().SetProgramFrameRate(25.0);
        Settings() = saved;
        EXPECT_DOUBLE_EQ(clock.frameRate, 30.0);
        EXPECT_DOUBLE_EQ(clock.syncOffsetMs, 500.0);
        EXPECT_EQ(clock.smpteOption, kSmpteOption2997);
        EXPECT_EQ(shown, "00:01:07");
        EXPECT_DOUBLE_EQ(frames, 44100.0);
    }

    TEST(TimeFormats, ConversionsGuardAZeroRate)
    {
        EXPECT_DOUBLE_EQ(MsToSamples(44100.0, 10.0), 441.0);
        // Without a rate, the way to samples gives 1 and not 0, while the way back to milliseconds
        // gives 0. A null project below behaves like a rate of 0.
        EXPECT_DOUBLE_EQ(MsToSamples(0.0, 10.0), 1.0);
        EXPECT_DOUBLE_EQ(SamplesToMs(44100.0, 441.0), 10.0);
        EXPECT_DOUBLE_EQ(SamplesToMs(0.0, 441.0), 0.0);
        EXPECT_DOUBLE_EQ(ProjektMsToSamples(nullptr, 10.0), 1.0);
        EXPECT_DOUBLE_EQ(ProjektSamplesToMs(nullptr, 441.0), 0.0);
        // 11025 samples are half a beat of 22050 and give 480, so this function counts 960 ticks
        // per beat and not the 96 of kBase.
        EXPECT_EQ(BeatsToTicks(22050.0f, 11025.0), 480);
        EXPECT_EQ(BeatsToTicks(0.0f, 11025.0), 0);
    }

    // A picture subsystem whose projects have a video stream of 30 frames
    // per second.
    struct ThirtyFramesStream : PicturesService {
        bool GetVideoStreamInfo(const ProjektInfo&, ProjektStreamInfo& info) override
        {
            info.rate = 30.0;
            return true;
        }
    };

    TEST(TimeFormats, SplitVideoTimeGivesHoursToFramesAtTheStreamsFrameRate)
    {
        ProjektInfo project {};
        project.rate = 44100;
        // 3723 seconds are 1 hour, 2 minutes and 3 seconds. The 5 samples behind the seventh frame
        // are dropped.
        VideoTime const t = SplitVideoTime(&project, 44100 * 3723 + 1764 * 7 + 5, 0);
        EXPECT_EQ(t.hours, 1);
        EXPECT_EQ(t.minutes, 2);
        EXPECT_EQ(t.seconds, 3);
        EXPECT_EQ(t.frames, 7) << "1764 samples per frame without a stream";
        // The last argument is the length of a frame in samples, and 0 leaves the choice to the
        // function.
        EXPECT_EQ(SplitVideoTime(&project, 44100 + 1470 * 2, 1470).frames, 2);
        // Failure shows as -1 in the result: here for a missing project, below for a project
        // without a video stream and for a rate of 0.
        EXPECT_EQ(SplitVideoTime(nullptr, 100, 0).hours, -1);
        EXPECT_DOUBLE_EQ(ProjektMsToVideoUnits(&project, 2000.0), -1.0);

        ThirtyFramesStream stream;
        // The service keeps a pointer to this local object, so it must be unregistered before the
        // test ends. The checks in between are EXPECT and not ASSERT, so a failed one cannot leave
        // the function early and skip that.
        RegisterPicturesService(&stream);
        // 44100 / 30 = 1470 samples per frame: 7 x 1764 + 5 is frame 8.
        EXPECT_EQ(SplitVideoTime(&project, 44100 * 3723 + 1764 * 7 + 5, 0).frames, 8);
        // 2940 samples hold one whole frame of 1764, where the stream's own 1470 would give two.
        EXPECT_EQ(SplitVideoTime(&project, 1470 * 2, 1764).frames, 1) << "a given length wins";
        EXPECT_DOUBLE_EQ(ProjektMsToVideoUnits(&project, 2000.0), 60.0);
        EXPECT_DOUBLE_EQ(ProjektMsToVideoUnits(nullptr, 2000.0), -1.0);
        RegisterPicturesService(nullptr);
        project.rate = 0;
        EXPECT_EQ(SplitVideoTime(&project, 100, 0).frames, -1);
        // This form needs no project: 0.4 seconds at 25 units per second are 10 units.
        EXPECT_DOUBLE_EQ(MsToStreamUnits(ProjektStreamInfo { 0, 25.0 }, 400.0), 10.0);
    }

    struct ParentCase {
        const char* name;
        // Chooses the function: true passes a file path, whose name is cut off before levels are
        // counted, false passes a folder.
        bool ofFile;
        const char* path;
        int levels;
        int want;
        const char* parent;
    };
    void PrintTo(const ParentCase& c, std::ostream* os) { *os << c.name; }
    // Each level removes one folder and keeps the separator in front of it, so
    // "/home/ann/Music/song.wav" with one level loses the file name and "Music" and gives
    // "/home/ann/". A missing separator at the end changes nothing, and backslashes work like
    // slashes. Going past the root or a bare drive, asking for 0 levels or passing a name without
    // a separator returns 0 and an empty parent.
    const ParentCase kParentCases[] = {
        { "OneLevel", false, "/home/ann/Music/", 1, 1, "/home/ann/" },
        { "WithoutTrailingSeparator", false, "/home/ann/Music", 1, 1, "/home/ann/" },
        { "TwoLevels", false, "/home/ann/Music/", 2, 1, "/home/" },
        { "UpToTheRoot", false, "/home/", 1, 1, "/" },
        { "PastTheRoot", false, "/home/", 2, 0, "" },
        { "WindowsFolder", false, "C:\\Data\\Sound\\", 1, 1, "C:\\Data\\" },
        { "BareDrive", false, "C:\\", 1, 0, "" },
        { "NoLevels", false, "/home/ann/", 0, 0, "" },
        { "Empty", false, "", 1, 0, "" },
        { "NoSeparator", false, "Music", 1, 0, "" },
        { "FileOneLevel", true, "/home/ann/Music/song.wav", 1, 1, "/home/ann/" },
        { "WindowsFile", true, "D:\\Clips\\Holiday\\a.avi", 2, 1, "D:\\" },
        { "FileWithoutFolder", true, "song.wav", 1, 0, "" },
        { "EmptyFile", true, "", 1, 0, "" },
    };
    class ParentFolderTable : public ::testing::TestWithParam<ParentCase> { };

    TEST_P(ParentFolderTable, CutsTheLastComponents)
    {
        const ParentCase& c = GetParam();
        std::string out;
        int const got = c.ofFile ? ParentFolderOfFile(c.path, out, c.levels) : ParentFolderOf(c.path, out, c.levels);
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(out, c.parent);
    }
    INSTANTIATE_TEST_SUITE_P(TimeFormats, ParentFolderTable, ::testing::ValuesIn(kParentCases),
        [](const auto& info) { return std::string(info.param.name); });

    // The grouped-number formats come from the string table at start-up: a
    // format is taken only with the conversions of its place, and the numbers
    // are filled in by the grouping, never by printf.
    TEST(GroupedNumberFormats, TakesFormatsWithTheirConversionsOnly)
    {
        // The formats are shared by the whole program, so the first ones are kept here to be put
        // back between the rows and at the end.
        const std::array<std::string, 4> builtIn = GroupedNumberFormats();
        // A row is taken when the number of conversions equals the groups, the first is %ld and
        // the others are %03ld. Separators are free, and %% stands for a percent sign. Group
        // counts of 1 and 6 have no place in the array of four.
        struct Row {
            int groups;
            const char* format;
            bool taken;
        } const rows[] = {
            { 2, "%ld,%03ld", true },
            { 3, "%ld'%03ld'%03ld", true },
            { 4, "%ld %03ld %03ld %03ld", true },
            { 5, "%ld.%03ld.%03ld.%03ld.%03ld %%", true },
            { 2, "%ld.%03ld.%03ld", false },
            { 3, "%s.%03ld.%03ld", false },
            { 2, "%ld.%n", false },
            { 2, "%03ld.%ld", false },
            { 1, "%ld", false },
            { 6, "%ld.%03ld.%03ld.%03ld.%03ld.%03ld", false },
        };
        for (const Row& row : rows) {
            // Starting each row from the first formats lets a refused row be checked against all
            // four of them, not only against its own place.
            GroupedNumberFormats() = builtIn;
            EXPECT_EQ(SetGroupedNumberFormat(row.groups, row.format), row.taken) << row.format;
            if (row.taken) {
                // The array starts with the format for two groups, so the format for n groups is
                // at index n - 2.
                EXPECT_EQ(GroupedNumberFormats()[size_t(row.groups - 2)], row.format);
            } else {
                EXPECT_EQ(GroupedNumberFormats(), builtIn) << row.format;
            }
        }
        GroupedNumberFormats() = builtIn;
        ASSERT_TRUE(SetGroupedNumberFormat(2, "%ld,%03ld"));
        ASSERT_TRUE(SetGroupedNumberFormat(3, "%ld'%03ld'%03ld"));
        ASSERT_TRUE(SetGroupedNumberFormat(5, "%ld %03ld %03ld %03ld %03ld%%"));
        // One group needs no format, so 999 is shown the same whatever was set.
        EXPECT_EQ(FormatNumberGrouped(999), "999");
        EXPECT_EQ(FormatNumberGrouped(1005), "1,005");
        EXPECT_EQ(FormatNumberGrouped(-1234567), "-1'234'567");
        // The doubled percent sign of the format comes out as a single one, although printf is not
        // used to fill in the numbers.
        EXPECT_EQ(FormatNumberGrouped64(234000000000567LL), "234 000 000 000 567%");
        // Other tests in this program expect dots between the groups, so the first formats must be
        // back before this one ends.
        GroupedNumberFormats() = builtIn;
        EXPECT_EQ(FormatNumberGrouped(1234567), "1.234.567");
    }

} // namespace
} // namespace vistrel
