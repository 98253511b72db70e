#pragma once
// A project's tracks drawn into a frame of a dialog (the recording dialog,
// the loop finder, the BPM finder, the gater), and a slideshow track drawn
// for the slideshow overview. The dialog hands in its device context and
// the rectangle of its frame control; the track views of the project are
// laid out in that rectangle, one row per track, and drawn straight into
// the dialog (the overview layout through one bitmap).
//
// Thread: the user-interface thread.

#include "platform/gdi/DeviceContext.h"

#include <cstdint>
#include <functional>

namespace vistrel {

struct ProjektInfo;
struct SampleInfo;
struct ViewRegion;

/// What the dialogs of the audio tools tell the drawing: whether the BPM
/// finder runs or the loop finder dialog is open, and the BPM finder's beat
/// grid over a track view. Registered by the audio tools; without them
/// neither runs and no beat grid exists.
struct AudioToolDrawing {
    std::function<bool()> bpmFinderRunning;
    std::function<bool()> loopFinderOpen;
    std::function<void(gdi::DeviceContext&, ProjektInfo*, const ViewRegion&, bool markers)> beatGrid;
};
/// Registers the hooks (null: none); the caller keeps them alive.
void RegisterAudioToolDrawing(const AudioToolDrawing* hooks);

/// The project's tracks in `frame` (dialog coordinates), each row
/// frame height / track count high with 5 pixels between rows, then the
/// markers and the rulers. Without a project two empty view frames.
void DrawProjektInDialog(ProjektInfo* project, gdi::DeviceContext& dialog, const win::RECT& frame);
/// The same in the overview colours, drawn through one bitmap that goes to
/// the dialog 15 pixels above the frame; markers and rulers follow unless
/// the BPM finder runs.
void DrawProjektOverview(ProjektInfo* project, gdi::DeviceContext& dialog, const win::RECT& frame);
/// The gater's project from `start` to `end` (at most the project length)
/// over the step pattern's background repeated `bars` times.
void DrawGaterProjekt(ProjektInfo* project, int32_t start, int32_t end, gdi::DeviceContext& dialog,
    const win::RECT& frame, int32_t bars);
/// Draws again the dialog views whose value bounds or sample range changed
/// since they were drawn; 1 when the last view examined had changed.
int RedrawMovedViews(gdi::DeviceContext& dialog, ProjektInfo* project);

/// A slideshow track for the slideshow overview: its background and objects
/// straight into `dc`, drawn as on the timeline; 1 when drawn, 0 for other
/// projects or a view without height.
int DrawSlideshowOverviewTrack(gdi::DeviceContext& dc, ProjektInfo* project, SampleInfo* track, int32_t viewIndex);

} // namespace vistrel
