#pragma once
// The parameters of the audio menu's offline commands: the requesters that
// ask for the resample percentage, the pitch shift in semitones and the
// time stretch's tempos, and the factor each gives the processing.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

struct ProjektInfo;

/// Asks for the parameter of command `command` of the slideshow `project`
/// and gives the factor of the processing: 33133 "Resample (%)" (50 to 200,
/// from 100) gives 100 / percent; 33135 "Pitchshift (semi-tones)" (-12 to
/// 12, from 0) gives 1.0594 ^ semitones; 33134 "Timestretch (BPM)" asks
/// "from" (the tempo estimated for the source of the first selected
/// object) and "to" (the slideshow's tempo), 30 to 200, and gives from /
/// to. False when cancelled or for another command (`factor` untouched).
bool AskProcessFactor(ProjektInfo* project, int32_t command, float& factor);

} // namespace vistrel
