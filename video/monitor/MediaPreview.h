#pragma once
// Single sources in the video monitor: the object chosen for the
// single-object preview (command 33321) and the transition preview, which
// plays a video-effect plug-in's transition frame by frame over two
// pictures (the neighbours of a transition object, or the dummy pictures).
//
// The loop here counts and places the frames; drawing one frame (the two
// pictures into the monitor's buffers, the plug-in's render call, the
// result shown) is handed in by the caller, since the plug-in loader that
// reaches a plug-in's entry belongs to the transitions.
// Thread: the user-interface thread.

#include <cstdint>
#include <functional>
#include <string>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

/// The number of steps N of a transition preview (N + 1 frames are drawn,
/// positions 0 to N). With a transition `object` (real mode): its length
/// in seconds at `sourceRate` times 25, to the nearest integer, at least 1.
/// Without one (dummy mode): 15 for the plug-in file "wave.vfx" (the file
/// name of `pluginFile`, without regard to case), else 25.
int32_t TransitionPreviewSteps(const std::string& pluginFile, const PlayListEntry* object, int32_t sourceRate);

/// Draws frame `m` (0..N) at the timeline position `position` (the object's
/// start plus the m-th step, or 0 in dummy mode); false stops the loop after
/// this frame (Escape).
using TransitionFrameDrawer = std::function<bool(int32_t m, int32_t position)>;

/// Runs the preview loop of `steps` steps over `object` (may be null):
/// position = start + round(length / steps) x m. Gives the frames drawn.
int32_t RunTransitionPreview(int32_t steps, const PlayListEntry* object, const TransitionFrameDrawer& draw);

/// The first selected object of `project` in track order whose source is a
/// picture, a video-effect plug-in or a video; null when there is none.
PlayListEntry* FindPreviewObject(ProjektInfo* project);

/// The object remembered by the last single-object preview, or null.
PlayListEntry*& PreviewObject();

/// Command 33321: remembers the selected object of `project` for the
/// preview; with none shows message 2063 and forgets the object. Gives the
/// object.
PlayListEntry* PreviewSelectedObject(ProjektInfo* project);

} // namespace vistrel
