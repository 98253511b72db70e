/*
 * Draws a separator line or a group box out of one-pixel lines in two or more shades. Attach takes
 * over a dialog item and SetStyle stores the style bits and asks for a repaint. WM_PAINT then
 * brings the device context to WindowProc, which hands it to Paint.
 */
#include "controls/ColoredFrame.h"

#include "controls/tool/DialogItem.h"

namespace vistrel {

using namespace ui;

namespace {


void FrameLine(gdi::DeviceContext& dc, win::COLORREF c, int x0, int y0, int x1, int y1)
{
    dc.SelectPen(gdi::Pen { gdi::PS_SOLID, 1, c });
    dc.MoveTo(x0, y0);
    dc.LineTo(x1, y1);
}

constexpr win::COLORREF kWhite = 0xFFFFFF;
constexpr win::COLORREF kNearBlack = 0x010101;
constexpr win::COLORREF kSilver = 0xC0C0C0;
constexpr win::COLORREF kGrey = 0x808080;

}  // namespace

CColoredFrame::CColoredFrame(QWidget* parent)
    : MessageWindow<QWidget>(parent)
{
}

CColoredFrame::~CColoredFrame() = default;

bool CColoredFrame::Attach(int id, QWidget* parent, uint32_t style)
{
    // On failure the owner and the style stay as they were.
    if (!SubclassDialogItem(this, parent, id))
        return false;
    m_owner = parent;
    SetStyle(style);
    return true;
}

void CColoredFrame::SetStyle(uint32_t style)
{
    m_style = style;
    Invalidate();
}

void CColoredFrame::Paint(gdi::DeviceContext& dc)
{
    const win::RECT r = GetClientRect();
    const int L = r.left, T = r.top, R = r.right, B = r.bottom;
    // The bits are tested in the order line, raised, etched, and the first one set decides; with
    // none of them set nothing is drawn.
    if (m_style & kColoredFrameLine) {
        // A 100 by 2 area gives a horizontal line; a square one counts as vertical.
        if (R - L > B - T) {
            FrameLine(dc, kWhite, L, T, R + 1, T);
            FrameLine(dc, kNearBlack, L - 1, T - 1, R, T - 1);
        } else {
            FrameLine(dc, kWhite, L, T, L, B);
            FrameLine(dc, kNearBlack, L - 1, T - 1, L - 1, B);
        }
    } else if (m_style & kColoredFrameRaised) {
        // Three nested rings, drawn from the inside out: their top edges lie at T + 6, T + 5 and T
        // + 4.
        FrameLine(dc, kSilver, L, T + 6, R - 2, T + 6);
        FrameLine(dc, kSilver, L, T + 6, L, B - 2);
        FrameLine(dc, kSilver, L, B - 2, R - 2, B - 2);
        FrameLine(dc, kSilver, R - 2, T + 6, R - 2, B - 1);
        FrameLine(dc, kWhite, L - 1, T + 5, R - 1, T + 5);
        FrameLine(dc, kWhite, L - 1, T + 5, L - 1, B - 1);
        FrameLine(dc, kGrey, L - 1, B - 1, R - 1, B - 1);
        FrameLine(dc, kGrey, R - 1, T + 5, R - 1, B);
        FrameLine(dc, kSilver, L - 2, T + 4, R, T + 4);
        FrameLine(dc, kSilver, L - 2, T + 4, L - 2, B);
        FrameLine(dc, 0x000000, L - 2, B, R, B);
        FrameLine(dc, 0x000000, R, T + 4, R, B + 1);
    } else if (m_style & kColoredFrameEtched) {
        FrameLine(dc, kWhite, L + 1, T + 7, R - 1, T + 7);
        FrameLine(dc, kWhite, L + 1, T + 7, L + 1, B - 2);
        FrameLine(dc, kWhite, L, B - 1, R, B - 1);
        FrameLine(dc, kWhite, R - 1, T + 7, R - 1, B - 1);
        // The dark box lies one pixel up and left of the white one. It is drawn second, so it wins
        // where they cross, as at (R - 2, T + 7).
        FrameLine(dc, kNearBlack, L, T + 6, R - 2, T + 6);
        FrameLine(dc, kNearBlack, L, T + 6, L, B - 2);
        FrameLine(dc, kNearBlack, L, B - 2, R - 1, B - 2);
        FrameLine(dc, kNearBlack, R - 2, T + 6, R - 2, B - 2);
    }
}

LRESULT CColoredFrame::WindowProc(win::UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        // wParam carries the address of the context; with a null one nothing is painted, yet the
        // message counts as handled.
        if (auto* dc = reinterpret_cast<gdi::DeviceContext*>(wParam))
            Paint(*dc);
        return 0;
    }
    return MessageWindow<QWidget>::WindowProc(message, wParam, lParam);
}

}  // namespace vistrel
