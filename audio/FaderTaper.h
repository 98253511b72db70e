#pragma once
// The taper of the mixer's volume faders: a piecewise-linear map from the
// fader position 0..1 to a normalised level 0..1 that stands for -70 dB ..
// +6 dB (level x 76 - 70), its inverse, and the dB conversions and read-out
// shared by the track and master volume faders. Pure functions; any thread.

#include <string>

namespace vistrel {

/// The level of fader position `x`: 0 for x <= 0, 1 beyond the last point,
/// else linear between the two taper points around x (x <= point i picks
/// the segment ending at point i).
double MapFaderCurve(double x) noexcept;

/// The fader position of level `y`: 0 for y <= 0, 1 beyond the table, else
/// linear between the two points around y (y < level i picks the segment
/// ending at point i).
double UnmapFaderCurve(double y) noexcept;

/// MapFaderCurve(x) x 76 - 70.
double FaderPosToDb(double x) noexcept;

/// UnmapFaderCurve of (dB + 70) x 0.013157894736842105, passed as a 32-bit
/// float.
double DbToFaderPos(double dB) noexcept;

/// DbToFaderPos(20 log10 g) for g > 0, else DbToFaderPos(-70), which is 0.
double GainToFaderPos(double g) noexcept;

/// The volume faders' value text: " %.1f" of FaderPosToDb(value), with its
/// leading blank.
std::string FaderValueText(double value);

} // namespace vistrel
