/*
 * Draws the mark with the context's painter, whose state it saves and restores, then passes the
 * touched rectangle to MarkDrawn.
 */
#include "controls/InsertionMarkDrawing.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>

namespace vistrel {

void DrawInsertionMark(gdi::DeviceContext& dc, const InsertionMark& mark)
{
    const QColor red(255, 0, 0);
    QPainter& p = dc.Painter();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(red);
    const int x = mark.x;
    p.drawPolygon(QPolygon({ QPoint(x - 5, mark.top), QPoint(x + 6, mark.top), QPoint(x, mark.top + 6) }));
    p.drawPolygon(
        QPolygon({ QPoint(x - 6, mark.bottom), QPoint(x + 6, mark.bottom), QPoint(x, mark.bottom - 7) }));
    const int lineTop = mark.top + 3;
    const int lineBottom = mark.bottom - 3;
    // Empty or reversed stretches are skipped, so a gap that reaches past an end of the line drops
    // that piece.
    auto line = [&](int from, int to) {
        if (to > from)
            p.fillRect(QRect(x, from, 1, to - from), red);
    };
    // With a mark from 0 to 100 and a gap from 40 to 60, the pieces run from 3 to 40 and from 60
    // to 97.
    if (mark.gapBottom > mark.gapTop) {
        line(lineTop, std::min(lineBottom, mark.gapTop));
        line(std::max(lineTop, mark.gapBottom), lineBottom);
    } else {
        line(lineTop, lineBottom);
    }
    p.restore();
    dc.MarkDrawn(QRect(x - 6, mark.top, 13, mark.bottom - mark.top + 1));
}

} // namespace vistrel
