/*
 * Lays out a DVD menu and turns it into the still picture, the highlight picture and the button
 * description for spumux. MenuButtonBoxes is the single source of the geometry: the other three
 * take their boxes from it, so the highlight and the selectable areas fall on the drawn buttons.
 * Its order, items first and then the row, also gives the button names and the navigation ring.
 * The functions share no state and work from the DiscMenu passed in.
 */
#include "publishing/disclib/DiscMenus.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QXmlStreamWriter>

namespace qldisc {

namespace {

    // Both frames are 720 wide, so (720 - 480) / 2 = 120 centres the column; the pitch of 64
    // leaves a gap of 16 between buttons 48 high.
    constexpr int kMenuLeft = 120;
    constexpr int kMenuButtonWidth = 480;
    constexpr int kMenuButtonHeight = 48;
    constexpr int kMenuPitch = 64;
    constexpr int kRowButtonWidth = 150;
    constexpr int kRowButtonHeight = 40;
    constexpr int kRowGap = 16;

    int MenuColumnTop(QSize frame) { return frame.height() / 4; }
    /// The row below the column, inside the picture's safe area.
    int MenuRowTop(QSize frame) { return frame.height() - 96; }

} // namespace

QSize MenuFrameSize(int32_t tvNorm) { return tvNorm == 1 ? QSize(720, 480) : QSize(720, 576); }

// The last button needs no gap below it, so one gap is added to the room before dividing. PAL: 480
// - 16 - 144 = 320, and (320 + 16) / 64 gives 5 buttons; NTSC: 384 - 16 - 120 = 248, and 264 / 64
// gives 4. The result is at least 1, so a caller can divide by it.
int ChapterButtonsPerPage(QSize frame)
{
    int const room = MenuRowTop(frame) - 16 - MenuColumnTop(frame);
    return std::max(1, (room + kMenuPitch - kMenuButtonHeight) / kMenuPitch);
}

// About 4:3, and 40 high so that 4 pixels stay free above and below it in a button of 48.
QSize MenuButtonPictureSize() { return QSize(53, 40); }

std::vector<QRect> MenuButtonBoxes(const DiscMenu& menu)
{
    std::vector<QRect> boxes;
    int const top = MenuColumnTop(menu.size);
    for (size_t i = 0; i < menu.items.size(); ++i)
        boxes.emplace_back(kMenuLeft, top + int(i) * kMenuPitch, kMenuButtonWidth, kMenuButtonHeight);
    int const count = int(menu.row.size());
    int const width = count * kRowButtonWidth + std::max(0, count - 1) * kRowGap;
    // Rounded down to an even column: three buttons take 3 * 150 + 2 * 16 = 482, (720 - 482) / 2 =
    // 119 becomes 118, and the step of 166 keeps the others even.
    int const left = ((menu.size.width() - width) / 2) & ~1;
    for (int i = 0; i < count; ++i)
        boxes.emplace_back(
            left + i * (kRowButtonWidth + kRowGap), MenuRowTop(menu.size), kRowButtonWidth, kRowButtonHeight);
    return boxes;
}

QImage DrawDiscMenu(const DiscMenu& menu)
{
    QImage picture(menu.size, QImage::Format_RGB888);
    picture.fill(QColor(24, 32, 56));
    QPainter painter(&picture);
    QFont font = painter.font();
    font.setPixelSize(36);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // Texts too long for their place end in an ellipsis.
    auto fitted = [&painter](const QString& text, int width) {
        return painter.fontMetrics().elidedText(text, Qt::ElideRight, width - 8);
    };
    QRect const headingBox(0, 40, menu.size.width(), 60);
    painter.drawText(headingBox, Qt::AlignCenter, fitted(menu.heading, headingBox.width() - 80));
    std::vector<QRect> const boxes = MenuButtonBoxes(menu);
    font.setPixelSize(26);
    painter.setFont(font);
    for (size_t i = 0; i < menu.items.size(); ++i) {
        QRect const box = boxes[i];
        painter.fillRect(box, QColor(48, 64, 104));
        QRect const thumb(QPoint(box.left() + 4, box.top() + 4), MenuButtonPictureSize());
        if (!menu.items[i].picture.isNull())
            painter.drawImage(thumb, menu.items[i].picture);
        // The text starts to the right of the picture's place even when the item has no picture,
        // so texts line up down the column.
        QRect const textBox = box.adjusted(thumb.width() + 8, 0, 0, 0);
        painter.drawText(textBox, Qt::AlignCenter, fitted(menu.items[i].text, textBox.width()));
    }
    font.setPixelSize(22);
    painter.setFont(font);
    for (size_t i = 0; i < menu.row.size(); ++i) {
        // The row's boxes follow the items' in the list, hence the offset.
        QRect const box = boxes[menu.items.size() + i];
        painter.fillRect(box, QColor(48, 64, 104));
        painter.drawText(box, Qt::AlignCenter, fitted(menu.row[i].text, box.width()));
    }
    return picture;
}

QImage MenuHighlight(const DiscMenu& menu, QRgb colour)
{
    // Pixels hold colour table indexes: 0 is fully transparent, 1 the highlight colour.
    QImage image(menu.size, QImage::Format_Indexed8);
    image.setColorTable({ qRgba(0, 0, 0, 0), colour });
    image.fill(0);
    // QRect's bottom and right are the last pixels inside, so the loops include them. A box from
    // 144 to 191 gets its bands in rows 144 to 147 and 188 to 191.
    for (const QRect& box : MenuButtonBoxes(menu))
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (y < box.top() + 4 || y > box.bottom() - 4 || x < box.left() + 4 || x > box.right() - 4)
                    image.setPixel(x, y, 1);
    return image;
}

QByteArray MenuSubpictureXml(
    const DiscMenu& menu, const QString& format, const QString& highlightFile, const QString& selectFile)
{
    std::vector<QRect> const boxes = MenuButtonBoxes(menu);
    size_t const count = boxes.size();
    auto name = [](size_t index) { return QStringLiteral("b%1").arg(index + 1); };
    QByteArray xmlText;
    QXmlStreamWriter xml(&xmlText);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("subpictures"));
    xml.writeAttribute(QStringLiteral("format"), format.toUpper());
    xml.writeStartElement(QStringLiteral("stream"));
    xml.writeStartElement(QStringLiteral("spu"));
    xml.writeAttribute(QStringLiteral("start"), QStringLiteral("00:00:00.00"));
    xml.writeAttribute(QStringLiteral("force"), QStringLiteral("yes"));
    xml.writeAttribute(QStringLiteral("highlight"), highlightFile);
    xml.writeAttribute(QStringLiteral("select"), selectFile);
    for (size_t i = 0; i < count; ++i) {
        QRect const box = boxes[i];
        // The count is added before subtracting because size_t cannot go below zero. With three
        // buttons, index 0 has next 1 and previous 2; a lone button leads to itself.
        size_t const next = (i + 1) % count, previous = (i + count - 1) % count;
        xml.writeStartElement(QStringLiteral("button"));
        xml.writeAttribute(QStringLiteral("name"), name(i));
        // spumux wants even coordinates.
        xml.writeAttribute(QStringLiteral("x0"), QString::number(box.left() & ~1));
        xml.writeAttribute(QStringLiteral("y0"), QString::number(box.top() & ~1));
        // One is added because right() is the last pixel inside: a box at 120, 480 wide, has
        // right() 599 and x1 600.
        xml.writeAttribute(QStringLiteral("x1"), QString::number((box.right() + 1) & ~1));
        xml.writeAttribute(QStringLiteral("y1"), QString::number((box.bottom() + 1) & ~1));
        xml.writeAttribute(QStringLiteral("up"), name(previous));
        xml.writeAttribute(QStringLiteral("down"), name(next));
        xml.writeAttribute(QStringLiteral("left"), name(previous));
        xml.writeAttribute(QStringLiteral("right"), name(next));
        xml.writeEndElement();
    }
    // Also closes the elements still open: spu, stream and subpictures.
    xml.writeEndDocument();
    return xmlText;
}

} // namespace qldisc
