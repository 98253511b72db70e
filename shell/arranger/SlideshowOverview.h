#pragma once
// The slideshow overview in the video monitor: every track of a slideshow
// over its whole length, one row each (the video area's height divided by
// the number of tracks), and a red frame around the part the arranger
// shows of its first visible track, down to the row of its last visible
// track. Each track's second view record holds the row it was drawn in.
//
// Thread: the user-interface thread.

#include <QImage>

namespace vistrel {

class CGraphics;
struct ProjektInfo;

/// The overview of `project` in the size of the monitor's video area.
/// Null without a project or with an empty video area.
QImage DrawSlideshowOverview(ProjektInfo* project, const CGraphics& monitor);
/// Sets the project's overview flag, draws the overview and shows it in the
/// monitor; false without a monitor.
bool ShowSlideshowOverviewInMonitor(ProjektInfo* project);

} // namespace vistrel
