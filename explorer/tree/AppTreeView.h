#pragma once
// The explorer's folder tree: a pane of the pane host (kind 0) with the
// root "This Computer", its drives (the mount points) and their folders,
// read when a node is opened and forgotten when it is closed, so that an
// opened node always shows the folders as they are now. The tree keeps one
// current location: a folder the user selects becomes it and the pane host
// shows it in the other pane; a location the other pane shows is opened
// down to and selected.
//
// Thread: the user-interface thread.

#include "explorer/AppPath.h"

#include <QTreeWidget>

#include <string>

namespace vistrel {

class CAppTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit CAppTreeView(QWidget* parent = nullptr);

    /// Opens the tree down to `location` and selects it. A location that
    /// cannot be found leaves the current one selected; when that cannot
    /// be found either the root of the current drive is selected. Nothing
    /// when the location is already the current one.
    void SelectLocation(const xAppPath& location);
    const xAppPath& GetCurrentLocation() const { return m_currentLocation; }
    /// The node of `location`, opening the nodes above it; null when the
    /// tree has none.
    QTreeWidgetItem* ExpandToLocation(const xAppPath& location);
    /// The location a node stands for: its path with kind 0, or its own
    /// name and kind for a named node.
    static xAppPath GetItemLocation(const QTreeWidgetItem* item);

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
    void OnExpanded(QTreeWidgetItem* item);
    void OnCollapsed(QTreeWidgetItem* item);
    void OnSelectionChanged();
    QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const std::string& text, const std::string& path, int kind);

    xAppPath m_currentLocation;
    bool m_selecting = false;
    /// Set while the tree follows the frame's bar.
    bool m_frameScrolling = false;
    QSize m_lastSize;
};

} // namespace vistrel
