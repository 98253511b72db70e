/*
 * Passes the arrangement's drawing calls on to a borrowed device context, leaving the project
 * argument out of the coordinates. Outlines are four lines in whatever pen the context holds, so a
 * filled rectangle with its own outline selects that pen first and then reuses the plain outline.
 * Inversion bypasses the drawing calls and edits the context's image directly.
 */
#include "shell/arranger/ArrangementDC.h"

#include <algorithm>

namespace vistrel {

void CTDC::MoveToOriented(int x, int y, const ProjektInfo* /*project*/) { m_dc.MoveTo(x, y); }

void CTDC::LineToOriented(int x, int y, const ProjektInfo* /*project*/) { m_dc.LineTo(x, y); }

void CTDC::RectangleOriented(const win::RECT& rect, win::COLORREF fill, const ProjektInfo* /*project*/)
{
    if (fill != win::COLORREF(-1))
        m_dc.FillSolidRect(rect, fill);
    // Right and bottom are exclusive, so the outline runs one pixel inside them: a rectangle from
    // 10 to 20 has its right line at 19.
    m_dc.MoveTo(rect.left, rect.top);
    m_dc.LineTo(rect.right - 1, rect.top);
    m_dc.LineTo(rect.right - 1, rect.bottom - 1);
    m_dc.LineTo(rect.left, rect.bottom - 1);
    m_dc.LineTo(rect.left, rect.top);
}

void CTDC::FillRectangleOriented(
    const win::RECT& rect, win::COLORREF brush, win::COLORREF pen, int penWidth, const ProjektInfo* project)
{
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    m_dc.FillSolidRect(rect, brush);
    if (penWidth <= 0)
        return;
    const win::COLORREF penColour = pen == win::COLORREF(-1) ? brush : pen;
    gdi::Pen outline;
    outline.style = gdi::PS_SOLID;
    outline.width = penWidth;
    outline.color = penColour;
    // The former pen is not put back, so lines drawn after this call no longer use it.
    m_dc.SelectPen(outline);
    RectangleOriented(rect, win::COLORREF(-1), project);
}

void CTDC::InvertRectOriented(const win::RECT& rect, const ProjektInfo* /*project*/)
{
    QImage& image = m_dc.Image();
    const int left = std::max(0, int(rect.left));
    const int top = std::max(0, int(rect.top));
    const int right = std::min(image.width(), int(rect.right));
    const int bottom = std::min(image.height(), int(rect.bottom));
    if (right <= left || bottom <= top)
        return;
    // Drawing still pending must reach the image before its pixels change, or it would land on top
    // of the inversion.
    m_dc.Flush();
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    // The XOR leaves the top byte alone, and a second call restores the colours: 0xFF102030
    // becomes 0xFFEFDFCF.
    for (int y = top; y < bottom; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = left; x < right; ++x)
            row[x] ^= 0x00FFFFFFu;
    }
    m_dc.MarkDrawn(QRect(left, top, right - left, bottom - top));
}

void CTDC::TextOutOriented(int x, int y, const std::string& text, const ProjektInfo* /*project*/)
{
    m_dc.TextOut(x, y, text);
}

void DrawLineOrDot(gdi::DeviceContext& dc, int x, int y1, int y2, win::COLORREF colour)
{
    const int top = std::min(y1, y2);
    const int bottom = std::max(y1, y2);
    // The ends may come in either order: y1 = 7 and y2 = 4 fill 4 pixels from 4.
    dc.FillSolidRect(x, top, 1, bottom - top + 1, colour);
}

} // namespace vistrel
