/*
 * Draws the column captions of the list from values that LoadHeaderSkin stores: a rectangle, a
 * text offset, a colour and a font height. The rectangle also sets the least height in sizeHint.
 * paintEvent lays the background first and then calls DrawItem for each visible column.
 * SetToneHeader switches picture, dividers and alignment together through one flag, so it can be
 * called before or after the skin is loaded.
 */
#include "explorer/list/HeaderCtrlEx.h"

#include "controls/SkinFiles.h"
#include "controls/SkinPicture.h"
#include "explorer/frame/ExplorerHost.h"
#include "explorer/frame/FramePlacement.h"

#include <QPainter>

#include <algorithm>

namespace vistrel {

CHeaderCtrlEx::CHeaderCtrlEx(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    // A list header: columns keep their places; a click sorts nothing.
    setSectionsMovable(false);
    setSectionsClickable(false);
    setSortIndicatorShown(false);
    setHighlightSections(false);
}

void CHeaderCtrlEx::LoadHeaderSkin(float xScale, float yScale)
{
    win::RECT header {}, offsets {}, colour {};
    // An entry that cannot be read leaves its member at the previous value.
    if (GetSkinRect("INPUT_SECTION", "LV_HEADER", header, 1, 0)) {
        win::RECT const r = ScaleSkinRect(header, xScale, yScale);
        // A QRect built from two points includes the second one, hence the minus 1: left 0 and
        // right 100 give a width of 100.
        m_headerRect = QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
    }
    if (GetSkinRect("INPUT_SECTION", "LV_HOFFSETS", offsets, 1, 0)) {
        win::RECT const r = ScaleSkinRect(offsets, xScale, yScale);
        m_textOffset = QPoint(r.left, r.top);
    }
    if (GetSkinRect("INPUT_SECTION", "LV_CLR_DIVIDER", colour, 1, 0))
        m_colour = QColor(std::clamp(int(colour.left), 0, 255), std::clamp(int(colour.top), 0, 255),
            std::clamp(int(colour.right), 0, 255));
    // Rounded to the nearest pixel: a factor of 1.5 gives 14, while 0.8 gives 7 and is raised to
    // 9.
    m_fontHeight = std::max(9, int(9.0f * yScale + 0.5f));
    // The rectangle may have changed the height in sizeHint, so the layout has to ask for it
    // again; the repaint alone would not do that.
    updateGeometry();
    viewport()->update();
}

void CHeaderCtrlEx::SetToneHeader(bool on)
{
    m_toneHeader = on;
    viewport()->update();
}

QSize CHeaderCtrlEx::sizeHint() const
{
    QSize hint = QHeaderView::sizeHint();
    // bottom() is the last row inside the rectangle, so 19 means 20 pixels. An unset rectangle has
    // bottom -1 and leaves the base height in force.
    hint.setHeight(std::max(hint.height(), m_headerRect.bottom() + 1));
    return hint;
}

void CHeaderCtrlEx::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    ExplorerHost* host = GetExplorerHost();
    const SkinPicture* picture = host ? host->ListHeaderPicture(m_toneHeader) : nullptr;
    if (picture && !picture->IsEmpty()) {
        p.drawImage(viewport()->rect(), picture->ToImage());
    } else {
        p.fillRect(m_headerRect, Qt::white);
        p.setPen(m_colour);
        p.setBrush(Qt::NoBrush);
        // A one-pixel outline drawn by drawRect reaches one pixel past the width and height, so
        // the rectangle is shrunk to keep it inside.
        p.drawRect(m_headerRect.adjusted(0, 0, -1, -1));
    }
    // The columns in the order they are shown.
    for (int visual = 0; visual < count(); ++visual) {
        int const logical = logicalIndex(visual);
        if (logical < 0 || isSectionHidden(logical) || sectionSize(logical) <= 0)
            continue;
        DrawItem(p, logical, QRect(sectionViewportPosition(logical), 0, sectionSize(logical), viewport()->height()));
    }
}

void CHeaderCtrlEx::DrawItem(QPainter& p, int logicalIndex, const QRect& rect) const
{
    if (logicalIndex < 0 || logicalIndex >= count() || !model())
        return;
    QString const text = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString().left(256);
    if (!m_toneHeader)
        p.fillRect(QRect(rect.right(), rect.top() + m_headerRect.top(), 1, m_headerRect.height()), m_colour);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(m_fontHeight);
    font.setBold(true);
    // The clip set below must end with this column; otherwise it would cut off the divider of the
    // next one.
    p.save();
    p.setFont(font);
    p.setPen(m_colour);
    QRect box = rect;
    int alignment = Qt::AlignLeft;
    if (!m_toneHeader) {
        box.translate(m_textOffset);
    } else {
        // Only the vertical offset applies here, since a horizontal one would push the captions
        // off centre.
        box.translate(0, m_textOffset.y());
        alignment = logicalIndex == 0 ? Qt::AlignRight : Qt::AlignHCenter;
    }
    p.setClipRect(rect);
    p.drawText(box, alignment | Qt::AlignTop | Qt::TextSingleLine, text);
    p.restore();
}

} // namespace vistrel

// The meta-object code of the class goes into this file's object (cmake/Vistrel.cmake).
#include "moc_HeaderCtrlEx.cpp"
