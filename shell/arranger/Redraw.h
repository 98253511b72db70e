#pragma once
// The redraw entry points the rest of the program calls after an edit: the
// full repaint of a project, the paint of its visible views into a given
// context (the arranger view's paint), one track, the markers, the overview
// bars, the objects whose selection changed, and the document title. They
// draw on the project's arranger window and do nothing without one.
//
// Thread: the user-interface thread.

#include "platform/gdi/DeviceContext.h"
#include "shell/arranger/ProjektDrawState.h"

#include <cstdint>
#include <string>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

/// Full repaint after an edit; the project, null without tracks. While a
/// `HeldRedraws` lives the paint waits: the project is repainted once when
/// the last of them ends.
ProjektInfo* RedrawProjekt(ProjektInfo* project);

/// Holds the full repaints of an edit made of many steps (the files of one
/// drop placed one after the other), so that each step costs what it adds
/// rather than a paint of every object already there.
class HeldRedraws {
public:
    HeldRedraws();
    ~HeldRedraws();
    HeldRedraws(const HeldRedraws&) = delete;
    HeldRedraws& operator=(const HeldRedraws&) = delete;
};
/// Paints the visible views into `dc`: anew on a full-redraw request, else
/// from the off-screen copies that are still valid.
void PaintProjektViews(gdi::DeviceContext& dc, ProjektInfo* project, int32_t mode);
void RedrawTrack(ProjektInfo* project, SampleInfo* track);
void RedrawMarkers(ProjektInfo* project);
void DrawMarkers(gdi::DeviceContext& dc, ProjektInfo* project, int32_t mode);
void RedrawViewBars(ProjektInfo* project);
/// One overview bar over view `viewIndex` of `track`, on the project window.
void RedrawOverviewBar(ProjektInfo* project, SampleInfo* track, int32_t viewIndex, const ViewRegion& bar,
    bool suppress);
void RedrawRulerButton(ProjektInfo* project, const RulerButton& button);
/// The strip [left, right) x [top, bottom) of view `viewIndex` of `track`
/// from the track's off-screen copy while it still shows the view (same
/// size, same range, no redraw asked); otherwise the view is painted again
/// and, for the first visible track, view 0's overview bar with it.
void CopyViewStripFromOffscreen(gdi::DeviceContext& dc, ProjektInfo* project, SampleInfo* track, int32_t viewIndex,
    int left, int right, int top, int bottom);
/// CopyViewStripFromOffscreen on the project window.
void RedrawViewStrip(ProjektInfo* project, SampleInfo* track, int32_t viewIndex, int left, int right, int top,
    int bottom);
void RedrawSelectionChanges(ProjektInfo* project);
void RedrawObjectInView(ProjektInfo* project, SampleInfo* track, PlayListEntry* object, int32_t viewIndex);
/// "%s %ld Hz" for wave projects, "%s" for slideshows, " %s " otherwise.
std::string DocumentTitleOf(const ProjektInfo* project);
void UpdateDocumentTitle(ProjektInfo* project);

} // namespace vistrel
