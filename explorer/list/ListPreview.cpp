// The file list's mouse and keys on rows: a click on a file row previews
// it at once, a double click or Enter puts it into the slideshow (and
// stops the preview first), a double click on a folder or drive opens it.

#include "explorer/list/AppListView.h"

#include "explorer/FolderListing.h"
#include "explorer/ItemKinds.h"
#include "explorer/PathAbbreviation.h"
#include "explorer/RecentFolders.h"
#include "explorer/frame/ExplorerHost.h"
#include "explorer/list/FileListModel.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QListView>
#include <QTreeView>
#include <QMouseEvent>

#include <sys/stat.h>

namespace vistrel {

void CAppListView::PreviewListFile(const std::string& path)
{
    if (ExplorerHost* host = GetExplorerHost())
        host->PreviewFile(path);
}

void CAppListView::StopAllPreviews()
{
    if (ExplorerHost* host = GetExplorerHost())
        host->StopAllPreviews();
}

void CAppListView::InsertItemsIntoArrangement(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0)
        return;
    ExplorerHost* host = GetExplorerHost();
    if (!host)
        return;
    host->StopAllPreviews();
    host->InsertFileIntoArrangement(path);
}

bool CAppListView::OnViewMouse(QAbstractItemView* view, QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    QModelIndex const at = view->indexAt(event->position().toPoint());
    const ListedItem* item = m_model->Item(at);
    if (!item)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        if (!IsFileKind(item->Kind()))
            return false;
        std::string const path = item->GetPath();
        PreviewListFile(path);
        AddRecentFolder(TheRecentFolders(), path);
        view->setFocus(Qt::MouseFocusReason);
        return false;
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (IsFileKind(item->Kind())) {
            InsertItemsIntoArrangement(item->GetPath());
            return true;
        }
        if (IsFolderKind(item->Kind()) || IsDriveKind(item->Kind()) || IsNamedKind(item->Kind())) {
            OpenItem(at.row());
            return true;
        }
    }
    return false;
}

void CAppListView::ShowHoverStatus(QAbstractItemView* view, QPoint point)
{
    ExplorerHost* host = GetExplorerHost();
    QModelIndex const at = view->indexAt(point);
    const ListedItem* item = m_model->Item(at);
    if (!item) {
        if (m_statusShown && host)
            host->SetStatusText("");
        m_statusShown = false;
        m_lastHoverRow = -1;
        return;
    }
    if (at.row() == m_lastHoverRow && m_statusShown)
        return;
    m_lastHoverRow = at.row();
    if (host) {
        host->SetStatusText(AbbreviatePath(item->GetPath(), 70, false));
        m_statusShown = true;
    }
}

bool CAppListView::eventFilter(QObject* watched, QEvent* event)
{
    for (QAbstractItemView* view : { static_cast<QAbstractItemView*>(m_icons), static_cast<QAbstractItemView*>(m_details) }) {
        if (watched == view->viewport() && event->type() == QEvent::MouseMove)
            ShowHoverStatus(view, static_cast<QMouseEvent*>(event)->position().toPoint());
        if (watched == view->viewport() && event->type() == QEvent::Leave)
            ShowHoverStatus(view, QPoint(-1, -1));
        if (watched == view->viewport()
            && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick))
            return OnViewMouse(view, static_cast<QMouseEvent*>(event));
        if (watched == view->viewport() && event->type() == QEvent::ContextMenu) {
            ShowContextMenu(view, static_cast<QContextMenuEvent*>(event)->pos());
            return true;
        }
        if (watched == view && event->type() == QEvent::KeyPress)
            return OnViewKey(static_cast<QKeyEvent*>(event));
    }
    return QWidget::eventFilter(watched, event);
}

void CAppListView::OnCurrentChanged(const QModelIndex& current)
{
    // The focus moved onto a file row by an arrow key previews it.
    if (!m_arrowKeyMoving)
        return;
    m_arrowKeyMoving = false;
    const ListedItem* item = m_model->Item(current);
    if (item && IsFileKind(item->Kind()))
        PreviewListFile(item->GetPath());
}

} // namespace vistrel
