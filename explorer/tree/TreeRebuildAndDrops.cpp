// The folder tree built again with its open folders kept, and files
// dropped onto its folders.

#include "explorer/tree/AppTreeView.h"

#include "explorer/AppPath.h"
#include "explorer/FileOperations.h"
#include "explorer/ItemKinds.h"
#include "explorer/frame/ExplorerHost.h"
#include "explorer/tree/TreeNode.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <functional>
#include <vector>

namespace vistrel {

// Remembers locations instead of item pointers, so the replay does not depend on the old items
// surviving BuildRoots.
void CAppTreeView::RebuildTree()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The open nodes in tree order: a node before those below it.
    std::vector<xAppPath> open;
    std::function<void(QTreeWidgetItem*)> collect = [&](QTreeWidgetItem* item) {
        // A closed node ends the descent, so folders open beneath it are not remembered. With /a
        // and /a/b open the list is /a, then /a/b.
        if (!item->isExpanded())
            return;
        open.push_back(GetItemLocation(item));
        for (int i = 0; i < item->childCount(); ++i)
            collect(item->child(i));
    };
    for (int i = 0; i < topLevelItemCount(); ++i)
        collect(topLevelItem(i));
    // Copied before the rebuild, which may change the member.
    xAppPath const current = m_currentLocation;
    BuildRoots();
    for (const xAppPath& location : open)
        ExpandItem(ExpandToLocation(location));
    // If the selected folder can no longer be reached, the selection falls back to the root of the
    // current drive.
    if (QTreeWidgetItem* item = ExpandToLocation(current))
        SelectItemQuietly(item);
    else
        SelectLocation(GetCurrentDriveRoot());
    QApplication::restoreOverrideCursor();
}

namespace {

    /// The local folder a drop at `position` goes into, or null.
    xTreeNode* DropTarget(CAppTreeView& tree, const QPoint& position)
    {
        xTreeNode* node = xTreeNode::Of(tree.itemAt(position));
        // Empty space below the items gives a null node, which is refused like the named roots.
        if (!node || node->IsPlaceholder() || IsNamedKind(node->Kind()))
            return nullptr;
        return node;
    }

    // Judges the tree's current location, not the folder under the pointer; DropTarget does that.
    bool DropAllowed(const xAppPath& current) { return current.IsDriveRoot() || current.IsSubFolder(); }

} // namespace

void CAppTreeView::dragEnterEvent(QDragEnterEvent* event)
{
    // The target is not checked yet: Qt sends move events only after an accepted enter, and the
    // pointer may still reach a valid folder.
    if (event->mimeData()->hasUrls() && DropAllowed(m_currentLocation))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CAppTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls() && DropAllowed(m_currentLocation)
        && DropTarget(*this, event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CAppTreeView::dropEvent(QDropEvent* event)
{
    // Looked up again, since the drop position decides, not the last move.
    xTreeNode* node = DropTarget(*this, event->position().toPoint());
    if (event->mimeData()->hasUrls() && DropAllowed(m_currentLocation) && node) {
        TransferRequest request;
        for (const QUrl& url : event->mimeData()->urls())
            if (url.isLocalFile())
                request.items.emplace_back(url.toLocalFile().toStdString(), 0);
        xAppPath const target = GetItemLocation(node);
        // Nothing runs when no local file was dropped, such as web links only, or when the first
        // item is the target itself.
        if (!request.items.empty() && !(target == request.items.front())) {
            // The first item stands for all: /music/a.wav and /music/b.wav give the source /music.
            request.source = request.items.front().GetParent();
            request.target = target;
            // Every action other than a move becomes a copy, so the originals stay.
            request.operation
                = event->dropAction() == Qt::MoveAction ? TransferOperation::Move : TransferOperation::Copy;
            request.confirm = true;
            RunTransferRequest(request);
        }
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
    if (ExplorerHost* host = GetExplorerHost())
        host->SetStatusText("Ready");
}

} // namespace vistrel
