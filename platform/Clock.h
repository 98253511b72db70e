#pragma once
// The program's one clock. Everything that records the time of day or a
// date (saved files, names of takes, logs) asks here, so that tests can fix
// the time and get reproducible files.

#include <cstdint>
#include <optional>

namespace vistrel {

/// A local time broken into its parts.
struct ClockTime {
    int year = 0; ///< e.g. 2024
    int month = 0; ///< 1 to 12
    int day = 0; ///< 1 to 31
    int hour = 0; ///< 0 to 23
    int minute = 0; ///< 0 to 59
    int second = 0; ///< 0 to 60 (a leap second)
    int milliseconds = 0; ///< 0 to 999
    int dayOfWeek = 0; ///< 0 = Sunday to 6 = Saturday
};

/// Seconds since 1970-01-01 00:00 UTC: the set value when tests set one,
/// else the system's clock. Any thread.
int64_t ClockSecondsSince1970();

/// Milliseconds since 1970-01-01 00:00 UTC from the same source as
/// `ClockSecondsSince1970`; a clock set in seconds gives its seconds x 1000.
/// Any thread.
int64_t ClockMillisecondsSince1970();

/// The local time now (time zone from TZ), from the same source as
/// `ClockSecondsSince1970`; a set clock stands still (milliseconds as set).
/// A time the system cannot convert gives an all-zero ClockTime. Any thread.
ClockTime ClockNow();

/// Fixes the clock at `secondsSince1970`, or gives it back to the system
/// with nullopt. For tests only.
void SetClockForTests(std::optional<int64_t> secondsSince1970);

/// Fixes the clock at `millisecondsSince1970` (the seconds and the local
/// time follow, rounded down to the second), or gives it back to the
/// system with nullopt. Waits measured on this clock (how often a progress
/// display moves) then follow the test's steps. For tests only.
void SetClockMillisecondsForTests(std::optional<int64_t> millisecondsSince1970);

} // namespace vistrel
