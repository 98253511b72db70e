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
//
// Also the media preview: a picture, video or title source drawn alone into
// the monitor, and its state, which a timer advances (AdvanceMediaPreview).
// That timer is the file list's (ExplorerService::AdvancesMediaPreview);
// until the file list says it runs it, a timer of our own ticks every 40 ms
// while a preview runs.
// Thread: the user-interface thread.

#include "platform/win/WinTypes.h"

#include <cstdint>
#include <functional>
#include <string>

namespace gdi {
class DeviceContext;
}

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

/// The media preview's state (one for the program).
struct MediaPreviewState {
    ProjektInfo* media = nullptr; ///< the project previewed in the monitor, or none
    PlayListEntry* object = nullptr; ///< the object handed along with it, or none
    int64_t startMs = 0; ///< steady milliseconds when the preview started
    int64_t endMs = 0; ///< after which the preview ends; 0 stops it
    std::string previewingPath; ///< the media file that is previewing
    std::string lastPath; ///< the last video started by command 33321
};
MediaPreviewState& MonitorPreviewState();

/// Milliseconds of the steady clock the preview times with.
int64_t MediaPreviewClockMs();

/// Draws `project` (its first track's kind: title, picture or video) at
/// `position` (samples) into `rect` of `dc`. A title needs `object`, a
/// temporary object the caller made for the preview, which the preview
/// takes over: a still title is drawn alone into the monitor's frame buffer
/// and freed; a moving one gets a length of its picture's size over the
/// rectangle's, times 4 seconds (at least 4), and plays in the animated
/// title preview (TitlePreview.h), which frees it; a picture is fitted into the monitor's frame, on black where it
/// does not fill it; a video shows its frame at `position` (44100 a second)
/// with the effects of `object` when given. Nothing without project or for
/// an empty rectangle.
void DrawMediaPreview(ProjektInfo* project, int32_t position, PlayListEntry* object, gdi::DeviceContext& dc,
    const win::RECT& rect);

/// Draws the source into the monitor's video area; a video keeps the area
/// (the media-playing flag) until HideMediaPlayer. Nothing without project
/// or monitor.
void PreviewMediaInMonitor(ProjektInfo* project, int32_t position, PlayListEntry* object);

/// Ends a monitor media preview: no preview media, the monitor shows its
/// frames again.
void HideMediaPlayer();

/// One tick of the preview's timer at `nowMs` (MediaPreviewClockMs):
/// ends the preview when playback runs, the media is no longer open, the
/// position (elapsed ms x 44.1) passes the media's length or the end time
/// passed, or on `escape`; otherwise draws the media at that position.
/// False when no preview runs (any more).
bool AdvanceMediaPreview(int64_t nowMs, bool escape);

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

/// Command 33321: ends a media preview and remembers the selected object of
/// `project` for the preview; with none shows message 2063 and forgets the
/// object. An effect object plays its transition in the monitor; a video
/// starts its preview from its first picture, or stops it when the same
/// video still previews (or playback runs). Gives the object.
PlayListEntry* PreviewSelectedObject(ProjektInfo* project);

} // namespace vistrel
