// The explorer frame's commands on the file list: sorting by a column,
// the user filters, the sizes of the folder rows and a desktop shortcut of
// the focused row.

#include "explorer/list/AppListView.h"

#include "explorer/DesktopShortcuts.h"
#include "explorer/FileListLocation.h"
#include "explorer/ItemKinds.h"
#include "explorer/frame/ResourceDisplay.h"
#include "explorer/list/FileListModel.h"
#include "platform/ui/WaitCursor.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace vistrel {

void CAppListView::SetSortColumn(int column)
{
    // The selection follows its rows into their new places.
    std::vector<std::string> const selected = SelectedPaths();
    std::string focused;
    if (int const row = FocusedRow(); row >= 0)
        focused = m_location->Rows()[size_t(row)]->GetPath();
    m_location->SetSortColumn(column);
    QItemSelectionModel* selection = ActiveView()->selectionModel();
    for (const std::string& path : selected)
        if (QModelIndex const at = m_model->IndexOfPath(path); at.isValid())
            selection->select(at, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (QModelIndex const at = m_model->IndexOfPath(focused); at.isValid())
        selection->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
}

int CAppListView::SortKey() const { return m_location->SortKey(); }

void CAppListView::SetFilterIndex(int index)
{
    m_location->SetUserFilters(UserFilterList());
    m_location->SetFilterIndex(index);
    m_location->RefreshList();
}

int CAppListView::FilterIndex() const { return m_location->FilterIndex(); }

void CAppListView::ComputeFolderSizes()
{
    // Counting a local folder's files can take a while; a link's counts
    // come later, one answer per folder.
    ui::WaitCursor wait;
    m_location->ComputeFolderSizes();
}

bool CAppListView::CreateDesktopShortcut(bool)
{
    int const row = FocusedRow();
    if (row < 0)
        return false;
    const ListedItem& item = *m_location->Rows()[size_t(row)];
    int const kind = item.Kind();
    if (kind != Folder && kind != File && kind != UncFolder && kind != UncFile)
        return false;
    return CreateDesktopShortcutTo(xAppPath(item.GetPath(), m_location->CurrentFolder().Kind()));
}

} // namespace vistrel
