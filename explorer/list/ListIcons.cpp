/*
 * Turns a list row's kind and file type into one of the icon groups, and paints a vector glyph for
 * a group into a new pixmap. The two functions share no state: a caller passes the result of
 * ListIconGroupOf to DrawListIcon together with the cell size. Folders and drives have shapes of
 * their own; the other groups share a sheet of paper and differ in the mark drawn on it.
 * Coordinates are given on a 16 by 16 grid and scaled to the cell.
 */
#include "explorer/list/ListIcons.h"

#include "explorer/ItemKinds.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vistrel {

namespace {
    const QColor kGlyph(0xE8, 0xE9, 0xEB);
    const QColor kMuted(0x9B, 0xA1, 0xA8);
    const QColor kAccent(0x4A, 0x9E, 0xFF);
    const QColor kRaised(0x30, 0x33, 0x38);
}

ListIconGroup ListIconGroupOf(int kind, int type)
{
    if (IsFolderKind(kind))
        return ListIconGroup::Folder;
    // A kind that is neither folder nor file ends here before the type is looked at, so the type
    // of such a row does not matter.
    if (!IsFileKind(kind))
        return ListIconGroup::Drive;
    // List types: ".wav" 0, the sound formats up to the video formats at 35,
    // video up to 93, pictures 98..127, projects from 128 on.
    if (type >= 0 && type < 35)
        return ListIconGroup::Sound;
    if (type >= 35 && type <= 93)
        return ListIconGroup::Video;
    if (type >= 98 && type <= 127)
        return ListIconGroup::Picture;
    if (type >= 128)
        return ListIconGroup::Project;
    // File rows whose type fits no range get the plain sheet: negative types and 94 to 97.
    return ListIconGroup::File;
}

QPixmap DrawListIcon(ListIconGroup group, QSize size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The glyph is drawn in a square of the cell's smaller side.
    qreal const side = std::min(size.width(), size.height());
    // Centres the square: a 48 by 32 cell gives side 32, a box starting at x 8, y 0, and a unit u
    // of 2, so at(1.5, 4) lands on pixel (11, 8).
    QRectF const box((size.width() - side) / 2, (size.height() - side) / 2, side, side);
    qreal const u = side / 16.0;
    auto at = [&](qreal x, qreal y) { return QPointF(box.left() + x * u, box.top() + y * u); };
    // The line width grows with the glyph but stays at least one pixel: side 32 gives 2.4, side 8
    // would give 0.6 and is raised to 1.
    QPen pen(kGlyph, std::max<qreal>(1.0, 1.2 * u));
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    switch (group) {
    case ListIconGroup::Folder: {
        QPainterPath path(at(1.5, 4));
        path.lineTo(at(6, 4));
        path.lineTo(at(7.5, 5.5));
        path.lineTo(at(14.5, 5.5));
        path.lineTo(at(14.5, 13));
        path.lineTo(at(1.5, 13));
        path.closeSubpath();
        p.setBrush(kRaised);
        p.drawPath(path);
        p.drawLine(at(1.5, 7), at(14.5, 7));
        break;
    }
    case ListIconGroup::Drive:
        p.setBrush(kRaised);
        p.drawRoundedRect(QRectF(at(1.5, 5), at(14.5, 11)), 1.5 * u, 1.5 * u);
        p.setBrush(kAccent);
        // Without this the lamp would get the outline pen of the case around it.
        p.setPen(Qt::NoPen);
        p.drawEllipse(at(12, 8), u, u);
        break;
    default: {
        // A sheet with a folded corner and the type's mark on it.
        QPainterPath sheet(at(3.5, 1.5));
        sheet.lineTo(at(10, 1.5));
        sheet.lineTo(at(12.5, 4));
        sheet.lineTo(at(12.5, 14.5));
        sheet.lineTo(at(3.5, 14.5));
        sheet.closeSubpath();
        p.setBrush(kRaised);
        p.drawPath(sheet);
        // The sheet's outline and fill are done; the marks are accent lines without fill, or the
        // raised brush would fill the rectangles and hills.
        p.setPen(QPen(kAccent, std::max<qreal>(1.0, 1.2 * u)));
        p.setBrush(Qt::NoBrush);
        if (group == ListIconGroup::Picture) {
            QPainterPath hills(at(5, 12));
            hills.lineTo(at(7.5, 8.5));
            hills.lineTo(at(9, 10.5));
            hills.lineTo(at(10, 9.5));
            hills.lineTo(at(11, 12));
            p.drawPath(hills);
            p.drawEllipse(at(9.5, 6), 0.9 * u, 0.9 * u);
        } else if (group == ListIconGroup::Sound) {
            p.drawLine(at(6, 11.5), at(6, 6));
            p.drawLine(at(6, 6), at(10.5, 5));
            p.drawLine(at(10.5, 5), at(10.5, 10.5));
            p.setBrush(kAccent);
            p.drawEllipse(at(5, 11.5), u, 0.8 * u);
            p.drawEllipse(at(9.5, 10.5), u, 0.8 * u);
        } else if (group == ListIconGroup::Video) {
            p.drawRect(QRectF(at(5, 6.5), at(11, 11.5)));
            p.drawLine(at(5, 8), at(11, 8));
        } else if (group == ListIconGroup::Project) {
            p.drawRect(QRectF(at(5, 6), at(8, 9)));
            p.drawRect(QRectF(at(8.5, 6), at(11, 9)));
            p.drawLine(at(5, 11), at(11, 11));
        } else {
            p.setPen(QPen(kMuted, std::max<qreal>(1.0, u)));
            for (qreal y : { 6.5, 8.5, 10.5, 12.5 })
                p.drawLine(at(5, y), at(11, y));
        }
        break;
    }
    }
    return pixmap;
}

} // namespace vistrel
