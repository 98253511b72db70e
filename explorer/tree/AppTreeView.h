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
// Thread: the user-interface thread.

#include "explorer/AppPath.h"

#include <QTreeWidget>

#include <string>

namespace vistrel {

class CResourceDisplay;

class CAppTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit CAppTreeView(QWidget* parent = nullptr);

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

private:
    /// The rows moved: the frame's bar follows.
    void SyncFrameScrollPosition();
    void BuildRoots();
    void FillChildren(QTreeWidgetItem* item);
    void FillFtpChildren(QTreeWidgetItem* item);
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
    bool m_ftpRootChoicePending = false;
    /// Set while the tree follows the frame's bar.
    bool m_frameScrolling = false;
    QSize m_lastSize;
};

} // namespace vistrel
