#pragma once
// Mapping a project time to the position inside an object's media, with the
// object's reverse play, stroboscope, speed switches, loop and speed factor.
// Used by the frame renderer and by the audio and export code.
// Thread: any; reads the object and its project only.

#include <cstdint>

namespace vistrel {

struct PlayListEntry;

/// The position (samples) inside the object's source media at project time
/// `time`.
int32_t ObjectSourcePosition(PlayListEntry* object, int32_t time);

/// The stroboscope, double and half speed, loop and speed factor applied to
/// `position`. The stroboscope needs the current project with a positive
/// tempo and a step above 0; otherwise it is left out.
int32_t ApplySourceModifiers(const PlayListEntry* object, int32_t position);

/// The source position of reverse play at `time`.
int32_t ReverseSourcePosition(PlayListEntry* object, int32_t time);

/// The object's effective end: its end as drawn when set, else its end.
int32_t EffectiveEnd(const PlayListEntry* object);

} // namespace vistrel
