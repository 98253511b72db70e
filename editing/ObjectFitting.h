#pragma once
// Keeping an object inside its source material on the frame-based time grid:
// the source length at the object's speed and the fit that runs after any
// change of an object in the SMPTE time unit.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

/// The source track's length in sample frames, divided by the object's speed
/// unless the speed is 1 (within 1e-6); 0 without a source track.
double SourceLengthAtSpeed(const PlayListEntry& object);

/// Fits `object` to its source:
/// 1. unless the object is a video played at another speed than 1, a source
///    start other than 0 is moved so that start - source start lies on the
///    time grid (rounding to nearest);
/// 2. the source end follows: source start + end - start;
/// 3. looping objects and objects with their own stretch flag stop here;
/// 4. an object whose source end is the source's end (kEntrySourceEndIsEnd)
///    keeps its former source end when the new one lies beyond it, and its
///    end follows;
/// 5. at another speed than 1, a source end past what the source holds at
///    that speed is cut back to it, and the end follows.
/// The stretch mouse mode of the arranger is not kept by this library, so
/// only the object's own stretch flag makes it free in length. Nothing for
/// null arguments.
void FitObjectToSource(ProjektInfo* project, PlayListEntry* object);

} // namespace vistrel
