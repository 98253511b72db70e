/*
 * Checks the clock that tests can set: its seconds and milliseconds since 1970 and the local date
 * and time it derives from them. The fixture saves TZ, and each case picks a zone, sets the clock
 * and compares the broken-down time with fixed values, with the date program or with the system
 * clock. TZ and the set clock belong to the whole process, so both are put back after every case.
 */
#include "platform/Clock.h"

#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

#include <chrono>

#include <cstdlib>
#include <ctime>
#include <string>

using namespace vistrel;

namespace {

// Sets TZ for one test and gives the clock back to the system afterwards.
class ClockFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        // Kept apart from the value, so that TearDown can tell a TZ that was unset from one that
        // was set but empty.
        m_hadTz = tz != nullptr;
        if (tz)
            m_oldTz = tz;
    }
    void TearDown() override
    {
        SetClockForTests(std::nullopt);
        if (m_hadTz)
            setenv("TZ", m_oldTz.c_str(), 1);
        else
            unsetenv("TZ");
        // The C library holds on to the zone it last read, so restoring the variable alone could
        // leave the next test in this one's zone.
        tzset();
    }
    static void UseZone(const char* tz)
    {
        setenv("TZ", tz, 1);
        tzset();
    }

private:
    bool m_hadTz = false;
    std::string m_oldTz;
};

struct ClockCase {
    const char* name;
    const char* tz;
    int64_t seconds;
    const char* dateFormat; // for `date -d @seconds +...`
    // The last value is the weekday counted from Sunday as 0. With "XST-13", 12:34:56 UTC plus 13
    // hours is 25:34:56, hence 01:34:56 on 1 March, a Friday (5).
    ClockTime expected;
};

// GoogleTest finds this overload by the argument's namespace and prints the case's name in place
// of the struct's raw bytes.
void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name; }
// 1709210096 is 2024-02-29 12:34:56 UTC, a Thursday.
const ClockCase kClockCases[] = {
    { "UtcLeapDay", "UTC", 1709210096, nullptr, { 2024, 2, 29, 12, 34, 56, 0, 4 } },
    { "Epoch", "UTC", 0, nullptr, { 1970, 1, 1, 0, 0, 0, 0, 4 } },
    { "BeforeEpoch", "UTC", -1, nullptr, { 1969, 12, 31, 23, 59, 59, 0, 3 } },
    { "PastYear2038", "UTC", 4102444800, nullptr, { 2100, 1, 1, 0, 0, 0, 0, 5 } },
    // Fixed offsets in POSIX form need no zone database: east of UTC is negative.
    { "EastOfUtcIntoNextDay", "XST-13", 1709210096, nullptr, { 2024, 3, 1, 1, 34, 56, 0, 5 } },
    { "WestOfUtc", "YST5", 1709210096, nullptr, { 2024, 2, 29, 7, 34, 56, 0, 4 } },
};

} // namespace

class ClockTable : public ClockFixture, public ::testing::WithParamInterface<ClockCase> { };

TEST_P(ClockTable, SetClockGivesThatLocalTime)
{
    const ClockCase& c = GetParam();
    UseZone(c.tz);
    SetClockForTests(c.seconds);
    EXPECT_EQ(ClockSecondsSince1970(), c.seconds);
    ClockTime const t = ClockNow();
    EXPECT_EQ(t.year, c.expected.year);
    EXPECT_EQ(t.month, c.expected.month);
    EXPECT_EQ(t.day, c.expected.day);
    EXPECT_EQ(t.hour, c.expected.hour);
    EXPECT_EQ(t.minute, c.expected.minute);
    EXPECT_EQ(t.second, c.expected.second);
    EXPECT_EQ(t.milliseconds, 0);
    EXPECT_EQ(t.dayOfWeek, c.expected.dayOfWeek);
}
INSTANTIATE_TEST_SUITE_P(Clock, ClockTable, ::testing::ValuesIn(kClockCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClockFixture, AgreesWithTheDateProgram)
{
    ASSERT_TRUE(vistrel::testing::HaveProgram("date")) << "date is needed: scripts/setup installs it";
    UseZone("XST-13");
    SetClockForTests(1234567890);
    ClockTime const t = ClockNow();
    char ours[64];
    std::snprintf(ours, sizeof ours, "%04d-%02d-%02d %02d:%02d:%02d %d\n", t.year, t.month, t.day, t.hour,
        t.minute, t.second, t.dayOfWeek);
    std::string theirs;
    // RunProgram hands the child this process's environment, so date works in the zone UseZone has
    // just set. Its output ends in a newline, which is why the format above has one too.
    ASSERT_EQ(
        vistrel::testing::RunProgram({ "date", "-d", "@1234567890", "+%Y-%m-%d %H:%M:%S %w" }, &theirs), 0);
    EXPECT_EQ(ours, theirs);
}

TEST_F(ClockFixture, UnsetClockFollowsTheSystemAgain)
{
    UseZone("UTC");
    SetClockForTests(0);
    // Zero is a time like any other; only nullopt releases the clock.
    EXPECT_EQ(ClockSecondsSince1970(), 0);
    SetClockForTests(std::nullopt);
    // Bracketed by the system clock read before and after. (Not time():
    // glibc serves it from a coarse clock that can lag the precise one by a
    // tick, across a second boundary.)
    auto systemSeconds = [] {
        return int64_t(std::chrono::duration_cast<std::chrono::seconds>(
            std::chrono::system_clock::now().time_since_epoch())
                           .count());
    };
    int64_t const before = systemSeconds();
    int64_t const ours = ClockSecondsSince1970();
    int64_t const after = systemSeconds();
    // A range and not equality, as a second may turn over between two of the readings.
    EXPECT_LE(before, ours);
    EXPECT_LE(ours, after);
    ClockTime const now = ClockNow();
    EXPECT_GE(now.year, 2024);
    EXPECT_GE(now.milliseconds, 0);
    EXPECT_LE(now.milliseconds, 999);
}

TEST_F(ClockFixture, AClockSetInMillisecondsGivesThemAndRoundsTheSecondsDown)
{
    UseZone("UTC");
    SetClockMillisecondsForTests(1234567890999);
    EXPECT_EQ(ClockMillisecondsSince1970(), 1234567890999);
    EXPECT_EQ(ClockSecondsSince1970(), 1234567890);
    EXPECT_EQ(ClockNow().second, 30);
    EXPECT_EQ(ClockNow().milliseconds, 999);
    // Rounding down splits -1 ms into -1 s and 999 ms; cutting towards zero would give second 0
    // and a negative remainder.
    SetClockMillisecondsForTests(-1);
    EXPECT_EQ(ClockSecondsSince1970(), -1);
    EXPECT_EQ(ClockNow().milliseconds, 999);
}
