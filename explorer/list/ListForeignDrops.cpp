// Files dropped onto the file list from other programs: copied (moved with
// Shift held) into the folder the list shows, or into the folder row they
// are dropped on; only while the list shows a folder of a drive.

#include "explorer/list/AppListView.h"

#include "explorer/FileListLocation.h"
#include "explorer/FileOperations.h"
#include "explorer/FolderListing.h"
#include "explorer/ItemKinds.h"
#include "explorer/list/FileListModel.h"

#include <QAbstractItemView>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace vistrel {

namespace {

    bool DropSameIgnoringCase(const std::string& a, const std::string& b)
    {
        return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
    }

} // namespace

bool CAppListView::OnForeignDrag(QAbstractItemView* view, QEvent* event)
{
    auto* drag = static_cast<QDropEvent*>(event);
    xAppPath const folder = CurrentFolder();
    // Only files of other programs, onto a folder of a drive.
    bool const takes = drag->source() == nullptr && drag->mimeData() && drag->mimeData()->hasUrls()
        && (folder.IsDriveRoot() || folder.IsSubFolder()) && !folder.IsRemote();
    if (event->type() != QEvent::Drop) {
        if (takes) {
            drag->setDropAction((drag->modifiers() & Qt::ShiftModifier) ? Qt::MoveAction : Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    if (!takes) {
        drag->ignore();
        return true;
    }
    TransferRequest request;
    for (const QUrl& url : drag->mimeData()->urls())
        if (url.isLocalFile())
            request.items.emplace_back(url.toLocalFile().toStdString(), 0);
    if (request.items.empty()) {
        drag->ignore();
        return true;
    }
    request.source = request.items.front().GetParent();
    request.operation = (drag->modifiers() & Qt::ShiftModifier) ? TransferOperation::Move : TransferOperation::Copy;
    request.confirm = true;
    // Onto a folder row: into that folder; elsewhere: into the listed one.
    const ListedItem* item = m_model->Item(view->indexAt(drag->position().toPoint()));
    bool run = false;
    if (item && IsFolderKind(item->Kind())) {
        request.target = xAppPath(item->GetPath(), folder.Kind());
        run = !DropSameIgnoringCase(request.target.Path(), request.items.front().Path());
    } else {
        request.target = folder;
        run = !DropSameIgnoringCase(request.source.Path(), folder.Path());
    }
    drag->setDropAction(request.operation == TransferOperation::Move ? Qt::MoveAction : Qt::CopyAction);
    drag->accept();
    if (run && RunTransferRequest(request))
        m_location->RefreshList();
    return true;
}

} // namespace vistrel
