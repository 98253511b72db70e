#pragma once
// Keeping an object inside its source material on the frame-based time grid:
// the source length at the object's speed and the fit that runs after any
// change of an object in the SMPTE time unit (drags, storyboard moves, record
// shifts and speed changes).
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

/// The source track's length in sample frames, divided by the object's speed
/// unless the speed is 1 (within 1e-6); 0 without an object or source track.
int32_t SourceLengthAtSpeed(const PlayListEntry* object);

/// Fits `object` to its source:
/// 1. unless the object is a video played at another speed than 1, a source
///    start other than 0 is moved so that start - source start lies on the
///    time grid (rounding to nearest);
/// 2. the source end follows: source start + end - start;
/// 3. looping objects stop here, and so does every object in the stretch
///    mouse mode or with its own stretch flag;
/// 4. an object that ends at its source's end (kEntryEndAtSourceEnd) keeps
///    its former source end when the new one lies beyond it, and its end
///    follows;
/// 5. at another speed than 1, a source end past what the source's frames
///    hold at that speed is cut back to it, and the end follows.
/// Nothing for null arguments.
void FitObjectToSource(ProjektInfo* project, PlayListEntry* object);

} // namespace vistrel
