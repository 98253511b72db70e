#pragma once
// The BPM Finder's layer of the wave display: instead of the markers, while
// the finder is open, the marker strip above the view, the play position as
// a red triangle in it, the beats the metronome clicked (red lines at bar
// starts, green at the other beats, "bar:beat" labels) and the taps of the
// current tap sequence (dotted blue lines, numbered). Bar starts drawn are
// also offered to the finder's split table.
//
// Thread: the user-interface thread (paint).

class QPainter;

namespace vistrel {

struct ProjektInfo;
class TempoWaveDisplay;

/// Pixels of the marker strip above the view.
constexpr int kBpmFinderMarkerStrip = 10;

/// Draws the layer over `view` (a display of `project`'s first track).
/// Without an open BPM Finder on `project` only the strip is filled.
void DrawBpmFinderView(QPainter& painter, ProjektInfo* project, const TempoWaveDisplay& view);

} // namespace vistrel
