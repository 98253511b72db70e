/*
 * Answers from the disk whether a folder can be expanded, and keeps a dummy child under a closed
 * node so that the tree draws its expand button. The constructor and SyncPlaceholder both rely on
 * HasSubfolders, which for local folders uses the same filter as TreeSubfolderNames, so the button
 * and the listing agree. A node's watch lives in a set it does not own and is tied to the node's
 * path, which is why renaming restarts it and destruction ends it. Start a parent's watch before
 * its children's, since a child on the same device then skips the drive type query.
 */
#include "explorer/tree/TreeNode.h"

#include "explorer/AppPath.h"
#include "explorer/ItemKinds.h"
#include "explorer/list/ListIcons.h"

#include <QString>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <vector>

#include <sys/stat.h>

namespace vistrel {

namespace {

    // Ids are never reused after a node is deleted, so a late change notice cannot match a newer
    // node.
    std::atomic<uint64_t> g_nextNodeId { 1 };

    bool IsShownFolder(const std::filesystem::directory_entry& entry)
    {
        std::string const name = entry.path().filename().string();
        if (name.empty() || name[0] == '.')
            return false;
        // is_directory follows links, so the second test is what keeps linked folders, and with
        // them endless loops, out of the tree. An entry that vanished meanwhile counts as not
        // shown.
        std::error_code error;
        return entry.is_directory(error) && !entry.is_symlink(error);
    }

} // namespace

std::vector<std::string> TreeSubfolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    // A folder that cannot be opened gives an empty list; an error midway ends the loop and keeps
    // the names read so far.
    for (std::filesystem::directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied,
             error),
         end;
         !error && it != end; it.increment(error))
        if (IsShownFolder(*it))
            names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
    });
    return names;
}

xTreeNode::xTreeNode(QTreeWidget* tree, QTreeWidgetItem* parent, const std::string& text, const std::string& path,
    int kind, bool placeholder)
    : QTreeWidgetItem()
    , m_kind(kind)
    , m_path(path)
    , m_id(g_nextNodeId++)
    , m_placeholder(placeholder)
{
    setText(0, QString::fromStdString(text));
    if (!placeholder) {
        bool const folder = kind == Folder || kind == FtpFolder || kind == UncFolder || kind == LinkFolder;
        setIcon(0, QIcon(DrawListIcon(folder ? ListIconGroup::Folder : ListIconGroup::Drive, QSize(16, 16))));
        if (kind == Folder || kind == UncFolder || kind == FtpFolder)
            setFlags(flags() | Qt::ItemIsEditable);
    }
    if (parent)
        parent->addChild(this);
    else if (tree)
        tree->addTopLevelItem(this);
    // Comes after the item is attached, because AddPlaceholder needs treeWidget() and collapsing
    // works only inside a tree. The placeholder itself stops here, so the nesting ends after one
    // level.
    if (!placeholder && HasSubfolders())
        AddPlaceholder();
}

xTreeNode::~xTreeNode()
{
    // The children go first (each stops its own watch), then this one.
    DeleteChildren();
    StopFolderWatch();
}

bool xTreeNode::HasSubfolders() const
{
    if (m_placeholder)
        return false;
    // Assumed expandable without looking, which avoids slow drive or server access.
    if (IsNamedKind(m_kind) || IsDriveKind(m_kind) || m_kind == FtpFolder)
        return true;
    if (m_kind != Folder && m_kind != UncFolder)
        return false;
    std::error_code error;
    // Stops at the first match, so a large folder is rarely read to its end.
    for (std::filesystem::directory_iterator it(m_path, std::filesystem::directory_options::skip_permission_denied,
             error),
         end;
         !error && it != end; it.increment(error))
        if (IsShownFolder(*it))
            return true;
    return false;
}

bool xTreeNode::SyncPlaceholder()
{
    if (HasSubfolders()) {
        // Real children already give the button, so a placeholder is added only to an empty node.
        if (childCount() > 0 || m_placeholderChild)
            return false;
        AddPlaceholder();
        return true;
    }
    if (!m_placeholderChild)
        return false;
    RemovePlaceholder();
    return true;
}

void xTreeNode::AddPlaceholder()
{
    if (m_placeholderChild)
        return;
    // Collapsed first, so the dummy text never shows as a row and the next expansion is a real
    // one.
    setExpanded(false);
    m_placeholderChild = new xTreeNode(treeWidget(), this, kPlaceholderText, std::string(), ThisComputer, true);
}

void xTreeNode::RemovePlaceholder()
{
    if (!m_placeholderChild)
        return;
    QTreeWidgetItem* placeholder = m_placeholderChild;
    m_placeholderChild = nullptr;
    removeChild(placeholder);
    delete placeholder;
}

void xTreeNode::DeleteChildren()
{
    // The placeholder is among the children deleted below, so its pointer would dangle.
    m_placeholderChild = nullptr;
    qDeleteAll(takeChildren());
}

void xTreeNode::Rename(const std::string& text, const std::string& path)
{
    setText(0, QString::fromStdString(text));
    m_path = path;
    // The set is held in a local because StopFolderWatch clears m_watches. The new path is checked
    // afresh and may end up unwatched.
    if (desktop::FolderWatchSet* watches = m_watches) {
        StopFolderWatch();
        StartFolderWatch(watches);
    }
}

bool xTreeNode::FolderStillExists() const
{
    if (m_kind == Drive || m_kind == LinkDrive || m_kind == LinkFolder)
        return true;
    if (m_kind != Folder && m_kind != UncFolder)
        return false;
    std::error_code error;
    return std::filesystem::is_directory(m_path, error);
}

void xTreeNode::StartFolderWatch(desktop::FolderWatchSet* watches)
{
    if (!watches || m_watchToken >= 0 || m_placeholder || (m_kind != Drive && m_kind != Folder))
        return;
    // A folder on the same file system as its watched parent is on the
    // same drive; others are asked for their drive's type.
    xTreeNode* parentNode = Of(parent());
    struct stat own {}, above {};
    bool const sameDrive = parentNode && parentNode->IsWatching() && stat(m_path.c_str(), &own) == 0
        && stat(parentNode->Path().c_str(), &above) == 0 && own.st_dev == above.st_dev;
    if (!sameDrive && !xAppPath(m_path, ThisComputer).IsFixedDrive())
        return;
    m_watchToken = watches->Add(m_path);
    // The set is remembered only with a valid token, so after a refusal StopFolderWatch has
    // nothing to remove and a later start may try again.
    if (m_watchToken >= 0)
        m_watches = watches;
}

void xTreeNode::StopFolderWatch()
{
    if (m_watches)
        m_watches->Remove(m_watchToken);
    m_watches = nullptr;
    m_watchToken = -1;
}

} // namespace vistrel
