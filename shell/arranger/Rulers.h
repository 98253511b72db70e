#pragma once
// The ruler strip above each track view (time scale, stored ranges, start
// and end markers), the time grid through the views, the sunken view frame,
// the overview bars with their thumbs, the ruler buttons and the transient
// marks over views (position line, inverted play cursor, range arrows).
//
// Tick spacing adapts to the zoom and the time format: the major step is the
// first step of the format's table wider than the text of the view's last
// position; the two steps below it are the minor ticks. Formats without a
// table (CD time, feet and frames, hours:minutes:seconds) draw no ticks.
//
// Thread: the user-interface thread.

#include "platform/gdi/DeviceContext.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/ViewRegions.h"

#include <QImage>

#include <array>
#include <cstdint>
#include <string>

namespace vistrel {

constexpr int kTickStepCount = 20;
/// Grid flags: no grid lines through the view; no ruler strip.
constexpr int32_t kGridNoLines = 0x80;
constexpr int32_t kGridNoStrip = 0x40;

/// The colour of wave content and of wave projects' ruler strips.
win::COLORREF& WaveContentColor();
/// The colour of the position line (red).
win::COLORREF& PositionLineColor();
/// Ticks and labels on the dark ruler band of slideshows (wave projects'
/// light strips take black): the skin's muted grey and text colour.
constexpr win::COLORREF kRulerTickColour = 0xA8A19B;
constexpr win::COLORREF kRulerLabelColour = 0xEBE9E8;

/// The step tables of one project, in milliseconds (samples for format 1).
struct TickTables {
    std::array<double, kTickStepCount> samples {};
    std::array<double, kTickStepCount> milliseconds {};
    std::array<double, kTickStepCount> barsBeats {};
    std::array<double, kTickStepCount> timeCode {};
};
/// Tables at the project's tempo and `framesPerSecond`.
TickTables BuildTickTables(const ProjektInfo* project, double framesPerSecond);
/// Step `index` of `format` in its table's unit; -1 for formats without ticks.
double GetTickStep(const TickTables& tables, int32_t format, int index);

/// The ticks of a view: the major step (samples) with its table index and
/// first tick, and up to two minor steps.
struct ViewTicks {
    double majorStep = 44100;
    int index = 9;
    double firstMajor = 0;
    int minorCount = 0;
    double minorStep[2] = { 0, 0 }; ///< [0] index - 1, [1] index - 2
    double firstMinor[2] = { 0, 0 };
    bool valid = false; ///< false for formats without ticks
};

/// The first table step (in samples) larger than `minimum` samples and its
/// index; false when the format has no ticks.
bool FindTickStep(const ProjektInfo* project, const TickTables& tables, double minimum, double& step, int& index);
/// The roundest position inside (first, first + step].
double FindFirstTick(const ProjektInfo* project, const TickTables& tables, double first, double step);
/// Major and minor ticks of `view`; `framesPerSecond` is the program's rate.
ViewTicks CalcViewTicks(const ProjektInfo* project, const ViewRegion& view, double framesPerSecond);
/// The label of a major tick at `position`.
std::string FormatTickLabel(const ProjektInfo* project, const ViewRegion& view, const ViewTicks& ticks,
    double position, double framesPerSecond);
/// The program's frame rate (the video service's, 25 when it gives none).
double ProgramFramesPerSecond();

/// The ruler strip of view `v` of the first visible track.
win::RECT GetRulerRect(const ProjektInfo* project, const ViewRegion& view);

/// The ruler strip with minor ticks and labels (with `drawRuler`) and the
/// grid lines (unless kGridNoLines).
void DrawTimeGrid(gdi::DeviceContext& dc, ProjektInfo* project, const ViewRegion& view, bool drawRuler,
    int32_t flags);
/// Sunken 1-pixel frame just outside a wave project's view.
void DrawViewFrame(gdi::DeviceContext& dc, const ProjektInfo* project, const ViewRegion& view);
/// The same frame for any view of positive size.
void DrawSunkenViewFrame(gdi::DeviceContext& dc, const ViewRegion& view);
/// Stored ranges of a slideshow on the ruler line y.
void DrawRangesOnRuler(gdi::DeviceContext& dc, ProjektInfo* project, const ViewRegion& view, int y);
/// Time scale, ranges and the start and end markers of view `viewIndex`.
void DrawViewRuler(gdi::DeviceContext& dc, ProjektInfo* project, int32_t viewIndex, int y0, int32_t mode);
/// DrawViewRuler on the project window.
void RedrawViewRuler(ProjektInfo* project, int32_t viewIndex, int32_t mode);

/// The pictures the rulers read; without them the markers and the slideshow
/// bars are not drawn.
struct RulerSkin {
    QImage startMarker;
    QImage endMarker;
    QImage overviewBar;
    QImage overviewThumb;
    QImage barLeft, barMiddle, barRight; ///< the 51-pixel band behind slideshow rulers
};
/// Fills `skin` from the skin: the marker pictures "StartCursor.bmp" and
/// "EndCursor.bmp" of the bitmaps folder, and "overview_bar",
/// "overview_thumb", "ruler_bkg_left", "ruler_bkg_middle" and
/// "ruler_bkg_right". False when one is missing (what was found stays).
bool LoadRulerSkin(RulerSkin& skin);
void RegisterRulerSkin(const RulerSkin* skin);
const RulerSkin* GetRulerSkin();

/// The overview range of a bar: 0 to the project length (16000 when 0); in
/// the storyboard display the slot row's pixels, -h to the storyboard width
/// - h (OverviewScroll.h).
void OverviewRange(const ProjektInfo* project, int32_t& first, int32_t& last);
/// The thumb of a wave project's bar over `view`; false when the project
/// length is 0 (no thumb).
bool CalcWaveOverviewThumb(const ProjektInfo* project, const ViewRegion& bar, const ViewRegion& view,
    win::RECT& thumb);
/// The thumb of a slideshow's bar over `view` (in the storyboard display
/// over the pixels it shows; the whole bar when the storyboard is narrower
/// than the view): at least 20 pixels wide unless `exact`.
win::RECT GetOverviewThumbRect(const ProjektInfo* project, const ViewRegion& bar, const ViewRegion& view,
    bool exact);
/// The timeline view start that a moved thumb stands for (the view's first
/// when the thumb fills the bar).
int32_t ThumbRectToViewStart(const ProjektInfo* project, const ViewRegion& bar, const ViewRegion& view,
    const win::RECT& thumb);
void DrawOverviewBar(gdi::DeviceContext& dc, ProjektInfo* project, const ViewRegion& view, const ViewRegion& bar,
    bool suppress);
/// Overview bars of every view and, for slideshows, the ruler buttons.
void DrawViewRulers(gdi::DeviceContext& dc, ProjektInfo* project);

/// Ruler button groups of a view's scroll and zoom controls.
constexpr int kRulerZoomIn = 2;
constexpr int kRulerZoomOut = 3;
constexpr int kRulerScrollLeft = 4;
constexpr int kRulerScrollRight = 5;
/// Places the overview bar of view `viewIndex` at `place` (left, top, right,
/// bottom).
void PlaceOverviewBar(ProjektInfo* project, int32_t viewIndex, const win::RECT& place);
/// Places ruler button `group` of view `viewIndex` at `place` (left, top,
/// right, bottom; a height of 0 hides it) with its normal (released) and
/// pressed pictures.
void PlaceRulerButton(ProjektInfo* project, int32_t viewIndex, int group, const win::RECT& place,
    const QImage& normal, const QImage& pressed);

void DrawRulerButton(gdi::DeviceContext& dc, const RulerButton& button);
void ToggleRulerButton(ProjektInfo* project, RulerButton& button);
bool IsPointInRulerButton(const RulerButton& button, int x, int y);

/// The position line at `position` in view `viewIndex` of `track`, or with
/// `erase` the pixels under it restored from the track's off-screen copy.
void DrawPositionLine(gdi::DeviceContext& dc, ProjektInfo* project, SampleInfo* track, int32_t viewIndex,
    int32_t position, bool erase, win::COLORREF colour);
/// Inverts the pixels of the line from (x1, y1) to (x2, y2), its end point
/// left out as a line drawing does.
void DrawInvertedLine(gdi::DeviceContext& dc, int x1, int y1, int x2, int y2);
/// Inverted line at a (when a = b) in the view; nothing for ranges.
void DrawCursorLineInverted(gdi::DeviceContext& dc, ProjektInfo* project, const ViewRegion& view, int32_t a,
    int32_t b);
/// Inverted triangle outlines above every view of the first visible track.
void DrawRangeArrows(gdi::DeviceContext& dc, ProjektInfo* project, int32_t start, int32_t end);

} // namespace vistrel
