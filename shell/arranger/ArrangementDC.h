#pragma once
// The drawing context of the arrangement: the lines, rectangles, inversions
// and texts of objects and track views go through these operations, in the
// project's view coordinates. Track views are laid out horizontally, so the
// coordinates pass unchanged; the project argument stays so that the calls
// keep one form wherever they are drawn.
//
// Thread: the thread that owns the target image.

#include "platform/gdi/DeviceContext.h"
#include "platform/win/WinTypes.h"

#include <string>

namespace vistrel {

struct ProjektInfo;

class CTDC {
public:
    /// Draws through `dc`, which must outlive this object.
    explicit CTDC(gdi::DeviceContext& dc) : m_dc(dc) {}

    gdi::DeviceContext& DC() { return m_dc; }

    void MoveToOriented(int x, int y, const ProjektInfo* project);
    void LineToOriented(int x, int y, const ProjektInfo* project);
    /// The rectangle's outline in the selected pen (null pen: none), filled
    /// with `fill` unless it is -1.
    void RectangleOriented(const win::RECT& rect, win::COLORREF fill, const ProjektInfo* project);
    /// Fills the rectangle with `brush` and outlines it with a pen of `pen`
    /// colour (-1: the brush colour) and `penWidth` (0: no outline).
    void FillRectangleOriented(
        const win::RECT& rect, win::COLORREF brush, win::COLORREF pen, int penWidth, const ProjektInfo* project);
    /// Inverts the colours inside the rectangle.
    void InvertRectOriented(const win::RECT& rect, const ProjektInfo* project);
    void TextOutOriented(int x, int y, const std::string& text, const ProjektInfo* project);

private:
    gdi::DeviceContext& m_dc;
};

/// A vertical line from y1 to y2 at x, both ends included (a dot when they
/// coincide), in `colour`.
void DrawLineOrDot(gdi::DeviceContext& dc, int x, int y1, int y2, win::COLORREF colour);

} // namespace vistrel
