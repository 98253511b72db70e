/*
 * Answers time queries from the system clock, or from a fixed value kept in two atomics that all
 * threads share. Each public reader checks the flag first and takes the stored milliseconds only
 * when it is raised. The broken-down time goes through one conversion helper in both cases, and
 * setting in seconds ends in the millisecond setter, which alone writes the atomics.
 */
#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <ctime>

namespace vistrel {

namespace {

    // The set time and whether it is set, read together: a set value is stored
    // before the flag is raised, so a reader that sees the flag sees the value.
    std::atomic<bool> s_clockSet { false };
    std::atomic<int64_t> s_clockMilliseconds { 0 };

    // With -1 ms this gives -((1 + 999) / 1000) = -1, and with -1001 ms it gives -2; plain
    // division would round towards zero, to 0 and -1.
    int64_t SetSeconds()
    {
        int64_t const ms = s_clockMilliseconds.load(std::memory_order_relaxed);
        // Floor division: a time before 1970 still rounds down.
        return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    }

    ClockTime LocalTime(int64_t secondsSince1970, int milliseconds)
    {
        std::time_t const t = std::time_t(secondsSince1970);
        std::tm parts {};
        // localtime_r fills the caller's own tm, so threads don't share a result buffer; it
        // returns null when the year doesn't fit.
        if (!localtime_r(&t, &parts))
            return {};
        ClockTime c;
        c.year = parts.tm_year + 1900;
        c.month = parts.tm_mon + 1;
        c.day = parts.tm_mday;
        c.hour = parts.tm_hour;
        c.minute = parts.tm_min;
        c.second = parts.tm_sec;
        c.milliseconds = milliseconds;
        c.dayOfWeek = parts.tm_wday;
        return c;
    }

} // namespace

int64_t ClockSecondsSince1970()
{
    if (s_clockSet.load(std::memory_order_acquire))
        return SetSeconds();
    return std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int64_t ClockMillisecondsSince1970()
{
    if (s_clockSet.load(std::memory_order_acquire))
        return s_clockMilliseconds.load(std::memory_order_relaxed);
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch())
        .count();
}

ClockTime ClockNow()
{
    if (s_clockSet.load(std::memory_order_acquire)) {
        int64_t const seconds = SetSeconds();
        // The seconds were rounded down, so the remainder stays within 0 to 999: -1 ms gives
        // second -1 and -1 + 1000 = 999 ms.
        return LocalTime(seconds, int(s_clockMilliseconds.load(std::memory_order_relaxed) - seconds * 1000));
    }
    auto const sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    // Floor division, so that a time before 1970 still gets 0 to 999 ms.
    auto const seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    return LocalTime(seconds.count(), int((sinceEpoch - seconds).count()));
}

void SetClockForTests(std::optional<int64_t> secondsSince1970)
{
    // An empty optional is passed on as empty and so releases the clock; a value must still fit in
    // 64 bits after the multiplication.
    SetClockMillisecondsForTests(secondsSince1970 ? std::optional<int64_t>(*secondsSince1970 * 1000) : std::nullopt);
}

void SetClockMillisecondsForTests(std::optional<int64_t> millisecondsSince1970)
{
    if (millisecondsSince1970) {
        s_clockSet.store(false, std::memory_order_release);
        s_clockMilliseconds.store(*millisecondsSince1970, std::memory_order_relaxed);
        s_clockSet.store(true, std::memory_order_release);
    } else {
        // The old milliseconds stay stored, since readers look at the flag before using them.
        s_clockSet.store(false, std::memory_order_release);
    }
}

} // namespace vistrel
