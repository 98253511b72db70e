#pragma once
// The geometry of the arranger view, apart from any window: the view
// rectangles inside the skinned frame, the heights the tracks of a view
// get, the places of the per-view scroll and zoom buttons and of the
// header controls. The view (ArrangerView.h) applies them.
//
// Thread: any; nothing here touches a window.

#include "platform/win/WinTypes.h"

#include <array>
#include <cstdint>
#include <vector>

namespace shell {

/// The skinned frame around a single view: top 51, right 15, bottom 35,
/// left 14 pixels.
constexpr int kFrameTop = 51;
constexpr int kFrameRight = 15;
constexpr int kFrameBottom = 35;
constexpr int kFrameLeft = 14;

/// Sizes of the two corner pictures that the split views leave room for.
struct CornerSizes {
    int leftTopHeight = 0;
    int rightBottomWidth = 0;
    int rightBottomHeight = 0;
};

/// The view rectangles of a project with `viewCount` views (1 to 3; others
/// count as 1) in the client area `area`.
std::array<win::RECT, 3> CalcViewRects(int viewCount, const win::RECT& area, const CornerSizes& corners);

/// How the rows of a view are laid out.
struct TrackRowsLayout {
    int viewHeight = 0; ///< height of view rectangle 0
    int firstTrack = 0; ///< project index of the first visible track
    int rowCount = 0; ///< visible tracks
    bool arrangerMode = false; ///< the project's arranger mode flag
    bool storyboard = false; ///< the storyboard display
    int storyboardRow = 0; ///< the row that shows the storyboard
};

/// The track height h of the layout: viewHeight / rowCount rounded to the
/// nearest (halves up), at least 1; the whole view height in the storyboard
/// display; 0 without rows.
int TrackHeightOf(const TrackRowsLayout& layout);

/// The height of each visible row, in row order. Storyboard: the storyboard
/// row gets the whole height, the others 0. Arranger mode: track 0 gets
/// 2·h, track 3 none, the others h. Otherwise every row h. Outside the
/// storyboard the last row gets what is left of the view height, never
/// less than 0.
std::vector<int> TrackRowHeights(const TrackRowsLayout& layout);

/// Picture sizes the per-view controls take.
struct ViewControlSizes {
    int scrollBarHeight = 0;
    int scrollLeftWidth = 0, scrollLeftHeight = 0;
    int scrollRightWidth = 0, scrollRightHeight = 0;
    int zoomInWidth = 0, zoomInHeight = 0;
    int zoomOutWidth = 0, zoomOutHeight = 0;
};

/// Where the per-view controls of view rectangle `view` go, as (left, top,
/// width, height) rectangles. The zoom buttons have height 0 (hidden) in
/// the storyboard display.
struct ViewControlPlaces {
    win::RECT overviewBar; ///< left, top, right = left + width, bottom = top + height
    win::RECT scrollLeft;
    win::RECT scrollRight;
    win::RECT zoomIn;
    win::RECT zoomOut;
};
ViewControlPlaces PlaceViewControls(const win::RECT& view, const ViewControlSizes& sizes, bool storyboard);

/// The header controls, in creation order.
constexpr int kHeaderControlCount = 14;
struct HeaderControl {
    const char* key; ///< skin key in section "ARRANGER"
    int id;
    bool visible; ///< created visible (the others wait for the interface mode)
    uint32_t flags;
    long captionId; ///< 0: no caption
};
const std::array<HeaderControl, kHeaderControlCount>& HeaderControls();

/// Places header control `index` whose skin rectangle is `skin`, given the
/// places of the controls before it (`placed`, in creation order) and the
/// screen size class. X is 1020 (796 on a small screen), D 20 (3).
win::RECT PlaceHeaderControl(int index, const win::RECT& skin, const std::vector<win::RECT>& placed, bool smallScreen);

} // namespace shell
