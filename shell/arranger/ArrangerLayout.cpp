/*
 * Computes the arranger's geometry from plain numbers and returns it, so the caller does the
 * moving of windows. The client area is first cut into view rectangles; a view's height is then
 * shared out among its track rows, and its scroll and zoom controls are placed from its bottom
 * edge. Header controls are placed one at a time, later ones measured from the places already
 * found.
 */
#include "shell/arranger/ArrangerLayout.h"

#include <algorithm>
#include <cmath>

namespace shell {

namespace {

    win::RECT Rect(int l, int t, int r, int b)
    {
        win::RECT rect;
        rect.left = l;
        rect.top = t;
        rect.right = r;
        rect.bottom = b;
        return rect;
    }

    win::RECT Box(int x, int y, int w, int h) { return Rect(x, y, x + w, y + h); }

    int Width(const win::RECT& r) { return r.right - r.left; }

    // Keeps the width, top and height; the right edge goes to `x`.
    win::RECT RightAt(const win::RECT& r, int x) { return Rect(x - Width(r), r.top, x, r.bottom); }

    win::RECT MovedRight(const win::RECT& r, int dx) { return Rect(r.left + dx, r.top, r.right + dx, r.bottom); }

    // Control ids and flags of the header.
    constexpr uint32_t kToggle = 0x1;

} // namespace

// Entries beyond the view count stay all zero. Two views lie one above the other and are shrunk by
// the corner sizes; with three, the lower half is split into two columns and the corner sizes are
// not used. For an area of 1000 by 700 at the origin and two views, M is 350, so before the
// corners come off the views span 10 to 350 and 362 to 700.
std::array<win::RECT, 3> CalcViewRects(int viewCount, const win::RECT& area, const CornerSizes& corners)
{
    const int L = area.left;
    const int T = area.top;
    const int R = area.right;
    const int B = area.bottom;
    std::array<win::RECT, 3> views {};
    if (viewCount == 2 || viewCount == 3) {
        const int M = T + (B - T) / 2;
        views[0] = Rect(L, T + 10, R, M);
        if (viewCount == 2) {
            views[1] = Rect(L, M + 12, R, B);
            for (int v = 0; v < 2; ++v) {
                views[size_t(v)].top += corners.leftTopHeight;
                views[size_t(v)].bottom -= corners.rightBottomHeight;
                views[size_t(v)].right -= corners.rightBottomWidth;
            }
        } else {
            const int C = L + (R - L) / 2;
            views[1] = Rect(L, M + 12, C, B);
            views[2] = Rect(C + 3, M + 12, R, B);
        }
    } else {
        views[0] = Rect(L, T + kFrameTop, R - kFrameRight, B - kFrameBottom);
    }
    // Only the first view is shifted, in each layout. The cast drops the fraction, so a left edge
    // of 0 becomes 14; the right edge stays, which makes the view narrower.
    views[0].left = int(views[0].left + 14.5);
    return views;
}

int TrackHeightOf(const TrackRowsLayout& layout)
{
    if (layout.rowCount <= 0)
        return 0;
    if (layout.storyboard)
        return layout.viewHeight;
    // The division is done in double so that the rounding sees the fraction: 100 pixels over 3
    // rows give 33, 101 over 2 give 51.
    const int h = int(std::floor(double(layout.viewHeight) / layout.rowCount + 0.5));
    return std::max(h, 1);
}

// The last row is tested before the arranger mode, so it takes the remainder even when it is track
// 0 or 3. With 100 pixels and 3 plain rows the heights are 33, 33 and 34. In arranger mode, 500
// pixels and 5 rows from track 0 give 200, 100, 100, 0 and 100: the doubled track is paid for by
// the empty one.
std::vector<int> TrackRowHeights(const TrackRowsLayout& layout)
{
    std::vector<int> heights;
    const int h = TrackHeightOf(layout);
    int given = 0;
    for (int row = 0; row < layout.rowCount; ++row) {
        const int index = layout.firstTrack + row;
        const bool last = row == layout.rowCount - 1;
        int c = h;
        if (layout.storyboard)
            c = row == layout.storyboardRow ? h : 0;
        else if (last)
            // The last row takes the rest; many rows of at least one pixel
            // can overrun the view, and a row is never given less than 0.
            c = std::max(layout.viewHeight - given, 0);
        else if (layout.arrangerMode && index == 0)
            c = 2 * h;
        else if (layout.arrangerMode && index == 3)
            c = 0;
        heights.push_back(c);
        // Counts the height really given, doubled and empty rows included, because the last row is
        // computed from this sum.
        given += c;
    }
    return heights;
}

ViewControlPlaces PlaceViewControls(const win::RECT& view, const ViewControlSizes& s, bool storyboard)
{
    const int l = view.left;
    const int r = view.right;
    const int b = view.bottom;
    ViewControlPlaces places;
    // The bar ends at r - 67, three pixels before the right scroll button at r - 64; changing the
    // 24 or the 91 alone moves that gap.
    places.overviewBar = Box(l + 24, b, (r - l) - 91, s.scrollBarHeight);
    places.scrollLeft = Box(l + 2, b, s.scrollLeftWidth, s.scrollLeftHeight);
    places.scrollRight = Box(r - 64, b, s.scrollRightWidth, s.scrollRightHeight);
    places.zoomIn = Box(r - 21, b, s.zoomInWidth, storyboard ? 0 : s.zoomInHeight);
    places.zoomOut = Box(r - 42, b, s.zoomOutWidth, storyboard ? 0 : s.zoomOutHeight);
    return places;
}

// The position in this table is the index that PlaceHeaderControl switches on, so reordering or
// inserting entries means adapting its cases too.
const std::array<HeaderControl, kHeaderControlCount>& HeaderControls()
{
    static const std::array<HeaderControl, kHeaderControlCount> controls { {
        { "EXPERT_BUTTON", 33799, false, kToggle, 2112 },
        { "MOVIE_TITLE_COMBO", 1203, true, 0, 0 },
        { "MOVIE_COMBO_BUTTON", 33817, true, 0, 0 },
        { "NEW_MOVIE_BUTTON", 33788, true, 0, 2119 },
        { "TOOLS_BUTTON", 33819, false, 0, 2111 },
        { "SOUND_BUTTON", 33818, false, 0, 0 },
        { "OPTIMIZE_BUTTON", 33079, false, 0, 0 },
        { "DELETE_BUTTON", 33076, false, 0, 0 },
        { "PASTE_BUTTON", 33814, false, 0, 0 },
        { "COPY_BUTTON", 33813, true, 0, 0 },
        { "CUT_BUTTON", 33812, true, 0, 0 },
        { "REDO_BUTTON", 32969, true, 0, 0 },
        { "UNDO_BUTTON", 32968, true, 0, 0 },
        { "STORYBOARD_BUTTON", 32949, false, 0, 0 },
    } };
    return controls;
}

// Must be called in index order, with each result appended to the list, since the places are read
// without a bounds check. Only horizontal positions change; top, bottom and width come from the
// skin. On the large screen the first control ends at 1009, and if it is 80 wide, control 4 ends
// at 927.
win::RECT PlaceHeaderControl(int index, const win::RECT& skin, const std::vector<win::RECT>& placed, bool smallScreen)
{
    const int X = smallScreen ? 796 : 1020;
    const int D = smallScreen ? 3 : 20;
    auto at = [&](int i) { return placed[size_t(i)]; };
    switch (index) {
    case 0:
        return RightAt(skin, X - 11);
    case 1:
    case 2:
    case 3:
        return MovedRight(skin, D);
    case 4: // tools: left of the expert button
        return RightAt(skin, at(0).left - 2);
    case 5: // sound: left of the tools button
        return RightAt(skin, at(4).left - 3);
    case 6: // optimize: where the sound button sits in the simple interface
        return RightAt(skin, at(5).left + Width(at(4)));
    default: // each further button left of the one before
        return RightAt(skin, at(index - 1).left - 3);
    }
}

} // namespace shell
