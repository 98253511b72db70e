/*
 * Measures each entry of a combo box in the box's own font and sets the minimum width of its
 * drop-down view; with adjustHeight it also sets how many entries show before the list scrolls.
 */
#include "video/titleeditor/FitComboDropWidth.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace vistrel {

void FitComboDropWidth(QComboBox* box, bool adjustHeight)
{
    if (!box)
        return;
    QFontMetrics const metrics(box->font());
    int widest = 0;
    for (int i = 0; i < box->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(box->itemText(i)));
    int const edge = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box);
    int scrollBar = box->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, box);
    if (adjustHeight && box->count() > 0) {
        QScreen* screen = box->screen() ? box->screen() : QGuiApplication::primaryScreen();
        // Without a screen, 300 pixels stand in for half the work area.
        int const half = screen ? screen->availableGeometry().height() / 2 : 300;
        int const itemHeight = std::max(metrics.height(), 1);
        int const needed = box->sizeHint().height() + box->count() * itemHeight;
        // With half = 540, a size hint of 25 and items 13 high, 39 entries may show; 20 entries
        // need 25 + 260 = 285, so they fit and add no scroll bar width.
        box->setMaxVisibleItems(std::max(1, (half - box->sizeHint().height()) / itemHeight));
        if (needed <= half)
            scrollBar = 0;
    }
    // The list's own margins and the item padding of the style come on top
    // of the text, as the box's entries show them.
    int const padding = 2 * box->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, box) + 8;
    box->view()->setMinimumWidth(std::max(box->width(), widest + 2 * edge + scrollBar + padding));
}

} // namespace vistrel
