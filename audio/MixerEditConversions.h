#pragma once
// The edit conversions of the mixer's faders and knobs: a control's value
// (0..1) as the number the user types (dB for volume, sends and returns,
// signed dB for pan) and back.

#include "controls/kit/SctrlControl.h"

#include <optional>

namespace vistrel {

/// The number a control's value stands for; none for a control without
/// conversions.
std::optional<double> MixerValueToNumber(const SctrlControl* control, double value);
/// The value of a typed number; none for a control without conversions.
std::optional<double> MixerNumberToValue(const SctrlControl* control, double number);

}  // namespace vistrel
