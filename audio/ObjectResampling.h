#pragma once
// The sound of an object whose source has another rate than the slideshow:
// placing such a source gives the object its own linear resampler (play
// state kind 1) and a speed of source rate / slideshow rate, and the mixer
// reads the source through that resampler, so that it keeps its pitch.
// Stretched objects read their source the same way into the stretch engine.
//
// Thread: the mixing thread, one mix at a time.

#include <cstdint>

namespace vistrel {

struct PlayListEntry;

/// Fills `count` stereo frames at `out` with the object's source, resampled
/// at the object's speed, for timeline positions from `timelinePosition`.
/// On the play state's first use the source position becomes (source start
/// - start + timelinePosition) x speed (truncated); from then on the state
/// keeps its own reading position until it is freed (the object ends, a
/// loop jump, playback stops). Past the source's end (at speed 1), the
/// resampler is fed silence; a looping object follows its loop at speed 1.
/// May set up the state's input buffer (engine memory). 1, or 0 when the
/// input buffer cannot be had or a source read fails.
int32_t ResampleObjectSource(PlayListEntry& object, int16_t* out, int32_t count, int32_t timelinePosition);

/// The same for an object whose play state selects the stretch engine (kind
/// other than 0 and 1): the registered engine (MixExtensions.h) makes the
/// `count` frames, reading the source at speed 1 from the same first
/// position through the state's refill, which reads the state's input bytes
/// into its input buffer. 1, 0 when a source read fails, -1 when no engine
/// is registered (nothing is written then).
int32_t StretchObjectSource(PlayListEntry& object, int16_t* out, int32_t count, int32_t timelinePosition);

} // namespace vistrel
