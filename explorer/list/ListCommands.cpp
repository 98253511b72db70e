// The file list's row tests, navigation and item commands: opening rows,
// going up, typed and recent paths, copying to the clipboard, new folders,
// bookmark links and renaming with the companion files of media files.

#include "explorer/list/AppListView.h"

#include "explorer/ExplorerClipboard.h"
#include "explorer/FileListLocation.h"
#include "explorer/FileOperations.h"
#include "explorer/FolderListing.h"
#include "explorer/ItemKinds.h"
#include "explorer/RecentFolders.h"
#include "explorer/frame/DirectoryView.h"
#include "explorer/frame/ExplorerHost.h"
#include "explorer/frame/FramePlacement.h"
#include "explorer/frame/ResourceDisplay.h"
#include "explorer/list/CompanionFiles.h"
#include "explorer/list/FileListModel.h"
#include "platform/ui/Requesters.h"
#include "resources/StringTable.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QString>
#include <QTreeView>

#include <algorithm>

namespace vistrel {

namespace {

    bool SameListedNameIgnoringCase(const std::string& a, const std::string& b)
    {
        return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
    }

    bool StartsWithIgnoringCase(const std::string& text, const char* prefix)
    {
        return QString::fromStdString(text).startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
    }

    // An audio-CD drive of the CD drive list: a place of "This Computer"
    // without a parent folder of its own.
    bool IsCdDrive(const std::string& path)
    {
        // The comparison is exact, including case and any closing separator. Without a host no
        // path counts as a CD drive.
        ExplorerHost* host = GetExplorerHost();
        if (!host)
            return false;
        std::vector<std::string> const drives = host->CdDrives();
        return std::find(drives.begin(), drives.end(), path) != drives.end();
    }

    // The pane host that holds `list`, or null.
    CResourceDisplay* PaneHostOf(const QWidget* list)
    {
        // Looks at the direct parent widget only; a list nested deeper gives null.
        return list ? qobject_cast<CResourceDisplay*>(list->parentWidget()) : nullptr;
    }

} // namespace

// A row outside the list, such as the -1 from FocusedRow, has no item and gives false. The three
// tests that follow behave the same way, so callers need not check the row first.
bool CAppListView::IsNamedRow(int row) const
{
    const ListedItem* item = m_model->Item(m_model->index(row, 0));
    return item && IsNamedKind(item->Kind());
}

bool CAppListView::IsDriveRow(int row) const
{
    const ListedItem* item = m_model->Item(m_model->index(row, 0));
    return item && IsDriveKind(item->Kind());
}

bool CAppListView::IsFileRow(int row) const
{
    const ListedItem* item = m_model->Item(m_model->index(row, 0));
    return item && IsFileKind(item->Kind());
}

bool CAppListView::IsFolderRow(int row) const
{
    const ListedItem* item = m_model->Item(m_model->index(row, 0));
    return item && IsFolderKind(item->Kind());
}

// Reads the selection model of m_icons whichever view is active, and gives -1 when there is no
// current row.
int CAppListView::FocusedRow() const
{
    QModelIndex const current = m_icons->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// Walks the selection range by range, so the rows are not sorted. A row can turn up in more than
// one range, for instance with one range per column, and the search keeps it from being added
// twice.
std::vector<int> CAppListView::SelectedRows() const
{
    std::vector<int> rows;
    for (const QItemSelectionRange& range : m_icons->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (std::find(rows.begin(), rows.end(), row) == rows.end())
                rows.push_back(row);
    return rows;
}

// The smallest row number, not the first one selected: rows 5, 2, 3 give 2.
int CAppListView::FirstSelectedRow() const
{
    std::vector<int> const rows = SelectedRows();
    return rows.empty() ? -1 : *std::min_element(rows.begin(), rows.end());
}

// Compares the text shown in column 0, whereas SelectItemByName compares the item's label. The two
// differ when the list shows a name without its extension.
bool CAppListView::IsNameInList(const std::string& name) const
{
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (SameListedNameIgnoringCase(m_model->data(m_model->index(row, 0), Qt::DisplayRole).toString().toStdString(), name))
            return true;
    return false;
}

// Selects the first row with this label, replaces the previous selection and scrolls the active
// view to it. Without a match the selection stays as it was, so GoUpOneLevel clears it beforehand.
bool CAppListView::SelectItemByName(const std::string& name)
{
    if (name.empty())
        return false;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const ListedItem* item = m_model->Item(m_model->index(row, 0));
        if (!item || !SameListedNameIgnoringCase(item->Label(), name))
            continue;
        QModelIndex const at = m_model->index(row, 0);
        m_icons->selectionModel()->setCurrentIndex(
            at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        ActiveView()->scrollTo(at);
        return true;
    }
    return false;
}

// Named places open by label with their own kind. Drives and folders open by path and take over
// the kind of the current folder, so a folder on a linked machine stays on that link. A file row
// or a row outside the list does nothing.
void CAppListView::OpenItem(int row)
{
    const ListedItem* item = m_model->Item(m_model->index(row, 0));
    if (!item)
        return;
    if (IsNamedKind(item->Kind()))
        ListFolder(xAppPath(item->Label(), item->Kind()));
    else if (IsDriveKind(item->Kind()) || IsFolderKind(item->Kind()))
        ListFolder(xAppPath(StripTrailingBackslash(item->GetPath()), CurrentFolder().Kind()));
}

// Works out a target, its kind and the name to select there, then lists the target. From a folder
// Bass inside Loops it lists Loops and selects Bass, so the user sees where they came from.
// GoToParentFolder also goes up but selects nothing.
void CAppListView::GoUpOneLevel()
{
    xAppPath const current = CurrentFolder();
    std::string target;
    int targetKind = 0;
    std::string select;
    int const kind = current.Kind();
    // The range test relies on the link kinds being consecutive from SerialLink to TcpIpLink. It
    // has to come first, because a link's own name would otherwise fall into the branch for
    // folders on a link.
    if (kind >= SerialLink && kind <= TcpIpLink && IsLinkName(current.Path())) {
        target = "Remote Connection";
        targetKind = RemoteConnection;
        select = current.Path();
    } else if (kind == ThisComputer) {
        // Roots are caught before GetParentFolder is asked, and they leave nothing to select in
        // "This Computer".
        if (current.IsDriveRoot() || current.IsSpecialRoot()) {
            target = "This Computer";
        } else if (IsCdDrive(current.Path())) {
            target = "This Computer";
            select = current.Path();
        } else {
            target = current.GetParentFolder();
            select = current.GetName();
        }
    } else if (kind == SerialLink || kind == TcpIpLink) {
        targetKind = kind;
        // The root of a linked drive leads back to the list of the link itself; folders below it
        // go to their parent.
        if (current.IsDriveRoot()) {
            target = kind == SerialLink ? "Serial Link" : "Tcp/ip Link";
        } else {
            target = current.GetParentFolder();
            select = current.GetName();
        }
    } else if (kind == NetworkServer && !current.IsUncServer()) {
        // Network providers, domains and servers have no enumerator in this
        // program; folders on a share go to their parent folder.
        target = current.GetParentFolder();
        targetKind = NetworkServer;
        select = current.GetName();
    }
    // No branch matched or there is no parent, for example at the top of a network server, so the
    // list stays where it is.
    if (target.empty())
        return;
    ListFolder(xAppPath(target, targetKind));
    if (select.empty())
        return;
    // Cleared first so that nothing stays selected if the name is not among the rows. The search
    // runs directly after ListFolder and sees the rows present at that moment.
    m_icons->selectionModel()->clearSelection();
    SelectItemByName(select);
}

void CAppListView::GoToParentFolder()
{
    xAppPath const current = CurrentFolder();
    if (current.IsEmpty() || current.IsSpecialRoot())
        return;
    // A parent equal to the current folder means the top is reached; stopping here avoids listing
    // the same folder again.
    xAppPath const parent = current.GetParent();
    // Without an FTP connection the parent of an FTP folder is dropped.
    if (parent.Path().empty() || parent == current || StartsWithIgnoringCase(parent.Path(), "ftp://"))
        return;
    ListFolder(parent);
}

void CAppListView::GoToCurrentDriveRoot() { ListFolder(GetCurrentDriveRoot()); }

// Takes its text by value because it trims it; a caller's stored path, such as a recent folder,
// stays unchanged.
void CAppListView::ShowPath(std::string text)
{
    if (text.empty())
        return;
    // The length test spares drive roots: "C:\Loops\" becomes "C:\Loops", but "C:\" has three
    // characters and keeps its backslash.
    if (text.size() > 3 && text.back() == '\\')
        text.pop_back();
    int const kind = StartsWithIgnoringCase(text, "ftp://") ? FtpConnection : text[0] == '\\' ? NetworkServer : 0;
    ListFolder(xAppPath(text, kind));
}

void CAppListView::ShowRecentFolder(int index)
{
    const std::vector<std::string>& folders = TheRecentFolders().folders;
    // The sign is tested before the conversion to size_t, where a negative index would become a
    // huge one. An index past the stored folders is ignored.
    if (index >= 0 && size_t(index) < folders.size())
        ShowPath(folders[size_t(index)]);
}

void CAppListView::CopySelection()
{
    // In the order the user selected them.
    std::vector<xAppPath> items;
    for (int row : SelectedRows())
        if (const ListedItem* item = m_model->Item(m_model->index(row, 0)))
            items.emplace_back(item->GetPath(), item->Kind());
    // An empty selection leaves the clipboard as it is.
    if (items.empty())
        return;
    PutPathsOnClipboard(items, true);
}

void CAppListView::NewFolder()
{
    xAppPath const folder = CurrentFolder();
    // Special places and remote folders are refused, since the folder is created directly under
    // the current path.
    if (folder.IsEmpty() || folder.IsSpecialRoot() || folder.IsRemote())
        return;
    std::string const name = CreateNewFolder(folder.Path());
    if (name.empty())
        return;
    ActiveView()->setFocus(Qt::OtherFocusReason);
    // The new row is not in the list yet. The name waits here until a fill brings it and
    // OnFilledSelect can select it.
    m_selectAfterRefresh = name;
}

void CAppListView::CreateLinkForFolder()
{
    CResourceDisplay* host = PaneHostOf(this);
    CDirectoryView* bar = host ? host->GetBookmarkPane() : nullptr;
    if (bar && !CurrentFolder().IsEmpty())
        bar->AddUserButton(CurrentFolder().Path());
}

void CAppListView::BeginRename()
{
    int const row = FocusedRow();
    if (!IsFileRow(row) && !IsFolderRow(row))
        return;
    // RenameRow refuses an edit without this flag, so it has to be set before the editor opens.
    // Edits that the view starts by itself therefore rename nothing.
    m_renameFromCommand = true;
    ActiveView()->edit(m_model->index(row, 0));
}

// Returns true only when the item itself was renamed. The flag is consumed at the start, so one
// rename command covers a single attempt, even if that attempt is refused below.
bool CAppListView::RenameRow(int row, const std::string& newText)
{
    bool const fromCommand = m_renameFromCommand;
    m_renameFromCommand = false;
    const ListedItem* item = m_model->Item(m_model->index(row, 0));
    if (!fromCommand || !item || newText.empty() || (!IsFileKind(item->Kind()) && !IsFolderKind(item->Kind())))
        return false;
    // A label without its extension gets it back.
    std::string const oldName = item->Label();
    std::string const shown = m_model->data(m_model->index(row, 0), Qt::DisplayRole).toString().toStdString();
    std::string extension;
    // A shown text that differs from the label means the extension is hidden: "Bass1.wav" shown as
    // "Bass1" and edited to "Kick" becomes "Kick.wav". If the full name is shown, the typed text
    // is the full new name and may change the extension.
    if (IsFileKind(item->Kind()) && shown != oldName) {
        size_t const dot = oldName.find_last_of('.');
        if (dot != std::string::npos)
            extension = oldName.substr(dot);
    }
    std::string const newName = newText + extension;
    // An unchanged name ends the edit without a message.
    if (newName == oldName)
        return false;
    std::string const appTitle = res::StringOrError(2569);
    if (!IsValidItemName(newName)) {
        ui::ShowMessageBox("Illegal character(s) used.\n(Characters /\\:=?<>| are not allowed)", appTitle, ui::MB_OK);
        return false;
    }
    // A change of case alone finds the row's own name in the list: "bass.wav" to "Bass.wav" has to
    // pass, which the second test allows.
    if (IsNameInList(newName) && !SameListedNameIgnoringCase(newName, oldName)) {
        ui::ShowMessageBox(res::StringOrError(2272), appTitle, ui::MB_OK);
        return false;
    }
    std::string const folder = AppendPathSeparator(CurrentFolder().Path());
    std::string const oldPath = folder + oldName;
    std::string const newPath = folder + newName;
    int const kind = CurrentFolder().Kind();
    // Companion files follow only after the main file has its new name, so a failed rename leaves
    // the set matching. Folders have none to rename.
    if (!RenameExplorerItem(oldPath, newPath, kind))
        return false;
    if (IsFileKind(item->Kind()))
        RenameCompanionFiles(oldPath, newPath, kind);
    // Stored before the refresh is queued, so that OnFilledSelect can select the row under its new
    // name.
    m_selectAfterRefresh = newName;
    // The rows change once the edit is over.
    QMetaObject::invokeMethod(m_location, &FileListLocation::RefreshList, Qt::QueuedConnection);
    return true;
}

// True means the id belongs to the list, not that something happened: copying with nothing
// selected also returns true. The view commands refill the list after each change of mode, and
// each of them answers to two ids.
bool CAppListView::OnCommand(int id)
{
    switch (id) {
    case kCopyCommand:
        CopySelection();
        return true;
    case kNewFolderCommand:
        NewFolder();
        return true;
    case kCreateLinkCommand:
        CreateLinkForFolder();
        return true;
    case kRenameCommand:
        BeginRename();
        return true;
    case kPasteCommand:
        PasteFromClipboard();
        return true;
    case kDeleteCommand:
        DeleteSelection();
        return true;
    case kPropertiesCommand:
        ShowProperties();
        return true;
    case kEditCommand:
        EditFocusedFile();
        return true;
    case kOpenWithCommand:
        OpenFocusedFileWith();
        return true;
    case kDetailsCommand:
    case 33538:
        SetViewMode(ViewDetails);
        m_location->RefreshList();
        return true;
    case kLargeIconsCommand:
    case 33537:
        SetViewMode(ViewLargeIcons);
        m_location->RefreshList();
        return true;
    case kListCommand:
    case 33539:
        SetViewMode(ViewList);
        m_location->RefreshList();
        return true;
    default:
        break;
    }
    // The offset from the first id is the index of the recent folder. An id for an empty slot
    // still counts as handled, because ShowRecentFolder ignores it.
    if (id >= kFirstRecentFolderCommand && id < kFirstRecentFolderCommand + int(kMaxRecentFolders)) {
        ShowRecentFolder(id - kFirstRecentFolderCommand);
        return true;
    }
    return false;
}

bool CAppListView::TakesViewKey(const QKeyEvent& event)
{
    // The keypad flag is dropped so that digits and Enter on the numeric keypad count like the
    // main keys. The comparisons below are exact, so Ctrl+Shift+C does not match Ctrl+C.
    Qt::KeyboardModifiers const mods = event.modifiers() & ~Qt::KeypadModifier;
    int const key = event.key();
    if (mods == Qt::ControlModifier)
        return key == Qt::Key_C || key == Qt::Key_P || key == Qt::Key_Q || key == Qt::Key_V;
    if (mods == Qt::ControlModifier && key == Qt::Key_Home)
        return true;
    if (mods == Qt::AltModifier)
        return key == Qt::Key_R;
    if (mods != Qt::NoModifier)
        return false;
    return (key >= Qt::Key_0 && key <= Qt::Key_9) || key == Qt::Key_Backspace || key == Qt::Key_Return
        || key == Qt::Key_Enter || key == Qt::Key_Delete || key == Qt::Key_Insert || key == Qt::Key_Menu || key == Qt::Key_Space;
}

// True means the key is used up; false leaves it to the view's own handling. Most keys go through
// OnCommand, so key and menu share one path.
bool CAppListView::OnViewKey(QKeyEvent* event)
{
    // While a name is edited the keys go to the editor, not here.
    Qt::KeyboardModifiers const mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::ControlModifier) {
        switch (event->key()) {
        case Qt::Key_C:
            return OnCommand(kCopyCommand);
        case Qt::Key_P:
            return OnCommand(kNewFolderCommand);
        case Qt::Key_Q:
            return OnCommand(kCreateLinkCommand);
        case Qt::Key_V:
            return OnCommand(kPasteCommand);
        case Qt::Key_Home:
            ListFolder(xAppPath("This Computer", ThisComputer));
            return true;
        default:
            return false;
        }
    }
    if (mods == Qt::AltModifier && event->key() == Qt::Key_R)
        return OnCommand(kRenameCommand);
    if (mods != Qt::NoModifier)
        return false;
    if (event->key() >= Qt::Key_0 && event->key() <= Qt::Key_9) {
        // The digits press the bookmark bar's first ten buttons.
        CResourceDisplay* host = PaneHostOf(this);
        // The bar receives the key code, not the digit's value. Without a bookmark bar the digit
        // goes on to the view.
        if (CDirectoryView* bar = host ? host->GetBookmarkPane() : nullptr) {
            bar->SelectButtonByKey(event->key());
            return true;
        }
        return false;
    }
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        // The view moves the focus; the new focused row previews.
        m_arrowKeyMoving = true;
        return false;
    case Qt::Key_Backspace:
        GoUpOneLevel();
        return true;
    case Qt::Key_Space:
        // The list's preview ends; the active slideshow plays or stops.
        if (ExplorerHost* host = GetExplorerHost()) {
            host->StopAllPreviews();
            host->TogglePlayback();
        }
        // Space is used up even without a host, so it does not reach the view's own handling.
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        int const row = FocusedRow();
        // IsFileRow has already found an item for this row, so the pointer is not null here. Other
        // rows go to OpenItem, which also copes with -1.
        if (IsFileRow(row))
            InsertItemsIntoArrangement(m_model->Item(m_model->index(row, 0))->GetPath());
        else
            OpenItem(row);
        return true;
    }
    case Qt::Key_Delete:
        DeleteSelection();
        return true;
    case Qt::Key_Insert: {
        // The row below joins the selection and takes the focus.
        int const row = FocusedRow();
        QAbstractItemView* view = ActiveView();
        // On the last row or without focus there is nothing to extend, but the key still counts as
        // handled.
        if (row < 0 || row + 1 >= m_model->rowCount() || !view)
            return true;
        QModelIndex const next = m_model->index(row + 1, 0);
        // Select adds the row without clearing the others, and NoUpdate moves the focus without
        // touching the selection. With row 2 selected and focused, the result is rows 2 and 3
        // selected and the focus on 3.
        view->selectionModel()->select(next, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        view->selectionModel()->setCurrentIndex(next, QItemSelectionModel::NoUpdate);
        return true;
    }
    case Qt::Key_Menu: {
        // The context menu at the focused row, a little inside its corner.
        QAbstractItemView* view = ActiveView();
        int const row = FocusedRow();
        if (!view || row < 0)
            return true;
        // visualRect gives viewport coordinates, so the point is relative to the view's viewport
        // and not to the screen.
        QRect const rect = view->visualRect(m_model->index(row, 0));
        ShowContextMenu(view, rect.topLeft() + QPoint(5, 5));
        return true;
    }
    default:
        return false;
    }
}

void CAppListView::OnFilledSelect()
{
    // The name is dropped only once its row was found. A fill that does not contain it yet keeps
    // the request for the next one, and after a hit later refreshes no longer move the selection.
    if (!m_selectAfterRefresh.empty() && SelectItemByName(m_selectAfterRefresh))
        m_selectAfterRefresh.clear();
}

} // namespace vistrel
