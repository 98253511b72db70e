/*
 * Turns the command ids of the child frame into actions on the two panes of a CResourceDisplay.
 * Run asks IsEnabled first and then dispatches to a method, which works on the active column, on
 * both columns or on the list that GetListPane hands out. The state they share is m_active: it is
 * 0 or 1, the other pane is 1 - m_active, and Selection, the folder getters and the usability
 * checks depend on it. Actions that use the kept pane paths call SyncPanePaths before reading
 * them. A comparison leaves its result as a row image, which CopyChangedFiles later reads back to
 * choose its files.
 */
#include "explorer/Framework/PaneHostCommands.h"

#include "controls/dialogs/DialogRun.h"
#include "explorer/Communication/LinkRegistry.h"
#include "explorer/Communication/XferClient.h"
#include "explorer/ExplorerClipboard.h"
#include "explorer/FileListLocation.h"
#include "explorer/FileOperations.h"
#include "explorer/FolderListing.h"
#include "explorer/Framework/FolderCompare.h"
#include "explorer/Framework/UserFiltersConfig.h"
#include "explorer/ItemKinds.h"
#include "explorer/frame/DirectoryView.h"
#include "explorer/frame/ExplorerHost.h"
#include "explorer/frame/ResourceDisplay.h"
#include "explorer/list/AppListView.h"
#include "explorer/tree/AppTreeView.h"
#include "platform/desktop/TerminalLauncher.h"
#include "platform/ui/Requesters.h"

#include <QApplication>
#include <QGuiApplication>

namespace vistrel {

namespace {

// Taken off the computed width by both split sizes, so the left pane ends this many pixels short
// of the exact half or third.
constexpr int kSplitterInset = 7;

/// A wait cursor while a comparison or copy runs.
class WaitCursor {
public:
    // Qt stacks override cursors, so every set needs one restore. Pairing them in an object
    // restores the cursor on the early returns of the commands too.
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

} // namespace

PaneHostCommands::PaneHostCommands(CResourceDisplay& host) : m_host(host) {}

// Column 0 is the left pane; any other number counts as the right one.
int PaneHostCommands::PaneKind(int column) const
{
    return column == 0 ? m_host.LeftPaneKind() : m_host.RightPaneKind();
}

// The cast gives null when the column holds a tree, a button bar or nothing, and callers use that
// null as their test for a list.
CAppListView* PaneHostCommands::ListAt(int column) const { return qobject_cast<CAppListView*>(m_host.Pane(column)); }

// The sink takes precedence and the host is asked only when no sink is set. With neither of them
// the text is dropped.
void PaneHostCommands::PostStatusText(const std::string& text)
{
    if (m_status)
        m_status(text);
    else if (ExplorerHost* host = GetExplorerHost())
        host->SetStatusText(text);
}

xAppPath PaneHostCommands::GetActivePaneFolder() const { return m_host.GetPaneFolder(m_active); }

xAppPath PaneHostCommands::GetOtherPaneFolder() const { return m_host.GetPaneFolder(1 - m_active); }

// An empty path, a special root and the marker path of an empty list name no folder that files
// could be put into or taken from. The commands that create or transfer items check this before
// they touch anything.
bool PaneHostCommands::IsPaneFolderUsable(bool active) const
{
    const xAppPath folder = active ? GetActivePaneFolder() : GetOtherPaneFolder();
    return !folder.IsEmpty() && !folder.IsSpecialRoot() && folder.Path() != kEmptyListMarkerPath;
}

// A list gives its selected rows, each with the kind of the folder shown. A tree has no rows of
// its own to give, so its current folder is the single item. Any other pane kind, or a tree on a
// special root, gives an empty vector.
std::vector<xAppPath> PaneHostCommands::Selection() const
{
    std::vector<xAppPath> items;
    const xAppPath folder = GetActivePaneFolder();
    if (CAppListView* list = ListAt(m_active)) {
        for (const auto& path : list->SelectedPaths())
            items.emplace_back(path, folder.Kind());
    } else if (PaneKind(m_active) == PaneTree && !folder.IsEmpty() && !folder.IsSpecialRoot()) {
        items.push_back(folder);
    }
    return items;
}

bool PaneHostCommands::CanActOnSelection() const
{
    return IsPaneFolderUsable(true) && !Selection().empty();
}

// Only commands with a condition are named here. The default answers true for unknown ids as well,
// so true does not mean that the command exists; Run finds that out in its own switch.
bool PaneHostCommands::IsEnabled(int id) const
{
    switch (id) {
    case kCmdSelectAll:
    case kCmdInvertSelection:
        return m_host.GetListPane() != nullptr;
    case kCmdCopyToOtherPane:
    case kCmdMoveToOtherPane:
    case kCmdSyncRightToLeftOlder:
    case kCmdSyncLeftToRightOlder:
    case kCmdSyncLeftToRightNewer:
    case kCmdSyncRightToLeftNewer:
    case kCmdSyncBothNewer:
    case kCmdSyncBothOlder:
    case kCmdCompareLists:
    case kCmdCopyChangedToRight:
    case kCmdCopyChangedToLeft:
        // Synchronising, comparing and transferring need the same kind of view on both sides, list
        // with list or tree with tree. The methods behind them still check for real lists and
        // usable folders.
        return m_host.LeftPaneKind() == m_host.RightPaneKind();
    case kCmdCopyToFloppy:
        return false; // no floppy drive on this system
    case kCmdSortByName:
    case kCmdSortByType:
    case kCmdSortBySize:
    case kCmdSortByDate:
    case kCmdFilterAll:
    case kCmdFilter1:
    case kCmdFilter2:
    case kCmdFilter3:
    case kCmdFolderSizes:
        return m_host.GetListPane() != nullptr;
    default:
        return true;
    }
}

// A disabled command reports false, as if it were unknown, except the floppy command: it counts as
// handled although nothing is done. An enabled id that has no case ends in the default and is
// false too.
bool PaneHostCommands::Run(int id)
{
    if (!IsEnabled(id))
        return id == kCmdCopyToFloppy;
    switch (id) {
    case kCmdSplitHalf: SplitHalf(); return true;
    case kCmdSplitOneThird: SplitOneThird(); return true;
    case kCmdSplitTwoThirds: SplitTwoThirds(); return true;
    case kCmdRefreshAll: RefreshAllPanes(); return true;
    case kCmdRefreshActiveFolder: RefreshActiveFolderEverywhere(); return true;
    case kCmdCopyToClipboard: CopySelectionToClipboard(true); return true;
    case kCmdCutToClipboard: CopySelectionToClipboard(false); return true;
    case kCmdPaste:
    case kCmdPasteAlternative: PasteFromClipboard(); return true;
    case kCmdSelectAll: SelectAllInList(false); return true;
    case kCmdInvertSelection: SelectAllInList(true); return true;
    case kCmdNewFile: CreateNewFileInPane(); return true;
    case kCmdNewFolder: CreateNewFolderInPane(); return true;
    case kCmdCopyToOtherPane: TransferSelectionToOtherPane(false); return true;
    case kCmdMoveToOtherPane: TransferSelectionToOtherPane(true); return true;
    case kCmdDelete: DeleteSelection(); return true;
    case kCmdSwapPanes: SwapPanes(); return true;
    case kCmdToggleTreeToList:
        // The two directed toggles act only when the active pane has the kind they start from.
        // Otherwise nothing changes, yet the command still counts as handled.
        if (PaneKind(m_active) == PaneTree)
            TogglePaneKind();
        return true;
    case kCmdToggleListToTree:
        if (PaneKind(m_active) == PaneList)
            TogglePaneKind();
        return true;
    case kCmdTogglePaneKindAlways: TogglePaneKind(); return true;
    case kCmdEditUserFilters: EditUserFilters(); return true;
    case kCmdCommandPrompt: OpenCommandPrompt(); return true;
    case kCmdActivateLeft: SetActiveColumn(0); return true;
    case kCmdActivateRight: SetActiveColumn(1); return true;
    case kCmdSameFolder: PanesShowSameFolder(); return true;
    case kCmdSyncRightToLeftOlder:
    case kCmdSyncLeftToRightOlder:
    case kCmdSyncLeftToRightNewer:
    case kCmdSyncRightToLeftNewer:
    case kCmdSyncBothNewer:
    case kCmdSyncBothOlder: SyncCommand(id); return true;
    case kCmdCompareLists: CompareListPanes(); return true;
    // The list pointer is used without a test from here to the folder sizes command, because
    // IsEnabled has already turned these ids away when there is no list pane. A new list command
    // needs its case there too.
    case kCmdSortByName: m_host.GetListPane()->SetSortColumn(0); return true;
    case kCmdSortByType: m_host.GetListPane()->SetSortColumn(1); return true;
    case kCmdSortBySize: m_host.GetListPane()->SetSortColumn(2); return true;
    case kCmdSortByDate: m_host.GetListPane()->SetSortColumn(1001); return true;
    case kCmdFilterAll: m_host.GetListPane()->SetFilterIndex(0); return true;
    case kCmdFilter1: m_host.GetListPane()->SetFilterIndex(1); return true;
    case kCmdFilter2: m_host.GetListPane()->SetFilterIndex(2); return true;
    case kCmdFilter3: m_host.GetListPane()->SetFilterIndex(3); return true;
    case kCmdFolderSizes: m_host.GetListPane()->ComputeFolderSizes(); return true;
    case kCmdDesktopShortcut: CreateDesktopShortcuts(); return true;
    case kCmdCopyChangedToRight: CopyChangedFiles(true); return true;
    case kCmdCopyChangedToLeft: CopyChangedFiles(false); return true;
    default: return false;
    }
}

// For a frame 900 wide this gives 450 - 7 = 443. Below a width of 14 the difference would be
// negative, so it is held at 0.
void PaneHostCommands::SplitHalf()
{
    const int width = m_frame ? m_frame->width() : m_host.width();
    m_host.SetLeftWidth(std::max(0, width / 2 - kSplitterInset));
}

// For a frame 900 wide the third is 300, less the inset 293; the conversion to int drops the
// fraction.
void PaneHostCommands::SplitOneThird()
{
    const int width = m_frame ? m_frame->width() : m_host.width();
    m_host.SetLeftWidth(int(float(width) * 0.33333334f - kSplitterInset));
}

// The right column takes what the left leaves: two thirds for the right
// is one third for the left.
void PaneHostCommands::SplitTwoThirds() { SplitOneThird(); }

// Each view kind reloads in its own way: a list rereads its folder, a tree is rebuilt, and a
// button bar selects its current location again. A column with some other widget is left alone.
void PaneHostCommands::RefreshAllPanes()
{
    for (int column : {0, 1}) {
        QWidget* pane = m_host.Pane(column);
        if (auto* list = qobject_cast<CAppListView*>(pane))
            list->Location().RefreshList();
        else if (auto* tree = qobject_cast<CAppTreeView*>(pane))
            tree->RebuildTree();
        else if (auto* bar = qobject_cast<CDirectoryView*>(pane))
            bar->SelectButtonByPath(bar->GetCurrentButtonLocation());
    }
}

// Lists are matched by folder and not by column. With the same folder on both sides both reload,
// and an active tree can cause the list beside it to reload.
void PaneHostCommands::RefreshActiveFolderEverywhere()
{
    const xAppPath folder = GetActivePaneFolder();
    for (int column : {0, 1})
        if (auto* list = ListAt(column); list && list->CurrentFolder() == folder)
            list->Location().RefreshList();
}

void PaneHostCommands::CopySelectionToClipboard(bool copy)
{
    if (!CanActOnSelection())
        return;
    const auto selection = Selection();
    if (!copy)
        m_cutItems = selection;
    // Copy and cut hand over the same paths; the flag alone tells the clipboard which of the two
    // it was.
    PutPathsOnClipboard(selection, copy);
}

void PaneHostCommands::PasteFromClipboard()
{
    if (CAppListView* list = ListAt(m_active))
        list->PasteFromClipboard();
}

void PaneHostCommands::SelectAllInList(bool invert)
{
    CAppListView* list = m_host.GetListPane();
    if (!list)
        return;
    // The list's column becomes active before the check below, because IsPaneFolderUsable(true)
    // looks at the folder of m_active. Without this it could judge the other pane's folder.
    m_active = m_host.Pane(0) == list ? 0 : 1;
    if (!IsPaneFolderUsable(true))
        return;
    if (invert)
        list->InvertSelection();
    else
        list->SelectAll();
}

void PaneHostCommands::CreateNewFileInPane()
{
    if (!IsPaneFolderUsable(true))
        return;
    const xAppPath folder = GetActivePaneFolder();
    // A folder on a linked computer is served by its link client. The request is only sent, no
    // name comes back here, and so no row can be selected; the beep is the sole feedback.
    if (xXferClient* client = GetLinkClientOfKind(folder.Kind())) {
        client->RequestCreateNewFile(folder.Path());
        QApplication::beep();
        return;
    }
    const std::string name = CreateNewFile(folder.Path());
    // The active pane may be a tree, in which case the list pane shows the new file and becomes
    // the active column. An empty name from CreateNewFile leaves list and active column as they
    // were.
    if (CAppListView* list = ListAt(m_active) ? ListAt(m_active) : m_host.GetListPane(); list && !name.empty()) {
        m_active = m_host.Pane(0) == list ? 0 : 1;
        // The refresh comes first, since the row of the new file has to be in the list before it
        // can be selected by name.
        list->Location().RefreshList();
        list->SelectItemByName(name);
    }
}

void PaneHostCommands::CreateNewFolderInPane()
{
    if (!IsPaneFolderUsable(true))
        return;
    const xAppPath folder = GetActivePaneFolder();
    if (xXferClient* client = GetLinkClientOfKind(folder.Kind())) {
        client->RequestCreateNewFolder(folder.Path());
        QApplication::beep();
        return;
    }
    const std::string name = CreateNewFolder(folder.Path());
    // The same steps as for a new file: choose the list, make its column active, reload it, then
    // select the new row. An empty name skips them all.
    if (CAppListView* list = ListAt(m_active) ? ListAt(m_active) : m_host.GetListPane(); list && !name.empty()) {
        m_active = m_host.Pane(0) == list ? 0 : 1;
        list->Location().RefreshList();
        list->SelectItemByName(name);
    }
}

void PaneHostCommands::TransferSelectionToOtherPane(bool move)
{
    if (!CanActOnSelection() || !IsPaneFolderUsable(false))
        return;
    TransferRequest request;
    request.items = Selection();
    xAppPath source = GetActivePaneFolder();
    // In a tree the selected item is the shown folder itself, so the source must be the folder
    // that contains it. For a tree on /a/b the item is /a/b and the source /a.
    if (PaneKind(m_active) == PaneTree)
        source = source.GetParent();
    request.source = source;
    request.target = GetOtherPaneFolder();
    request.operation = move ? TransferOperation::Move : TransferOperation::Copy;
    request.confirm = true;
    if (!request.items.empty())
        RunTransferRequest(request);
    // Both sides are refreshed, as a move changes the source folder as well as the target.
    RefreshAllPanes();
}

void PaneHostCommands::DeleteSelection()
{
    if (CAppListView* list = ListAt(m_active))
        list->DeleteSelection();
}

// The kinds and paths are taken into locals before anything is replaced; otherwise setting column
// 0 would lose the path that column 1 needs. The new views must exist before ApplyPanePaths hands
// them their folders.
void PaneHostCommands::SwapPanes()
{
    m_host.SyncPanePaths();
    const int leftKind = m_host.LeftPaneKind();
    const int rightKind = m_host.RightPaneKind();
    const xAppPath leftPath = m_host.KeptPath(0);
    const xAppPath rightPath = m_host.KeptPath(1);
    m_host.ReplacePane(0, rightKind);
    m_host.ReplacePane(1, leftKind);
    m_host.SetKeptPath(0, rightPath);
    m_host.SetKeptPath(1, leftPath);
    m_host.ApplyPanePaths();
    // The active column follows its content to the other side, so the next command still works on
    // the same folder.
    m_active = 1 - m_active;
}

void PaneHostCommands::TogglePaneKind()
{
    m_host.SyncPanePaths();
    // A list becomes a tree; a pane of any other kind becomes a list.
    const int kind = PaneKind(m_active) == PaneList ? PaneTree : PaneList;
    m_host.ReplacePane(m_active, kind);
    m_host.ApplyPanePaths();
}

int PaneHostCommands::CheckState(int id) const
{
    CAppListView* list = m_host.GetListPane();
    // Each sort key is followed by the one for the opposite direction, so key and key + 1 both
    // check the same command. This depends on the two keeping neighbouring values.
    auto sortedBy = [list](int key) { return list && (list->SortKey() == key || list->SortKey() == key + 1) ? 1 : 0; };
    auto filter = [list](int index) { return list && list->FilterIndex() == index ? 1 : 0; };
    switch (id) {
    case kCmdSortByName: return sortedBy(SortNameUp);
    case kCmdSortByType: return sortedBy(SortTypeUp);
    case kCmdSortBySize: return sortedBy(SortSizeUp);
    case kCmdSortByDate: return sortedBy(SortNewestFirst);
    case kCmdFilterAll: return filter(0);
    case kCmdFilter1: return filter(1);
    case kCmdFilter2: return filter(2);
    case kCmdFilter3: return filter(3);
    default: return -1;
    }
}

void PaneHostCommands::CreateDesktopShortcuts()
{
    if (!CanActOnSelection())
        return;
    if (CAppListView* list = ListAt(m_active))
        list->CreateDesktopShortcut(false);
    else if (PaneKind(m_active) == PaneTree)
        if (CAppTreeView* tree = m_host.GetTreePane())
            tree->CreateFolderDesktopShortcut();
}

void PaneHostCommands::EditUserFilters()
{
    // The dialog edits this copy. The filters in use change only through SetUserFilterList below,
    // after OK.
    std::array<std::string, 3> filters = UserFilterList();
    CUserFiltersConfig dialog(filters, m_frame);
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    for (auto& filter : filters)
        if (filter.empty())
            filter = "*.*";
    // They last until the program ends; the ini keeps the filters it had.
    SetUserFilterList(filters);
}

void PaneHostCommands::OpenCommandPrompt()
{
    // A terminal needs a local directory. For a remote folder or a special root it opens in the
    // root of the current drive instead.
    xAppPath folder = GetActivePaneFolder();
    if (!folder.IsLocal() || folder.IsSpecialRoot())
        folder = GetCurrentDriveRoot();
    desktop::OpenTerminalIn(folder.Path());
}

bool PaneHostCommands::PanesShowSameFolder()
{
    m_host.SyncPanePaths();
    return m_host.KeptPath(0) == m_host.KeptPath(1);
}

// Tells the user why the folders cannot be compared and returns false. Equality is tested first,
// so two identical remote paths give the message about identical paths even where remote ones are
// not allowed.
bool PaneHostCommands::CheckCompareFolders(bool allowRemote)
{
    m_host.SyncPanePaths();
    const xAppPath& left = m_host.KeptPath(0);
    const xAppPath& right = m_host.KeptPath(1);
    if (left == right) {
        ui::ShowMessageBox("Display panes have identical paths.", "", ui::MB_OK);
        return false;
    }
    if (!allowRemote && (left.IsRemote() || right.IsRemote())) {
        ui::ShowMessageBox("Only local paths supported.", "", ui::MB_OK);
        return false;
    }
    return true;
}

void PaneHostCommands::SyncCommand(int id)
{
    if (!CheckCompareFolders(false))
        return;
    WaitCursor wait;
    const xAppPath left = m_host.KeptPath(0);
    const xAppPath right = m_host.KeptPath(1);
    // Mode 1 lets the older file win, mode 0 the newer one. The id decides both this mode and the
    // direction chosen below.
    const int mode = (id == kCmdSyncRightToLeftOlder || id == kCmdSyncLeftToRightOlder || id == kCmdSyncBothOlder) ? 1 : 0;
    int count = 0;
    switch (id) {
    case kCmdSyncRightToLeftNewer:
    case kCmdSyncRightToLeftOlder: count = SyncCopy(right, left, mode); break;
    case kCmdSyncLeftToRightNewer:
    case kCmdSyncLeftToRightOlder: count = SyncCopy(left, right, mode); break;
    default:
        // Both ways means right to left first and then left to right. The second pass already sees
        // the files the first one brought, so these are not copied back, and the two counts add up
        // to the total.
        count = SyncCopy(right, left, mode);
        count += SyncCopy(left, right, mode);
        break;
    }
    PostStatusText(ItemsCopiedText(count));
    RefreshAllPanes();
}

// Works in two passes: the first collects one CompareRow per list row and takes back old marks,
// the second turns the result into images and selections. Rows and list items are matched by
// index, so neither list may be reloaded in between.
void PaneHostCommands::CompareListPanes()
{
    WaitCursor wait;
    if (!CheckCompareFolders(true))
        return;
    CAppListView* lists[2] = {ListAt(0), ListAt(1)};
    if (!lists[0] || !lists[1])
        return;
    std::vector<CompareRow> rows[2];
    for (int side : {0, 1}) {
        lists[side]->DeselectAll();
        for (const auto& item : lists[side]->Location().Rows()) {
            CompareRow row;
            row.isFile = IsFileKind(item->Kind());
            if (row.isFile) {
                // A row marked by an earlier comparison gets its own image back.
                if (auto kept = m_normalImages.find(item.get()); kept != m_normalImages.end()) {
                    if (item->GetImage() == kChangedRowImage)
                        item->SetImage(kept->second);
                }
                row.name = item->GetFileName();
                const FindData* data = item->GetFindData();
                // Without find data the size is -1, which no real file has, and the time is 0.
                row.size = data ? int64_t(data->size) : -1;
                row.lastWriteTime = data ? data->lastWriteTime : 0;
            }
            // Folders are pushed too, with isFile false, so that index i means the same row in
            // both vectors.
            rows[side].push_back(row);
        }
    }
    // The old images have been put back by now. The map is filled again below with the rows marked
    // this time.
    m_normalImages.clear();
    // Sets the marked flags in both vectors and returns the number of changed files, which the
    // status text reports.
    const int changed = CompareFileRows(rows[0], rows[1]);
    for (int side : {0, 1}) {
        const auto& items = lists[side]->Location().Rows();
        std::vector<int> marked;
        for (size_t i = 0; i < items.size() && i < rows[side].size(); ++i)
            if (rows[side][i].marked) {
                // The normal image has to be stored before the next line overwrites it, or a later
                // comparison could not bring it back.
                m_normalImages[items[i].get()] = items[i]->GetImage();
                items[i]->SetImage(kChangedRowImage);
                marked.push_back(int(i));
            }
        if (changed > 0)
            lists[side]->SelectRows(marked);
        lists[side]->update();
    }
    PostStatusText(std::to_string(changed) + " file(s) have changed");
}

// Needs an earlier CompareListPanes, because the row image is the only record of what changed.
// With no marked row no transfer is started.
void PaneHostCommands::CopyChangedFiles(bool leftToRight)
{
    WaitCursor wait;
    if (!CheckCompareFolders(true))
        return;
    CAppListView* source = ListAt(leftToRight ? 0 : 1);
    CAppListView* target = ListAt(leftToRight ? 1 : 0);
    if (!source || !target)
        return;
    TransferRequest request;
    request.source = source->CurrentFolder();
    request.target = target->CurrentFolder();
    for (const auto& item : source->Location().Rows())
        if (item->GetImage() == kChangedRowImage)
            request.items.emplace_back(item->GetPath(), request.source.Kind());
    request.operation = TransferOperation::Copy;
    // No confirmation is requested, unlike in TransferSelectionToOtherPane: the marked rows decide
    // what is copied.
    request.confirm = false;
    if (!request.items.empty())
        RunTransferRequest(request);
    PostStatusText(std::to_string(request.items.size()) + " file(s) copied");
    RefreshAllPanes();
}

} // namespace vistrel
