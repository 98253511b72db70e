#pragma once
// How long a test waits for a state before it takes the wait for a hang.

namespace vistrel::testing {

/// The longest a test waits for a state the program brings about (a window
/// shown, a file written, a list filled, a thread or process ended). Only a
/// fault makes a test wait so long: on a machine whose cores are all busy
/// with other work, a sanitizer build reaches any such state within a
/// minute; an idle machine within seconds. What a test measures of speed
/// belongs in the benchmarks, never here.
inline constexpr int kStateDeadlineMs = 5 * 60 * 1000;

} // namespace vistrel::testing
