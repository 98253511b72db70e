#pragma once
// The arithmetic of the progress window, without a window: the percentage
// of a position, the title format filled in, the divisor of large ranges and
// the time left.
//
// Thread: any.

#include <cstdint>
#include <string>
#include <string_view>

namespace vistrel {

/// (position - minimum) x 100 / (maximum - minimum), integer, taken modulo
/// 100 unless it is exactly 100; 0 for an empty range.
int ProgressPercent(int64_t position, int64_t minimum, int64_t maximum);

/// The title format filled with the percentage and the percent sign: its
/// first "%d", "%ld" or "%i" takes `percent`, its first "%c" the sign, "%%"
/// is one sign; any other text, other "%" sequences included, is kept as it
/// is. (The format may carry a file name; it is never handed to printf.)
std::string FillPercentFormat(std::string_view format, int percent);

/// The divisor of a range: (upper - lower) / 1000, at least 1, when the
/// range spans more than 32768 positions; else 1.
int32_t ProgressDivisor(int32_t lower, int32_t upper);

/// The time left, "Time left: m:ss" (hours as "h:mm:ss"), for a job that
/// took `elapsedMs` for `done` of `total` positions; empty until there is
/// something to go by (nothing done yet, or less than a second elapsed).
std::string TimeLeftText(int64_t elapsedMs, int64_t done, int64_t total);

} // namespace vistrel
