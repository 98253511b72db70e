#pragma once
// The playback speed as the user sets it with the mixer's speed fader
// (varispeed): the speed factor, the varispeed switch and the speed of
// playback unit 0. Loading a slideshow through the dialog and every new
// slideshow return them to normal speed.
//
// Thread: the user-interface thread.

namespace vistrel {

/// The playback speed factor, 1.0 at normal speed.
float PlaybackSpeedFactor();
/// Whether varispeed is on (the tempo texts then show the tempo times the
/// speed factor).
bool VarispeedActive();
/// Sets the speed factor and switches varispeed on (the speed fader's
/// change); playback unit 0 plays at that speed. A factor of 0 or below is
/// taken as 1.0.
void SetVarispeed(float factor);
/// Normal speed: factor 1.0, varispeed off, playback unit 0 at speed 1.0.
void ResetVarispeed();

} // namespace vistrel
