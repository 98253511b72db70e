// The file list on the frame's skinned scroll bars: the views' own bars stay
// hidden; the frame's horizontal bar (List view only) and its right bar
// show where the rows stand and move them. The right bar counts upwards:
// its maximum is the top row. One step of a bar is one line of the view
// (half the icon spacing in Large icons view); the wheel makes three.
//
// Thread: the user-interface thread.

#include "explorer/list/AppListView.h"

#include "controls/QV_Fader.h"
#include "explorer/frame/FrameScrollBars.h"
#include "explorer/frame/InputFrameWnd.h"
#include "explorer/list/FileListModel.h"

#include <QListView>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTreeView>
#include <QWheelEvent>

#include <algorithm>

namespace vistrel {

namespace {

    // The bar commands of the wheel: one step back or forward.
    constexpr int kHorizontalBack = kFirstPageCommand + 0;
    constexpr int kHorizontalForward = kFirstPageCommand + 1;
    constexpr int kVerticalForward = kFirstPageCommand + 2;
    constexpr int kVerticalBack = kFirstPageCommand + 3;
    constexpr int kWheelSteps = 3;

} // namespace

void CAppListView::ConnectFrameScrollBars()
{
    for (QAbstractItemView* view : { static_cast<QAbstractItemView*>(m_icons), static_cast<QAbstractItemView*>(m_details) }) {
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        for (QScrollBar* bar : { view->horizontalScrollBar(), view->verticalScrollBar() }) {
            connect(bar, &QScrollBar::rangeChanged, this, [this, view] {
                if (view == ActiveView())
                    UpdateFrameScrollBars();
            });
            connect(bar, &QScrollBar::valueChanged, this, [this, view] {
                if (view == ActiveView())
                    FollowViewScroll();
            });
        }
    }
}

void CAppListView::UpdateFrameScrollBars()
{
    CInputFrameWnd* frame = GetViewFrame(this);
    if (!frame || !frame->HasScrollControls())
        return;
    QAbstractItemView* view = ActiveView();
    QV_Fader* horizontal = frame->ScrollBar(0);
    QV_Fader* vertical = frame->ScrollBar(1);

    const QScrollBar& hs = *view->horizontalScrollBar();
    int const hMaximum = hs.maximum() - hs.minimum();
    bool const hShown = m_viewMode == ViewList && hMaximum > 0 && hs.pageStep() > 0;
    if (hShown) {
        horizontal->SetRange(0, hMaximum);
        horizontal->SetThumbSize(FrameThumbLength(hs, horizontal->width()), horizontal->height());
        horizontal->SetPageSize(1);
        horizontal->SetPos(hs.value() - hs.minimum(), false, false);
    }
    frame->ShowHorizontalScrollBar(hShown);

    const QScrollBar& vs = *view->verticalScrollBar();
    int const vMaximum = vs.maximum() - vs.minimum();
    if (m_viewMode == ViewList || vMaximum <= 0) {
        // Nothing to scroll: the thumb fills the bar.
        vertical->SetRange(0, 0);
        vertical->SetPos(0, false, true);
        vertical->SetThumbSize(vertical->width(), vertical->height());
    } else {
        vertical->SetRange(0, vMaximum);
        vertical->SetThumbSize(vertical->width(), FrameThumbLength(vs, vertical->height()));
        vertical->SetPos(vMaximum - (vs.value() - vs.minimum()), false, false);
        // Large icons scroll by pixels: a step is half a row of icons.
        vertical->SetPageSize(m_viewMode == ViewLargeIcons ? std::max(1, m_iconSpacing.height() / 2) : 1);
    }
    horizontal->Invalidate();
    vertical->Invalidate();
}

void CAppListView::FollowViewScroll()
{
    if (m_scrollingFromFrame)
        return;
    CInputFrameWnd* frame = GetViewFrame(this);
    if (!frame || !frame->HasScrollControls())
        return;
    QAbstractItemView* view = ActiveView();
    const QScrollBar& hs = *view->horizontalScrollBar();
    const QScrollBar& vs = *view->verticalScrollBar();
    QV_Fader* horizontal = frame->ScrollBar(0);
    QV_Fader* vertical = frame->ScrollBar(1);
    bool const list = m_viewMode == ViewList;
    int const hMaximum = hs.maximum() - hs.minimum(), vMaximum = vs.maximum() - vs.minimum();
    // Bars that show another range than the rows have are set up afresh.
    if ((list && horizontal->GetRangeMax() != hMaximum) || (!list && vMaximum > 0 && vertical->GetRangeMax() != vMaximum)) {
        UpdateFrameScrollBars();
        return;
    }
    if (list)
        horizontal->SetPos(hs.value() - hs.minimum(), false, false);
    else
        vertical->SetPos(vertical->GetRangeMax() - (vs.value() - vs.minimum()), false, false);
}

void CAppListView::ScrollToHorizontalValue()
{
    FollowFrameBar(this, 0, *ActiveView()->horizontalScrollBar(), m_scrollingFromFrame);
}

void CAppListView::ScrollToVerticalValue()
{
    FollowFrameBar(this, 1, *ActiveView()->verticalScrollBar(), m_scrollingFromFrame);
}

bool CAppListView::OnViewWheel(QWheelEvent* event)
{
    int const delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    CInputFrameWnd* frame = GetViewFrame(this);
    if (delta == 0 || !frame || !frame->HasScrollControls())
        return true;
    // List view runs its rows in columns: the wheel moves them sideways.
    int command = 0;
    if (m_viewMode == ViewList)
        command = delta > 0 ? kHorizontalBack : kHorizontalForward;
    else
        command = delta > 0 ? kVerticalForward : kVerticalBack;
    for (int i = 0; i < kWheelSteps; ++i)
        frame->PageStep(command);
    return true;
}

void CAppListView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (event->size() != m_lastSize) {
        m_lastSize = event->size();
        UpdateFrameScrollBars();
    }
}

} // namespace vistrel
