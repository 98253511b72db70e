#pragma once
// One item of the explorer's folder tree: what it stands for (its kind and
// path), the placeholder child that gives a closed folder with sub-folders
// its expand button (">> PlusItem <<"), and the watch that keeps it
// current. Every local folder node the tree shows (a drive, an opened
// folder, a closed folder whose parent is open) watches its folder for
// folders made, removed or renamed, on fixed and RAM drives only, in the
// tree's one watch set (FolderWatchSet.h); the tree finds the node by its
// watch token and id when a change comes in.
//
// Thread: the user-interface thread.

#include "platform/desktop/FolderWatchSet.h"

#include <QTreeWidgetItem>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vistrel {

class xTreeNode : public QTreeWidgetItem {
public:
    /// The text of the placeholder child.
    static constexpr const char* kPlaceholderText = ">> PlusItem <<";

    /// A node below `parent` (a root when `parent` is null, placed in
    /// `tree`), inserted after the last child.
    xTreeNode(QTreeWidget* tree, QTreeWidgetItem* parent, const std::string& text, const std::string& path, int kind,
        bool placeholder = false);
    /// Stops the watch.
    ~xTreeNode() override;

    int Kind() const { return m_kind; }
    const std::string& Path() const { return m_path; }
    /// Unique for the run: the cookie of the node's watch.
    uint64_t Id() const { return m_id; }
    bool IsPlaceholder() const { return m_placeholder; }
    /// The node of `item`, null for a foreign item.
    static xTreeNode* Of(QTreeWidgetItem* item) { return dynamic_cast<xTreeNode*>(item); }

    /// False for a placeholder; true for the named roots, the drives and an
    /// FTP folder (the server is not asked); for a local folder whether it
    /// holds a folder the tree would show.
    bool HasSubfolders() const;
    /// The placeholder follows `HasSubfolders`: added to a node without
    /// children, removed from one without sub-folders. True when it changed.
    bool SyncPlaceholder();
    void AddPlaceholder();
    void RemovePlaceholder();
    /// Deletes every child (the placeholder included).
    void DeleteChildren();
    /// The node now stands for `path`, shown as `text` (after a rename).
    void Rename(const std::string& text, const std::string& path);
    QTreeWidgetItem* Placeholder() const { return m_placeholderChild; }
    /// A local folder that is still there; drives true; other kinds false.
    bool FolderStillExists() const;

    /// Starts watching the node's folder (local fixed or RAM drive only)
    /// in `watches`, which must outlive the watch; nothing when it already
    /// watches.
    void StartFolderWatch(desktop::FolderWatchSet* watches);
    void StopFolderWatch();
    bool IsWatching() const { return m_watchToken >= 0; }
    int WatchToken() const { return m_watchToken; }

private:
    int m_kind = -1;
    std::string m_path;
    uint64_t m_id = 0;
    bool m_placeholder = false;
    QTreeWidgetItem* m_placeholderChild = nullptr;
    desktop::FolderWatchSet* m_watches = nullptr;
    int m_watchToken = -1;
};

/// The folders directly in `folder` the tree shows (hidden ones, whose name
/// begins with '.', left out), sorted by name ignoring case.
std::vector<std::string> TreeSubfolderNames(const std::string& folder);

} // namespace vistrel
