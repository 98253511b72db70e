#pragma once
// The commands of a two-pane explorer on its pane host: clipboard, new
// items, copying and moving between the panes, swapping and changing pane
// kinds, split positions, refreshing, a terminal in a folder, the user
// filter dialog, and comparing and synchronising the two folders. The
// explorer child frame (ChildFrame.h) hands them its commands.
//
// The active pane is column 0 or 1. Status texts go to the status sink.
//
// Thread: the user-interface thread.

#include "explorer/AppPath.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class QWidget;

namespace vistrel {

class CResourceDisplay;
class CAppListView;

/// Command ids of the child frame.
enum ChildFrameCommand : int {
    kCmdSelectAll = 34012,
    kCmdNewFile = 34013,
    kCmdNewFolder = 34014,
    kCmdCopyToOtherPane = 34015,
    kCmdMoveToOtherPane = 34016,
    kCmdDelete = 34017,
    kCmdSameFolder = 34026,
    kCmdInvertSelection = 34033,
    kCmdTogglePaneKindAlways = 34044,
    kCmdSwapPanes = 34046,
    kCmdSplitHalf = 34047,
    kCmdRefreshAll = 34053,
    kCmdSplitOneThird = 34054,
    kCmdSplitTwoThirds = 34055,
    kCmdActivateRight = 34058,
    kCmdActivateLeft = 34059,
    kCmdRefreshActiveFolder = 34067,
    kCmdCopyToFloppy = 34076,
    kCmdSyncRightToLeftOlder = 34078,
    kCmdSyncLeftToRightOlder = 34079,
    kCmdSyncLeftToRightNewer = 34080,
    kCmdSyncRightToLeftNewer = 34081,
    kCmdSyncBothNewer = 34082,
    kCmdSyncBothOlder = 34083,
    kCmdCompareLists = 34087,
    kCmdCopyChangedToRight = 34088,
    kCmdCopyChangedToLeft = 34089,
    kCmdCommandPrompt = 34120,
    kCmdToggleTreeToList = 34122,
    kCmdToggleListToTree = 34123,
    kCmdEditUserFilters = 34144,
    kCmdSortByName = 34069,
    kCmdSortByType = 34070,
    kCmdSortBySize = 34071,
    kCmdSortByDate = 34072,
    kCmdDesktopShortcut = 34077,
    kCmdFolderSizes = 34084,
    kCmdFilterAll = 34142,
    kCmdFilter1 = 34145,
    kCmdFilter2 = 34146,
    kCmdFilter3 = 34147,
    kCmdPaste = 33700,
    kCmdPasteAlternative = 33562,
    kCmdCopyToClipboard = 57634,
    kCmdCutToClipboard = 57635,
};

class PaneHostCommands {
public:
    explicit PaneHostCommands(CResourceDisplay& host);

    /// Carries out `id`; false when it is not a command of the pane host.
    bool Run(int id);
    /// Whether `id` is enabled now.
    bool IsEnabled(int id) const;
    /// The check mark of `id`: 1 checked, 0 not, -1 a command without one.
    /// A sort is checked while the list sorts by its column (either way),
    /// a filter while the list uses it.
    int CheckState(int id) const;

    /// Where status texts go ("Number of items copied = 3").
    void SetStatusSink(std::function<void(const std::string&)> sink) { m_status = std::move(sink); }
    /// The frame whose width the split commands use.
    void SetFrame(QWidget* frame) { m_frame = frame; }

    int ActiveColumn() const { return m_active; }
    void SetActiveColumn(int column) { m_active = column == 1 ? 1 : 0; }

    // The operations.
    void SplitHalf();
    void SplitOneThird();
    void SplitTwoThirds();
    void RefreshAllPanes();
    void RefreshActiveFolderEverywhere();
    void CopySelectionToClipboard(bool copy);
    void PasteFromClipboard();
    void SelectAllInList(bool invert);
    void CreateNewFileInPane();
    void CreateNewFolderInPane();
    void TransferSelectionToOtherPane(bool move);
    void DeleteSelection();
    void SwapPanes();
    void TogglePaneKind();
    void EditUserFilters();
    void OpenCommandPrompt();
    bool PanesShowSameFolder();
    /// The synchronising copies of commands 34078 to 34083.
    void SyncCommand(int id);
    void CompareListPanes();
    void CopyChangedFiles(bool leftToRight);
    /// A desktop shortcut of the active pane's focused row or selected
    /// folder.
    void CreateDesktopShortcuts();

    xAppPath GetActivePaneFolder() const;
    xAppPath GetOtherPaneFolder() const;
    /// The selection of the active pane as paths of their folder's kind.
    std::vector<xAppPath> Selection() const;
    bool CanActOnSelection() const;
    bool IsPaneFolderUsable(bool active) const;
    /// The list panes (null where a column holds another view).
    CAppListView* ListAt(int column) const;

private:
    bool CheckCompareFolders(bool allowRemote);
    void PostStatusText(const std::string& text);
    int PaneKind(int column) const;

    CResourceDisplay& m_host;
    QWidget* m_frame = nullptr;
    int m_active = 0;
    std::vector<xAppPath> m_cutItems;
    std::function<void(const std::string&)> m_status;
    /// The images of the rows the last comparison marked.
    std::map<const void*, int> m_normalImages;
};

} // namespace vistrel
