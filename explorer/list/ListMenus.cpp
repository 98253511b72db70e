// The file list's context menu (on a row: the views, the item commands and
// the folder commands; on the empty area: the views, paste and the link),
// followed by the recent folders in the file manager; and the item commands
// that work on the clipboard and delete.

#include "explorer/list/AppListView.h"

#include "controls/TU_Menu.h"
#include "explorer/FileListLocation.h"
#include "explorer/FileOperations.h"
#include "explorer/FolderListing.h"
#include "explorer/ItemKinds.h"
#include "explorer/ItemProperties.h"
#include "explorer/PathAbbreviation.h"
#include "explorer/RecentFolders.h"
#include "explorer/frame/InputFrameWnd.h"
#include "explorer/list/CompanionFiles.h"
#include "explorer/list/FileListModel.h"
#include "platform/ui/Requesters.h"
#include "resources/MenuResources.h"
#include "resources/StringTable.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QListView>
#include <QMimeData>
#include <QUrl>

namespace vistrel {

namespace {

    constexpr uint32_t kRowMenu = 869;
    constexpr uint32_t kAreaMenu = 870;

    // Has to run before ShowContextMenu looks a menu up, as that uses the found resource without a
    // null test. Both menus are registered together, so finding the row menu stands for both.
    void RegisterListMenus()
    {
        using res::MenuCommand;
        using res::MenuPopup;
        using res::MenuSeparator;
        if (res::FindMenuResource(kRowMenu))
            return;
        res::RegisterMenuResource({ kRowMenu,
            { MenuPopup("Explorer_Normal_List",
                { MenuCommand(33534, "List"), MenuCommand(33532, "Details"), MenuCommand(33531, "Large icons"),
                    MenuSeparator(), MenuCommand(33540, "Copy\tCtrl + C"), MenuCommand(33700, "Paste\tCtrl + V"),
                    MenuCommand(34017, "Delete\tDel"), MenuCommand(34018, "Rename\tAlt + R"),
                    MenuCommand(34019, "Properties..."), MenuSeparator(),
                    MenuCommand(33722, "New folder\tCtrl + P"),
                    MenuCommand(33712, "Create link for folder\tCtrl + Q") }) } });
        // The three view entries have other ids here than in the row menu, 33539 against 33534 for
        // "List", so a handler has to know both sets.
        res::RegisterMenuResource({ kAreaMenu,
            { MenuPopup("Explorer_Small_List",
                { MenuCommand(33539, "List"), MenuCommand(33538, "Details"), MenuCommand(33537, "Large icons"),
                    MenuSeparator(), MenuCommand(33540, "Copy\tCtrl + C"), MenuCommand(33700, "Paste\tCtrl + V"),
                    MenuCommand(33712, "Create link for folder\tCtrl + Q"), MenuCommand(34019, "Properties...") }) } });
    }

    // File managers put "cut" or "copy" at the start of this format, ahead of the file addresses.
    // If the clipboard lacks the format the data is empty, and the paste becomes a copy.
    bool IsCut(const QMimeData& data)
    {
        QByteArray const marker = data.data(QStringLiteral("x-special/gnome-copied-files"));
        return marker.startsWith("cut");
    }

} // namespace

// Picks the menu by whether a row lies under the point, adds its entries with their grey state,
// and hands the chosen command to OnCommand. The point is in viewport coordinates, as indexAt
// expects, and is mapped to the screen only for the popup. A special root has no menu.
void CAppListView::ShowContextMenu(QAbstractItemView* view, const QPoint& point)
{
    if (CurrentFolder().IsSpecialRoot())
        return;
    RegisterListMenus();
    QModelIndex const at = view->indexAt(point);
    bool const onRow = m_model->Item(at) != nullptr;
    uint32_t const menuId = onRow ? kRowMenu : kAreaMenu;
    const res::MenuResource* resource = res::FindMenuResource(menuId);
    TU_Menu menu;
    // Items one by one: the empty area has no copy.
    menu.LoadMenu(menuId, "bitmaps\\menu.bmp", 1);
    menu.SetBackColors(0x673938, 0x3EA4FF);
    menu.SetTextColors(0xFFFFFF, 0x000000);
    for (const res::MenuItem& item : resource->items.front().items) {
        if (item.kind == res::MenuItem::Kind::Separator) {
            menu.AppendItem(0, "", 0);
            continue;
        }
        if (!onRow && item.id == uint32_t(kCopyCommand))
            continue;
        // The grey state follows the first selected row. Copy and Delete need a local file or
        // folder there, and Paste needs a local folder and files on the clipboard. Rename asks
        // only for a file or folder, so it stays enabled in a remote folder.
        win::UINT flags = 0;
        bool const local = !CurrentFolder().IsRemote();
        bool const fileOrFolder = IsFileRow(FirstSelectedRow()) || IsFolderRow(FirstSelectedRow());
        if ((item.id == uint32_t(kCopyCommand) || item.id == uint32_t(kDeleteCommand)) && !(fileOrFolder && local))
            flags |= MF_GRAYED;
        if (item.id == uint32_t(kRenameCommand) && !fileOrFolder)
            flags |= MF_GRAYED;
        if (item.id == uint32_t(kPasteCommand) && !(local && ClipboardHasFiles()))
            flags |= MF_GRAYED;
        menu.AppendItem(item.id, item.text, flags);
    }
    // The recent folders, in the file manager only.
    const std::vector<std::string>& recent = TheRecentFolders().folders;
    if (GetInputFrame(0) && GetInputFrame(0)->isAncestorOf(this) && !recent.empty()) {
        menu.AppendItem(0, "", 0);
        // The position in the list is carried by the command id: the third folder gets
        // kFirstRecentFolderCommand + 2. The shortened path is only the text shown.
        for (size_t i = 0; i < recent.size(); ++i)
            menu.AppendItem(uint32_t(kFirstRecentFolderCommand + int(i)), AbbreviatePath(recent[i], 40, 0), 0);
    }
    QPoint const global = view->viewport()->mapToGlobal(point);
    uint32_t const command = menu.TrackPopupMenu(TPM_RIGHTBUTTON, global.x(), global.y(), nullptr);
    // Zero means that no entry was chosen.
    if (command != 0)
        OnCommand(int(command));
}

// Web links count as well; PasteFromClipboard keeps only the local files among the urls and does
// nothing if none are left.
bool CAppListView::ClipboardHasFiles() const
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasUrls();
}

// A selected row comes first; without one the listed folder itself is shown, provided it belongs
// to a drive. For named rows, remote folders and special roots nothing opens.
void CAppListView::ShowProperties()
{
    xAppPath const folder = CurrentFolder();
    if (folder.IsRemote())
        return;
    int const row = FirstSelectedRow();
    const ListedItem* item = m_model->Item(m_model->index(row, 0));
    std::string path;
    if (item) {
        if (IsNamedKind(item->Kind()))
            return;
        path = item->GetPath();
    } else if (folder.IsDriveRoot() || folder.IsSubFolder()) {
        path = folder.Path();
    }
    if (!path.empty())
        ShowItemProperties(path);
}

void CAppListView::PasteFromClipboard()
{
    xAppPath const target = CurrentFolder();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasUrls() || target.IsRemote() || target.IsSpecialRoot())
        return;
    TransferRequest request;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            request.items.emplace_back(url.toLocalFile().toStdString(), 0);
    if (request.items.empty())
        return;
    // One source folder is given for the whole request, taken from the first item, even if the
    // urls come from several folders.
    request.source = request.items.front().GetParent();
    request.target = target;
    // Read before the transfer starts: the mime data belongs to the clipboard, and its pointer may
    // become invalid once the event loop runs.
    request.operation = IsCut(*data) ? TransferOperation::Move : TransferOperation::Copy;
    request.confirm = true;
    if (RunTransferRequest(request))
        m_location->RefreshList();
}

// Collects the selected files and folders, asks about companion files, stops the previews and then
// runs the delete request. Rows of other kinds are skipped, and if nothing remains no question is
// asked.
void CAppListView::DeleteSelection()
{
    xAppPath const source = CurrentFolder();
    if (source.IsRemote() || source.IsSpecialRoot())
        return;
    TransferRequest request;
    // Kept apart from the request until the user has answered. Only answer 0, the first choice,
    // adds them; with another answer just the selected items are deleted. Folders contribute no
    // companions.
    std::vector<std::string> companions;
    for (int row : SelectedRows()) {
        const ListedItem* item = m_model->Item(m_model->index(row, 0));
        if (!item || (!IsFileKind(item->Kind()) && !IsFolderKind(item->Kind())))
            continue;
        request.items.emplace_back(item->GetPath(), source.Kind());
        if (IsFileKind(item->Kind()))
            for (std::string& companion : CollectCompanionFiles(item->GetPath()))
                companions.push_back(std::move(companion));
    }
    if (request.items.empty())
        return;
    // "Yes" / "Only selected files."
    if (!companions.empty()
        && ui::ShowChoice(res::StringOrError(5207), res::StringOrError(2569),
               { res::StringOrError(2079), res::StringOrError(5203) }, 0)
            == 0)
        for (const std::string& companion : companions)
            request.items.emplace_back(companion, source.Kind());
    // Comes before the request runs, so that no preview is still using a file while it is being
    // deleted.
    StopAllPreviews();
    request.source = source;
    request.operation = TransferOperation::Delete;
    request.confirm = true;
    // The list is read again only when the request reports success.
    if (RunTransferRequest(request))
        m_location->RefreshList();
}

} // namespace vistrel
