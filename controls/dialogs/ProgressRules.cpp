/*
 * Turns positions and elapsed time into the numbers and texts a progress display needs. The four
 * functions do not call each other and keep no state; where a range or a time gives nothing to
 * compute, the result is a neutral 0, 1 or empty string.
 */
#include "controls/dialogs/ProgressRules.h"

#include <cstdio>

namespace vistrel {

int ProgressPercent(int64_t position, int64_t minimum, int64_t maximum)
{
    if (maximum == minimum)
        return 0;
    int64_t p = (position - minimum) * 100 / (maximum - minimum);
    // A position past the maximum wraps: 250 in 0..200 is 125 and gives 25, while exactly 100
    // stays 100.
    if (p != 100)
        p %= 100;
    return int(p);
}

std::string FillPercentFormat(std::string_view format, int percent)
{
    std::string out;
    bool numberDone = false;
    bool signDone = false;
    for (size_t i = 0; i < format.size(); ++i) {
        std::string_view const rest = format.substr(i);
        // Tested first so that "%%d" yields a literal "%d" and leaves the number's turn to a later
        // sequence.
        if (rest.starts_with("%%")) {
            out += '%';
            ++i;
        } else if (!numberDone && (rest.starts_with("%d") || rest.starts_with("%i"))) {
            out += std::to_string(percent);
            numberDone = true;
            ++i;
        } else if (!numberDone && rest.starts_with("%ld")) {
            out += std::to_string(percent);
            numberDone = true;
            i += 2;
        } else if (!signDone && rest.starts_with("%c")) {
            out += '%';
            signDone = true;
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

int32_t ProgressDivisor(int32_t lower, int32_t upper)
{
    // Widened before subtracting, because the span of two 32-bit bounds can exceed a signed 32-bit
    // value.
    int64_t const span = int64_t(upper) - int64_t(lower);
    if (span <= 32768)
        return 1;
    int64_t const divisor = span / 1000;
    return int32_t(divisor < 1 ? 1 : divisor);
}

std::string TimeLeftText(int64_t elapsedMs, int64_t done, int64_t total)
{
    if (done <= 0 || total <= 0 || elapsedMs < 1000 || done > total)
        return std::string();
    // Scales the elapsed time by the remaining share and rounds to whole seconds: 10000 ms for 25
    // of 100 leaves 30000 ms, shown as "0:30".
    int64_t const leftSeconds = (elapsedMs * (total - done) / done + 500) / 1000;
    char text[48];
    if (leftSeconds >= 3600)
        std::snprintf(text, sizeof text, "Time left: %lld:%02lld:%02lld", static_cast<long long>(leftSeconds / 3600),
            static_cast<long long>(leftSeconds / 60 % 60), static_cast<long long>(leftSeconds % 60));
    else
        std::snprintf(text, sizeof text, "Time left: %lld:%02lld", static_cast<long long>(leftSeconds / 60),
            static_cast<long long>(leftSeconds % 60));
    return text;
}

} // namespace vistrel
