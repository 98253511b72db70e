#pragma once
// Stepping the start marker by one video frame (commands 33394 and 33395):
// the frame is that of the video object under the range start, at its own
// speed and with its "Half Speed" and "Douple Speed" switches, or a frame at
// 25 per second without one.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

/// The length of one video frame in samples. The program's frame rate
/// becomes 25, or the frame rate of `object`'s video source when there is
/// one: rate / frame rate rounded, halved with "Douple Speed", doubled with
/// "Half Speed", then divided by the object's speed and rounded.
int32_t VideoFrameStep(ProjektInfo* project, PlayListEntry* object);

/// Moves the range start and the start marker one video frame forward
/// (`direction` +1; not bounded by the length) or back (-1; not below 0),
/// redraws the markers and shows the frame there.
void StepStartByVideoFrame(ProjektInfo* project, int32_t direction);

} // namespace vistrel
