#pragma once
// The explorer's folder tree: a pane of the pane host (kind 0) with two
// roots. "This Computer" holds the drives (the mount points) and their
// folders; "FTP Connection" holds the site of the pane host's FTP
// connection and its folders. Folders are read when a node is opened and
// forgotten when it is closed, so an opened node always shows them as they
// are now. The tree keeps one current location: a folder the user selects
// becomes it and the pane host shows it in the other pane; a location the
// other pane shows is opened down to and selected.
//
// Selecting "FTP Connection" without a connection asks for a site (the FTP
// site dialog); selecting anything outside the FTP root closes the
// connection and closes the root.
//
// A selection by the user settles for 250 ms before it becomes the
// location, so that several within that time make one change. The nodes
// watch their folders (TreeNode.h): a folder made in a closed node gives
// it its expand button (after 250 ms of quiet), a folder removed from
// outside loses its node, and an opened node shows its folders as they
// are. Ctrl+1 to Ctrl+9 open the selected node that many levels deep,
// Shift+1 to Shift+9 close the opened nodes that many levels below it.
// Folders are renamed in place only by the Rename command (Alt+R); a name
// that is already there among the node's siblings (the old name, or the
// old name in other letter case, included) is refused.
//
// Thread: the user-interface thread.

#include "explorer/AppPath.h"
#include "platform/desktop/FolderWatchSet.h"

#include <QTimer>
#include <QTreeWidget>

#include <cstdint>
#include <memory>
#include <string>

namespace vistrel {

class CResourceDisplay;
class xTreeNode;
}
class QSocketNotifier;
namespace vistrel {

class CAppTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit CAppTreeView(QWidget* parent = nullptr);
    /// Deletes the nodes, which ends their watches.
    ~CAppTreeView() override;

    /// The pane host whose FTP connection the FTP root shows; without one
    /// the FTP root stays empty.
    void SetPaneHost(CResourceDisplay* host) { m_host = host; }

    /// Opens the tree down to `location` and selects it. A location that
    /// cannot be found leaves the current one selected; when that cannot
    /// be found either the root of the current drive is selected. Nothing
    /// when the location is already the current one. A location outside
    /// the FTP site closes the FTP connection.
    void SelectLocation(const xAppPath& location);
    const xAppPath& GetCurrentLocation() const { return m_currentLocation; }
    /// The node of `location`, opening the nodes above it; null when the
    /// tree has none. For an FTP location, the deepest node of its path the
    /// tree holds.
    QTreeWidgetItem* ExpandToLocation(const xAppPath& location);
    /// The location a node stands for: its own name and kind for a named
    /// node, else its path with the kind of its root (0 on "This Computer",
    /// 18 on "FTP Connection").
    static xAppPath GetItemLocation(const QTreeWidgetItem* item);
    /// The root "FTP Connection".
    QTreeWidgetItem* FtpRoot() const;
    /// The node the tree holds for `location`, opening nothing; null when
    /// it holds none.
    QTreeWidgetItem* FindItemByLocation(const xAppPath& location) const;
    /// When `location` lies on an optical drive, that drive's node closes
    /// (so a changed disc is read afresh when it opens again).
    void RefreshCdDriveItem(const xAppPath& location);

    /// A selection by the user waits for its 250 ms to pass.
    bool SelectionPending() const { return m_selectionPending; }
    /// The node selected; null when none.
    xTreeNode* GetSelectedNode() const;
    /// A desktop shortcut to the selected folder node (kind Folder or
    /// UncFolder); false for another node or when none could be made.
    bool CreateFolderDesktopShortcut();
    bool IsSelectionExpanded() const;
    /// A folder just made below the selected one: selected and renamed once
    /// its parent's watch shows it.
    void SetPendingNewFolder(const std::string& name) { m_pendingNewFolder = name; }

    /// The commands of the tree: Rename and Properties.
    static constexpr int kRenameCommand = 34018;
    static constexpr int kPropertiesCommand = 34019;
    /// True when the tree handled `id`.
    bool OnCommand(int id);
    /// The end of a label edit with `text`: true when the folder was renamed.
    bool EndLabelEdit(QTreeWidgetItem* item, const std::string& text);
    /// A label edit runs (started by the Rename command).
    bool IsRenaming() const { return !m_renameOldPath.empty(); }
    /// Opens the selected node `levels` deep / closes the opened nodes
    /// `levels` below it (the keys Ctrl+digit and Shift+digit).
    void ExpandLevels(int levels);
    void CollapseLevel(int levels);
    /// Builds the tree again from the drives: the folders that were open
    /// open again and the current location stays selected (else the root
    /// of the current drive).
    void RebuildTree();

    // The tree's own scroll bars stay hidden; the frame's left skinned bar
    // mirrors its vertical scrolling (counting upwards) and moves it.
    /// Range, thumb, value and a step of one line on the frame's left bar.
    void SyncFrameScrollBar();
    /// The tree follows the frame's left bar.
    void FollowFrameScrollBar();

signals:
    /// The current location changed (the pane host couples the panes).
    void LocationChanged();

protected:
    /// Three steps of the frame's left bar (without a frame, the tree's own
    /// scrolling).
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    /// Files dropped on a folder are copied there (moved when the drag
    /// offers a move), while the tree shows a local folder.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    /// The rows moved: the frame's bar follows.
    void SyncFrameScrollPosition();
    void BuildRoots();
    /// Adds the children of `node`; with `keepExisting` only those it does
    /// not hold yet. False when a local folder cannot be listed.
    bool BuildChildren(xTreeNode* node, bool keepExisting);
    void FillFtpChildren(xTreeNode* node, bool keepExisting);
    /// A new folder node below `parent`, in its place by name.
    void AddFolderNode(xTreeNode* parent, const std::string& name, const std::string& path, int kind);
    xTreeNode* FindNodeById(uint64_t id) const;
    /// A change in the folder of node `id` (its watch): the node goes when
    /// its folder went; an opened one re-reads its folders; a closed one
    /// re-tests its expand button once the changes settle.
    void OnFolderChanged(uint64_t id);
    void OnRefreshTimer();
    /// The watch set's descriptor is readable: the changed nodes follow.
    void OnWatchesReadable();
    void OnSelectTimer();
    void DeleteNodeTree(QTreeWidgetItem* item);
    void CollapseAndRefresh(QTreeWidgetItem* item);
    void ExpandLevelsOf(QTreeWidgetItem* item, int levels);
    void FollowPendingFolders();
    void BeginRename();
    void ShowContextMenu(QPoint globalPos);
    void ExpandItem(QTreeWidgetItem* item);
    void OnExpanded(QTreeWidgetItem* item);
    void OnCollapsed(QTreeWidgetItem* item);
    void OnSelectionChanged();
    void OnFtpRootChosen();
    void OnFtpSiteTimer();
    void UpdateCurrentFromSelection();
    // Takes `location` as the current one and tells the host; nothing for an
    // empty or unchanged one.
    void ChangeCurrentLocation(const xAppPath& location);
    void CloseFtpAndCollapse();
    void SelectItemQuietly(QTreeWidgetItem* item);
    QTreeWidgetItem* ExpandToFtpLocation(const xAppPath& location);
    QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const std::string& text, const std::string& path, int kind);

    CResourceDisplay* m_host = nullptr;
    xAppPath m_currentLocation;
    bool m_selecting = false; ///< the tree itself changes the selection
    bool m_programmaticExpand = false;
    /// Set by every selection of the user; while set the FTP root may not
    /// be opened. Cleared when the FTP connection closes and when a
    /// selection of the FTP root opens it.
    bool m_ftpSelectionActive = false;
    bool m_selectionPending = false;
    bool m_programmaticSelect = false;
    bool m_renameFromCommand = false;
    bool m_messageBoxOpen = false;
    std::string m_renameOldPath;
    std::string m_pendingNewFolder;
    std::string m_pendingRenamed;
    uint64_t m_previousSelection = 0;
    uint64_t m_newSelection = 0;
    uint64_t m_pendingRefreshItem = 0;
    std::unique_ptr<desktop::FolderWatchSet> m_watches;
    QSocketNotifier* m_watchNotifier = nullptr;
    QTimer m_refreshTimer; ///< 250 ms: changes below a closed node settle
    QTimer m_selectTimer; ///< 250 ms: a user's selection settles
    /// Set while the tree follows the frame's bar.
    bool m_frameScrolling = false;
    QSize m_lastSize;
};

} // namespace vistrel
