#pragma once
// The transition preview in the video monitor: a video-effect plug-in's
// transition played frame by frame over two pictures. With a remembered
// preview object (MediaPreview.h) whose track or a neighbouring track holds
// a picture, video or title overlapping it, the pictures are the objects
// around it at each step of its length (its own call record and direction);
// otherwise the program folder's dummy pictures, 25 steps (15 for
// "wave.vfx"). The loop runs without returning to the event loop; Escape,
// while a window of the program is active, ends it after the current frame.
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

struct ProjektInfo;
struct SampleInfo;

/// Plays the transition of the plug-in project `plugIn` (`track`: the track
/// of the remembered preview object, may be null) in the monitor's video
/// area. Gives the number of frames drawn; 0 without a monitor, its buffers
/// or a plug-in entry.
int32_t PreviewTransitionInMonitor(ProjektInfo* plugIn, SampleInfo* track);

} // namespace vistrel
