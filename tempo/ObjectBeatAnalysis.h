#pragma once
// The beats of a stretched object: the one whole-object analysis that the
// beat-slice method needs before it cuts an object, and the beat tracker
// following the fetch ring ahead of the output during playback.
//
// Thread: the mixing thread, inside StretchObjectBlock (the first stretched
// block of an object then takes as long as reading the whole object).

#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct StretchEngine;

/// Objects longer than this many frames are never analysed.
constexpr int32_t kMaxAnalysedFrames = 4000000;

/// Runs the whole of `object`'s source through the engine's beat tracker,
/// block by block through the engine's fetch ring, and judges the beat list
/// found. True when it is plausible; false at once for an object of more
/// than 4000000 frames. Reads the source through the play state's refill
/// from its current position (the caller restores the position).
bool AnalyseObjectBeats(StretchEngine* engine, PlayListEntry* object);

/// Feeds the `count` ring frames from source frame `start` to the engine's
/// beat tracker; the beats found land in the core's beat ring and, in beat
/// slice mode, its beat list.
void FeedStretchTracker(StretchEngine* engine, int32_t start, int32_t count);

} // namespace vistrel
