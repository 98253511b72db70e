#pragma once
// Reading position texts back into sample positions: the inverse of the
// forms in "editing/TimeFormats.h". Readers are lenient: a field that does
// not begin with a digit counts as 0, and no text is refused.
//
// Nothing here allocates, loads a page or draws.
// Thread: any for the functions over plain values; the project form belongs
// to the user-interface thread.

#include "editing/TimeFormats.h"

#include <cstdint>
#include <string_view>

namespace vistrel {

struct ProjektInfo;

/// The decimal digits of `text` as one number; every other character (signs
/// and separators included) is skipped. A number past the 32-bit range
/// gives 2147483647.
int32_t ParseGroupedNumber(std::string_view text);

/// A millisecond text (its digits as one number m): trunc(m x rate x 0.001).
int32_t ParseMilliseconds(const TimeBase& base, std::string_view text);

/// "bar:beat:tick", read from the right; each field is a signed number kept
/// to its low 16 bits (70000 reads as 4464); fields left of the bars are
/// ignored. Bars and beats count from 1 unless `zeroBased`. The position is
/// nearest(rate x ms x 0.001), at least 0; 0 without a tempo or ticks per beat.
int32_t ParseBarsBeats(const TimeBase& base, std::string_view text, bool zeroBased);

/// A time code in `format`: colon-separated fields from the right, frames
/// (at `FrameRateOf(format)` frames per second), seconds, minutes and hours;
/// with kTimeCodeClock or format 17 the rightmost field is seconds. One
/// trailing ':' is ignored, fields beyond the hours too. Formats 14 and 15
/// scale the time by 1.001001. The position is nearest(rate x ms x 0.001).
int32_t ParseTimeCode(const TimeBase& base, std::string_view text, int32_t flags, int32_t format);

/// CD time: frames (75 per second), seconds, minutes and hours from the right.
int32_t ParseCdTime(double rate, std::string_view text);

/// Feet and frames: the digit runs from the right are frames, feet and
/// thousands of feet; 40 (or, with `sixteenPerFoot`, 16) frames per foot at
/// 15 frames per second.
int32_t ParseFeetFrames(double rate, std::string_view text, bool sixteenPerFoot);

/// The position of `text` in `format` (any other code: 0). `flags` go to the
/// time code forms and, for bars and beats, are the zero-based switch.
int32_t ParsePositionAs(int32_t format, const TimeBase& base, std::string_view text, int32_t flags);

/// The same with the project's values; a `rate` other than 0 is used in place
/// of the project's rate.
int32_t ParsePositionAs(
    int32_t format, const ProjektInfo& project, std::string_view text, int32_t flags, int32_t rate = 0);

/// Flag of `ParseRecorderTime`: leave the synchronisation offset alone.
constexpr int32_t kRecorderTimeWithoutOffset = 0x2;

/// The recorder's time code: frames (at the clock's frame rate), seconds,
/// minutes and hours; the synchronisation offset is subtracted unless flags
/// has kRecorderTimeWithoutOffset; x 1.001001 for the 29.97 options. Samples, not
/// rounded: rate x ms x 0.001.
double ParseRecorderTime(const RecorderClock& clock, double rate, std::string_view text, int32_t flags);

} // namespace vistrel
