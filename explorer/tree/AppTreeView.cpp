/*
 * Shows the local drives and one FTP site as a folder tree that reads a node's children when it
 * opens and drops them when it closes. A selection by the user starts a short timer; when that
 * ends, the choice is checked, stored as the current location and announced. SelectLocation brings
 * the tree to a place chosen elsewhere and stores it without announcing it. While m_selecting is
 * set, selection changes count as the tree's own and are ignored. Nodes that must be found again
 * after a delay, a dialog or a refresh are kept by Id, because they may be deleted meanwhile.
 */
#include "explorer/tree/AppTreeView.h"

#include "controls/QV_Fader.h"
#include "controls/QV_UniButton.h"
#include "explorer/FileOperations.h"
#include "explorer/FtpClient.h"
#include "explorer/frame/FrameScrollBars.h"
#include "explorer/frame/InputFrameWnd.h"
#include "explorer/ItemKinds.h"
#include "explorer/frame/ResourceDisplay.h"
#include "explorer/ItemProperties.h"
#include "explorer/RecentFolders.h"
#include "explorer/frame/ExplorerHost.h"
#include "explorer/tree/TreeNode.h"
#include "controls/TU_Menu.h"
#include "platform/desktop/DriveType.h"
#include "platform/ui/Requesters.h"
#include "resources/MenuResources.h"
#include "resources/StringTable.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTreeWidgetItemIterator>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace vistrel {

namespace {

    // Compares as Unicode text, so that letters outside ASCII match in either case too.
    bool TreeSameIgnoringCase(const std::string& a, const std::string& b)
    {
        return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
    }

    bool LessIgnoringCase(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; }

    std::string JoinPath(const std::string& folder, const std::string& name)
    {
        // A mount point such as "/" already ends in a slash: "/" and "home" give "/home", not
        // "//home".
        if (!folder.empty() && folder.back() == '/')
            return folder + name;
        return folder + "/" + name;
    }

    bool StartsWithFtp(const std::string& text)
    {
        return QString::fromStdString(text).startsWith(QStringLiteral("ftp://"), Qt::CaseInsensitive);
    }

    // After the user opened the FTP root, its site opens too.
    constexpr int kFtpSiteDelayMs = 256;
    // Changes settle for this long before the tree follows them, and so
    // does a selection by the user.
    constexpr int kSettleMs = 250;
    // The recent folders of the context menu: 3000 + their index.
    constexpr int kFirstRecentCommand = 3000;

    std::string Caption() { return res::StringOrError(2569); }

    // The digit of a key with Shift held: the digit itself, or the symbol
    // above it on a US keyboard.
    int ShiftedDigit(const QKeyEvent& event)
    {
        int const key = event.key();
        if (key >= Qt::Key_1 && key <= Qt::Key_9)
            return key - Qt::Key_0;
        // With Shift held Qt reports the symbol and not the digit: Shift+3 arrives as the number
        // sign, index 2, and gives 3. The result 0 tells the caller that the key is no digit.
        static const int symbols[] = { Qt::Key_Exclam, Qt::Key_At, Qt::Key_NumberSign, Qt::Key_Dollar, Qt::Key_Percent,
            Qt::Key_AsciiCircum, Qt::Key_Ampersand, Qt::Key_Asterisk, Qt::Key_ParenLeft };
        for (int i = 0; i < 9; ++i)
            if (key == symbols[i])
                return i + 1;
        return 0;
    }

    // Label edits start only from the Rename command; the end goes to the
    // tree, which renames the folder or refuses the name.
    class LabelEditDelegate : public QStyledItemDelegate {
    public:
        explicit LabelEditDelegate(CAppTreeView* tree)
            : QStyledItemDelegate(tree)
            , m_tree(tree)
        {
        }
        // Nothing is written to the model here. EndLabelEdit changes the item's text once the
        // folder itself has been renamed, so a refused name leaves the old text standing.
        void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
        {
            auto* edit = qobject_cast<QLineEdit*>(editor);
            QTreeWidgetItem* item = m_tree->itemFromIndex(index);
            if (edit && item)
                m_tree->EndLabelEdit(item, edit->text().toStdString());
        }

    private:
        CAppTreeView* m_tree;
    };

} // namespace

CAppTreeView::CAppTreeView(QWidget* parent)
    : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new LabelEditDelegate(this));
    setMouseTracking(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setFrameShape(QFrame::NoFrame);
    setIconSize(QSize(16, 16));
    setStyleSheet(QStringLiteral(
        "QTreeWidget { background: #1C1D20; color: #E8E9EB; border: none; font-family: 'Liberation Sans';"
        " font-size: 12px; outline: 0; }"
        "QTreeWidget::item:selected { background: #2F7FE0; color: #FFFFFF; }"
        "QTreeWidget::item:hover { background: #3A3E44; }"
        "QScrollBar { background: #1C1D20; width: 10px; height: 10px; }"
        "QScrollBar::handle { background: #3A3E44; border-radius: 4px; min-height: 20px; min-width: 20px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"));
    // Both bars stay hidden, but the vertical one still holds the scroll state; the frame's own
    // bar mirrors it through the two connections made below.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(kSettleMs);
    m_selectTimer.setSingleShot(true);
    m_selectTimer.setInterval(kSettleMs);
    // When no watch set can be opened the tree works all the same; it then does not follow changes
    // made on disk.
    m_watches = desktop::FolderWatchSet::Open();
    if (m_watches) {
        m_watchNotifier = new QSocketNotifier(m_watches->Fd(), QSocketNotifier::Read, this);
        connect(m_watchNotifier, &QSocketNotifier::activated, this, &CAppTreeView::OnWatchesReadable);
    }
    connect(&m_refreshTimer, &QTimer::timeout, this, &CAppTreeView::OnRefreshTimer);
    connect(&m_selectTimer, &QTimer::timeout, this, &CAppTreeView::OnSelectTimer);
    // Qt commits the text before it closes the editor, so EndLabelEdit has already used these two
    // fields. After Escape no commit comes, and this is what ends the rename.
    connect(itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        m_renameFromCommand = false;
        m_renameOldPath.clear();
    });
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &CAppTreeView::SyncFrameScrollBar);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &CAppTreeView::SyncFrameScrollPosition);
    connect(this, &QTreeWidget::itemExpanded, this, &CAppTreeView::OnExpanded);
    connect(this, &QTreeWidget::itemCollapsed, this, &CAppTreeView::OnCollapsed);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &CAppTreeView::OnSelectionChanged);
    // Comes last because opening the first root fills it through itemExpanded and gives its drives
    // to the watch set; both must be in place by then.
    BuildRoots();
}

void CAppTreeView::BuildRoots()
{
    bool const wasSelecting = m_selecting;
    m_selecting = true;
    clear();
    // Must stay the first root: the location lookups take topLevelItem(0) for the computer.
    auto* computer = new xTreeNode(this, nullptr, "This Computer", "This Computer", ThisComputer);
    new xTreeNode(this, nullptr, "FTP Connection", "FTP Connection", FtpConnection);
    m_selecting = wasSelecting;
    ExpandItem(computer);
}

QTreeWidgetItem* CAppTreeView::FtpRoot() const
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (xTreeNode* node = xTreeNode::Of(topLevelItem(i)); node && node->Kind() == FtpConnection)
            return node;
    return nullptr;
}

xTreeNode* CAppTreeView::GetSelectedNode() const { return xTreeNode::Of(currentItem()); }

bool CAppTreeView::IsSelectionExpanded() const { return currentItem() && currentItem()->isExpanded(); }

// Walks the whole tree. An Id whose node has been deleted gives null where a kept pointer would
// dangle, and 0 stands for no node.
xTreeNode* CAppTreeView::FindNodeById(uint64_t id) const
{
    if (id == 0)
        return nullptr;
    // Qt's iterator takes a non-const tree; nothing is changed through it.
    for (QTreeWidgetItemIterator it(const_cast<CAppTreeView*>(this)); *it; ++it)
        if (xTreeNode* node = xTreeNode::Of(*it); node && node->Id() == id)
            return node;
    return nullptr;
}

void CAppTreeView::AddFolderNode(xTreeNode* parent, const std::string& name, const std::string& path, int kind)
{
    auto* node = new xTreeNode(nullptr, nullptr, name, path, kind);
    QString const text = QString::fromStdString(name);
    int at = 0;
    // Goes in front of the first child that sorts after it, ignoring case: "drums" between "Bass"
    // and "Loops" gets index 1. Placeholders are passed over, and a name equal but for its case
    // goes behind the one already there.
    while (at < parent->childCount()) {
        xTreeNode* child = xTreeNode::Of(parent->child(at));
        if (child && !child->IsPlaceholder() && LessIgnoringCase(text, child->text(0)))
            break;
        ++at;
    }
    parent->insertChild(at, node);
    // Shown in an opened node: its folder is watched so that its expand
    // button follows the folders made in it.
    node->StartFolderWatch(m_watches.get());
}

// Returns false when a drive or folder is no directory any more, which makes OnExpanded close the
// node again. With keepExisting, folders already shown keep their nodes and so their opened
// branches.
bool CAppTreeView::BuildChildren(xTreeNode* node, bool keepExisting)
{
    int const kind = node->Kind();
    if (kind == ThisComputer) {
        if (!keepExisting)
            node->DeleteChildren();
        std::vector<std::string> roots;
        GetLogicalDriveRoots(roots);
        for (const std::string& root : roots) {
            auto* drive = new xTreeNode(this, node, root, root, Drive);
            drive->StartFolderWatch(m_watches.get());
        }
        // Audio-CD drives hold no folders; the list shows their tracks.
        if (ExplorerHost* host = GetExplorerHost())
            for (const std::string& cd : host->CdDrives())
                new xTreeNode(this, node, cd, cd, Drive);
        return true;
    }
    if (kind == FtpConnection || kind == FtpFolder) {
        FillFtpChildren(node, keepExisting);
        return true;
    }
    // Other kinds have nothing below them; that is no failure, so the node may open empty.
    if (kind != Drive && kind != Folder)
        return true;
    // The overload with an error code does not throw; a path that cannot be examined counts as no
    // directory.
    std::error_code error;
    if (!std::filesystem::is_directory(node->Path(), error))
        return false;
    std::vector<std::string> existing;
    for (int i = 0; i < node->childCount(); ++i)
        if (xTreeNode* child = xTreeNode::Of(node->child(i)); child && !child->IsPlaceholder())
            existing.push_back(child->Path());
    for (const std::string& name : TreeSubfolderNames(node->Path())) {
        std::string const path = JoinPath(node->Path(), name);
        // Local paths are compared exactly, since "Bass" and "bass" can be two folders here.
        // FillFtpChildren ignores case in the same test.
        bool const held = keepExisting
            && std::any_of(existing.begin(), existing.end(), [&](const std::string& p) { return p == path; });
        if (!held)
            AddFolderNode(node, name, path, Folder);
    }
    return true;
}

void CAppTreeView::FillFtpChildren(xTreeNode* node, bool keepExisting)
{
    // Without a connection, and when the server cannot list the folder, the
    // node opens empty.
    FtpClient* connection = m_host ? m_host->GetFtpConnection() : nullptr;
    if (!connection)
        return;
    if (node->Kind() == FtpConnection) {
        if (node->childCount() > 0 && keepExisting)
            return;
        // The one site node: the connection's address without "ftp://".
        std::string const site = connection->SiteUrl().substr(6);
        new xTreeNode(this, node, site, "ftp://" + site, FtpFolder);
        return;
    }
    std::vector<FtpEntry> entries;
    if (!connection->List(node->Path(), entries))
        return;
    for (const FtpEntry& entry : entries) {
        // The entries for the folder itself and its parent would give a branch that leads back
        // into itself without end.
        if (!entry.folder || entry.name == "." || entry.name == "..")
            continue;
        std::string const path = JoinPath(node->Path(), entry.name);
        bool held = false;
        for (int i = 0; keepExisting && i < node->childCount() && !held; ++i)
            if (xTreeNode* child = xTreeNode::Of(node->child(i)))
                held = TreeSameIgnoringCase(child->Path(), path);
        if (!held)
            AddFolderNode(node, entry.name, path, FtpFolder);
    }
}

// Opens a node on the tree's own behalf. The flag keeps OnExpanded from starting the timer that
// opens the site, and the earlier value is put back because opening one node can lead to another
// call in here.
void CAppTreeView::ExpandItem(QTreeWidgetItem* item)
{
    if (!item || item->isExpanded())
        return;
    bool const wasProgrammatic = m_programmaticExpand;
    m_programmaticExpand = true;
    expandItem(item);
    m_programmaticExpand = wasProgrammatic;
}

void CAppTreeView::OnExpanded(QTreeWidgetItem* item)
{
    xTreeNode* node = xTreeNode::Of(item);
    if (!node)
        return;
    // Override cursors are stacked, so this one needs exactly one restore; a refusal passes
    // through that line as well.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool refused = false;
    if (item == FtpRoot()) {
        // The FTP root opens on a connection only, asking for a site when
        // none is open; never right after the user selected something, so
        // that a selection inside the site does not bring the dialog.
        refused = m_ftpSelectionActive || !m_host || (!m_host->GetFtpConnection() && !m_host->ConnectFtp());
    }
    if (!refused) {
        node->RemovePlaceholder();
        refused = !BuildChildren(node, false);
        // The placeholder gives the node its expand button; without it a folder that failed to
        // open once could not be tried again.
        if (refused && node->childCount() == 0)
            node->AddPlaceholder();
    }
    QApplication::restoreOverrideCursor();
    if (refused) {
        bool const wasSelecting = m_selecting;
        // Closing a refused node is no act of the user, so it must not move the current location.
        m_selecting = true;
        collapseItem(item);
        m_selecting = wasSelecting;
        return;
    }
    // For a root opened by hand. While a selection is pending, its timer opens the root and
    // selects the site itself.
    if (item == FtpRoot() && !m_programmaticExpand && !m_selectionPending)
        QTimer::singleShot(kFtpSiteDelayMs, this, &CAppTreeView::OnFtpSiteTimer);
}

void CAppTreeView::OnFtpSiteTimer()
{
    // The root may have been closed or emptied during the delay, so all of it is looked up again.
    QTreeWidgetItem* root = FtpRoot();
    if (root && root->isExpanded() && root->childCount() > 0)
        if (xTreeNode* site = xTreeNode::Of(root->child(0)); site && site->Kind() == FtpFolder)
            ExpandItem(site);
}

void CAppTreeView::OnCollapsed(QTreeWidgetItem* item)
{
    // Closed nodes forget their folders; opening reads them afresh. A
    // selection inside moves to the node, made by the control, not the user.
    xTreeNode* node = xTreeNode::Of(item);
    if (!node)
        return;
    bool const wasSelecting = m_selecting;
    m_selecting = true;
    node->DeleteChildren();
    // The children are gone, so a placeholder stands in for them and keeps the expand button; a
    // folder without subfolders loses it.
    if (node->HasSubfolders())
        node->AddPlaceholder();
    m_selecting = wasSelecting;
    // When the flag was already set, the caller closed the node and sees to the location itself.
    if (!wasSelecting)
        UpdateCurrentFromSelection();
}

// Closing is enough to refresh: OnCollapsed drops the children, and the next opening reads them
// from disk. A node that is already closed is left alone. The flag holds back the location update
// inside OnCollapsed, so that it happens once, below.
void CAppTreeView::CollapseAndRefresh(QTreeWidgetItem* item)
{
    if (!item || !item->isExpanded())
        return;
    bool const wasSelecting = m_selecting;
    m_selecting = true;
    collapseItem(item);
    m_selecting = wasSelecting;
    if (!wasSelecting)
        UpdateCurrentFromSelection();
}

// Deleting an item makes Qt move the selection; the flag keeps that from passing for a choice of
// the user. The location is left as it was, so the caller has to update it.
void CAppTreeView::DeleteNodeTree(QTreeWidgetItem* item)
{
    bool const wasSelecting = m_selecting;
    m_selecting = true;
    delete item;
    m_selecting = wasSelecting;
}

void CAppTreeView::UpdateCurrentFromSelection()
{
    // A selection of the user that is still settling is taken by its timer.
    if (m_selectionPending)
        return;
    ChangeCurrentLocation(GetItemLocation(currentItem()));
}

void CAppTreeView::ChangeCurrentLocation(const xAppPath& location)
{
    if (location.IsEmpty() || location == m_currentLocation)
        return;
    // Stored before the signal goes out: a listener that answers with SelectLocation for the same
    // place then returns at once, and no loop arises.
    m_currentLocation = location;
    emit LocationChanged();
}

void CAppTreeView::CloseFtpAndCollapse()
{
    m_ftpSelectionActive = false;
    if (!m_host || !m_host->GetFtpConnection())
        return;
    m_host->CloseFtp();
    if (QTreeWidgetItem* root = FtpRoot()) {
        bool const wasSelecting = m_selecting;
        m_selecting = true;
        // Qt reports no collapse for a root that is already closed, so its children are dropped by
        // calling the handler directly.
        if (root->isExpanded())
            collapseItem(root);
        else
            OnCollapsed(root);
        m_selecting = wasSelecting;
    }
}

// Moves the selection without starting the settle timer. m_currentLocation is not touched, so a
// caller that means a new place has to set it too. With null nothing stays selected.
void CAppTreeView::SelectItemQuietly(QTreeWidgetItem* item)
{
    bool const wasSelecting = m_selecting;
    m_selecting = true;
    if (item) {
        setCurrentItem(item);
        scrollToItem(item);
    } else {
        setCurrentItem(nullptr);
        clearSelection();
    }
    m_selecting = wasSelecting;
}

xAppPath CAppTreeView::GetItemLocation(const QTreeWidgetItem* item)
{
    const xTreeNode* node = dynamic_cast<const xTreeNode*>(item);
    if (!node || node->IsPlaceholder())
        return {};
    if (IsNamedKind(node->Kind()))
        return xAppPath(node->Path(), node->Kind());
    // The location takes the kind of the root it lies under, not the node's own: a Folder below
    // "This Computer" becomes ThisComputer. That is how the other methods tell local places from
    // those on the site.
    const QTreeWidgetItem* root = item;
    while (root->parent())
        root = root->parent();
    const xTreeNode* rootNode = dynamic_cast<const xTreeNode*>(root);
    return xAppPath(node->Path(), rootNode ? rootNode->Kind() : ThisComputer);
}

namespace {

    // The drive node below "This Computer" that holds `path`: the longest
    // mount point it lies in; the length of that mount point in `longest`.
    QTreeWidgetItem* DriveNodeOf(QTreeWidgetItem* computer, const std::string& path, size_t& longest)
    {
        QTreeWidgetItem* found = nullptr;
        longest = 0;
        for (int i = 0; i < computer->childCount(); ++i) {
            xTreeNode* drive = xTreeNode::Of(computer->child(i));
            if (!drive || drive->IsPlaceholder())
                continue;
            const std::string& root = drive->Path();
            // The slash is part of the test, so "/media/usb" does not hold "/media/usb2/x". "/"
            // holds every absolute path, but with length 1 it loses to a longer mount point in
            // whatever order the drives stand.
            bool const holds = root == "/" || path == root || path.rfind(root + "/", 0) == 0;
            if (holds && root.size() >= longest) {
                longest = root.size();
                found = drive;
            }
        }
        return found;
    }

    // The child of `node` named `component`: an exact match wins over one
    // that differs in case only.
    QTreeWidgetItem* ChildNamed(QTreeWidgetItem* node, const std::string& component)
    {
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < node->childCount(); ++i) {
            xTreeNode* child = xTreeNode::Of(node->child(i));
            if (!child || child->IsPlaceholder())
                continue;
            std::string const text = child->text(0).toStdString();
            if (text == component)
                return child;
            // The first match that differs in case is only remembered, because an exact one may
            // still follow.
            if (!next && TreeSameIgnoringCase(text, component))
                next = child;
        }
        return next;
    }

    // The folder names of `path` below the mount point of `length`.
    std::vector<std::string> ComponentsBelow(const std::string& path, size_t length)
    {
        std::vector<std::string> parts;
        // Below "/media/usb", of length 10, "/media/usb/a//b" leaves "/a//b" and gives "a" and
        // "b"; the empty part between the slashes is skipped. The minimum keeps substr from
        // throwing when the path is shorter than `length`.
        std::string rest = path.substr(std::min(path.size(), length == 1 ? size_t(1) : length));
        size_t at = 0;
        while (at < rest.size()) {
            size_t const slash = rest.find('/', at);
            std::string const part = rest.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
            if (!part.empty())
                parts.push_back(part);
            if (slash == std::string::npos)
                break;
            at = slash + 1;
        }
        return parts;
    }

} // namespace

// Finds the node of a location, opening the nodes on the way because closed ones hold no children.
// The node it returns is not opened itself. A missing folder gives null, and what was opened up to
// there stays open.
QTreeWidgetItem* CAppTreeView::ExpandToLocation(const xAppPath& location)
{
    QTreeWidgetItem* computer = topLevelItem(0);
    if (!computer || location.IsEmpty())
        return nullptr;
    if (location.IsSpecialRoot()) {
        if (location.Path() == "This Computer")
            return computer;
        return location.Path() == "FTP Connection" ? FtpRoot() : nullptr;
    }
    if (location.Kind() == FtpConnection)
        return ExpandToFtpLocation(location);
    if (location.Kind() != ThisComputer)
        return nullptr;
    std::string const path = location.Path();
    if (path.empty() || path[0] != '/')
        return nullptr;
    ExpandItem(computer);
    size_t longest = 0;
    QTreeWidgetItem* node = DriveNodeOf(computer, path, longest);
    if (!node)
        return nullptr;
    for (const std::string& component : ComponentsBelow(path, longest)) {
        // The node has to be open before its children can be searched.
        ExpandItem(node);
        node = ChildNamed(node, component);
        if (!node)
            return nullptr;
    }
    return node;
}

// Looks without opening anything, so a folder below a closed node is not found, and neither is a
// folder of the FTP site. A null result therefore does not mean that the folder is missing.
QTreeWidgetItem* CAppTreeView::FindItemByLocation(const xAppPath& location) const
{
    QTreeWidgetItem* computer = topLevelItem(0);
    if (!computer || location.IsEmpty())
        return nullptr;
    if (location.IsSpecialRoot()) {
        for (int i = 0; i < topLevelItemCount(); ++i)
            if (topLevelItem(i)->text(0).toStdString() == location.Path())
                return topLevelItem(i);
        return nullptr;
    }
    std::string const path = location.Path();
    if (location.Kind() != ThisComputer || path.empty() || path[0] != '/')
        return nullptr;
    size_t longest = 0;
    QTreeWidgetItem* node = DriveNodeOf(computer, path, longest);
    for (const std::string& component : ComponentsBelow(path, longest)) {
        if (!node)
            break;
        node = ChildNamed(node, component);
    }
    return node;
}

void CAppTreeView::RefreshCdDriveItem(const xAppPath& location)
{
    if (location.Kind() != ThisComputer || location.Path().empty() || location.Path()[0] != '/')
        return;
    std::error_code error;
    if (!std::filesystem::exists(location.Path(), error)
        || desktop::GetDriveType(location.Path()) != desktop::DRIVE_CDROM)
        return;
    // The whole drive node is closed, not just the folder of `location`, because another disc can
    // change everything below it.
    size_t longest = 0;
    if (QTreeWidgetItem* computer = topLevelItem(0))
        if (QTreeWidgetItem* drive = DriveNodeOf(computer, location.Path(), longest))
            CollapseAndRefresh(drive);
}

QTreeWidgetItem* CAppTreeView::ExpandToFtpLocation(const xAppPath& location)
{
    QTreeWidgetItem* root = FtpRoot();
    if (!root)
        return nullptr;
    ExpandItem(root);
    // Opening is refused without a connection, or while a selection of the user is in force. The
    // root is returned then, which SelectLocation treats as not found.
    if (!root->isExpanded() || root->childCount() == 0)
        return root;
    // The first component is the site (the connection's address without
    // "ftp://", which may hold a folder), then one per folder name.
    FtpClient* connection = m_host ? m_host->GetFtpConnection() : nullptr;
    std::string const site = connection ? connection->SiteUrl() : std::string("ftp://");
    std::string rest = location.Path();
    QTreeWidgetItem* node = root;
    while (!rest.empty()) {
        std::string component;
        if (rest.find(site) != std::string::npos) {
            component = site.substr(6);
            rest.erase(0, std::min(rest.size(), site.size() + 1));
        } else {
            size_t const slash = rest.find('/');
            component = rest.substr(0, slash);
            rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
        }
        if (component.empty())
            continue;
        if (node != root)
            ExpandItem(node);
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < node->childCount() && !next; ++i)
            if (TreeSameIgnoringCase(node->child(i)->text(0).toStdString(), component))
                next = node->child(i);
        // The server may not list a folder on the path; the deepest node found so far is the
        // answer then.
        if (!next)
            break;
        node = next;
    }
    return node;
}

void CAppTreeView::SelectLocation(const xAppPath& location)
{
    // A message box keeps the event loop running, so calls can arrive while it is open. They are
    // dropped, so that the selection does not change under the question.
    if (m_messageBoxOpen)
        return;
    if (!m_currentLocation.IsEmpty() && m_currentLocation == location)
        return;
    bool const wasSelecting = m_selecting;
    m_selecting = true;
    if (location.Kind() == FtpConnection && !location.IsSpecialRoot()) {
        // A folder of the site: selected as far as the tree holds its path.
        QTreeWidgetItem* item = ExpandToLocation(location);
        if (item && item != FtpRoot())
            SelectItemQuietly(item);
        // The full path is kept even when the tree could follow it only part of the way, so the
        // location may lie deeper than the selected node.
        m_currentLocation = location;
        m_selecting = wasSelecting;
        return;
    }
    QTreeWidgetItem* item = ExpandToLocation(location);
    // Falls back step by step: the wanted place, then the current one, then the root of the
    // current drive.
    if (!item)
        item = ExpandToLocation(m_currentLocation);
    if (!item)
        item = ExpandToLocation(GetCurrentDriveRoot());
    if (item) {
        SelectItemQuietly(item);
        // Taken from the node that was found, since after a fallback it is not the place that was
        // asked for.
        m_currentLocation = GetItemLocation(item);
    }
    if (!StartsWithFtp(m_currentLocation.Path()))
        CloseFtpAndCollapse();
    m_selecting = wasSelecting;
}

void CAppTreeView::OnSelectionChanged()
{
    // m_programmaticSelect overrides m_selecting: it marks a selection made in code that is to
    // count as the user's, such as the one after Retry.
    if (m_selecting && !m_programmaticSelect)
        return;
    m_programmaticSelect = false;
    xTreeNode* node = GetSelectedNode();
    if (!node)
        return;
    // The location follows once the selection has settled.
    m_selectionPending = true;
    // Keeps OnExpanded from asking for a site while the lookup below opens nodes.
    m_ftpSelectionActive = true;
    if (m_newSelection != node->Id())
        m_previousSelection = m_newSelection;
    // At the first selection there is no earlier one to go back to, so the node of the current
    // location takes that place.
    if (xTreeNode* previous = FindNodeById(m_previousSelection); !previous && m_previousSelection == 0) {
        if (QTreeWidgetItem* before = ExpandToLocation(m_currentLocation))
            if (xTreeNode* beforeNode = xTreeNode::Of(before))
                m_previousSelection = beforeNode->Id();
    }
    m_newSelection = node->Id();
    // Each new selection restarts the wait, so moving through many folders with the arrow keys
    // changes the location once, at the last of them.
    m_selectTimer.start();
}

void CAppTreeView::OnSelectTimer()
{
    // The selection counts as pending until it has been taken (a site
    // dialog or a message box may run meanwhile); a new selection made
    // meanwhile keeps it pending.
    struct Done {
        CAppTreeView* tree;
        ~Done()
        {
            if (!tree->m_selectTimer.isActive())
                tree->m_selectionPending = false;
        }
    } const done { this };
    xTreeNode* node = FindNodeById(m_newSelection);
    if (!node)
        return;
    xAppPath const location = GetItemLocation(node);
    int const rootKind = location.Kind();
    if (node == FtpRoot()) {
        OnFtpRootChosen();
        return;
    }
    if (rootKind != ThisComputer) {
        if (!StartsWithFtp(location.Path()))
            CloseFtpAndCollapse();
        ChangeCurrentLocation(location);
        return;
    }
    // The choice is a local one, so the FTP connection is closed before the location changes.
    CloseFtpAndCollapse();
    if (IsNamedKind(node->Kind()) || IsFolderAccessible(node->Path())) {
        ChangeCurrentLocation(location);
        return;
    }
    // A folder the user may not read: back to the previous one, with the
    // offer to try again.
    SelectItemQuietly(FindNodeById(m_previousSelection));
    m_messageBoxOpen = true;
    int const answer = ui::ShowMessageBox(res::StringOrError(2274) + ":\n'" + node->Path() + "'", Caption(),
        ui::MB_RETRYCANCEL | ui::MB_ICONSTOP);
    m_messageBoxOpen = false;
    if (answer == ui::IDRETRY) {
        if (xTreeNode* again = FindNodeById(m_newSelection)) {
            // Both flags together send this through OnSelectionChanged as a user's choice, which
            // starts the timer and tests the folder again.
            m_programmaticSelect = true;
            m_selecting = true;
            setCurrentItem(again);
            m_selecting = false;
            m_programmaticSelect = false;
        }
    }
    RefreshCdDriveItem(location);
}

void CAppTreeView::OnFtpRootChosen()
{
    QTreeWidgetItem* root = FtpRoot();
    // The selection may have moved on since the timer was started.
    if (!root || currentItem() != root)
        return;
    FtpClient* connection = m_host ? m_host->GetFtpConnection() : nullptr;
    if (!connection && m_host && m_host->ConnectFtp())
        connection = m_host->GetFtpConnection();
    if (!connection) {
        // No site: the selection goes back to where it was.
        bool const wasSelecting = m_selecting;
        m_selecting = true;
        // ConnectFtp may have been cancelled or failed, so the node of the unchanged location is
        // selected again.
        SelectItemQuietly(ExpandToLocation(m_currentLocation));
        m_selecting = wasSelecting;
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Has to be cleared before the root is opened, because OnExpanded refuses the FTP root while
    // it is set.
    m_ftpSelectionActive = false;
    ExpandItem(root);
    if (root->childCount() > 0)
        SelectItemQuietly(root->child(0));
    QApplication::restoreOverrideCursor();
    ChangeCurrentLocation(xAppPath(connection->SiteUrl(), FtpConnection));
}

// Folder watching.

CAppTreeView::~CAppTreeView()
{
    // The nodes leave the watch set before it goes.
    m_selecting = true;
    clear();
}

void CAppTreeView::OnWatchesReadable()
{
    if (!m_watches)
        return;
    // Ids are gathered first and handled afterwards, because OnFolderChanged may delete nodes,
    // which the iterator over the tree must not meet.
    std::vector<uint64_t> ids;
    for (int token : m_watches->TakeChanged())
        for (QTreeWidgetItemIterator it(this); *it; ++it)
            if (xTreeNode* node = xTreeNode::Of(*it); node && node->WatchToken() == token) {
                ids.push_back(node->Id());
                break;
            }
    // Each node is looked up again: an earlier change may have removed it.
    for (uint64_t id : ids)
        OnFolderChanged(id);
}

void CAppTreeView::OnFolderChanged(uint64_t id)
{
    xTreeNode* node = FindNodeById(id);
    if (!node)
        return;
    if (!node->FolderStillExists()) {
        DeleteNodeTree(node);
        UpdateCurrentFromSelection();
        return;
    }
    if (!node->isExpanded()) {
        // Changes below a closed node settle first; another node waiting
        // for its turn is refreshed now.
        if (m_pendingRefreshItem != 0 && m_pendingRefreshItem != id)
            OnRefreshTimer();
        m_pendingRefreshItem = id;
        m_refreshTimer.start();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool const wasSelecting = m_selecting;
    m_selecting = true;
    // Runs from the end, since deleting a child moves those behind it to lower indexes.
    for (int i = node->childCount() - 1; i >= 0; --i) {
        xTreeNode* child = xTreeNode::Of(node->child(i));
        if (child && !child->IsPlaceholder() && !child->FolderStillExists())
            delete child;
    }
    // Keeps the children that still exist, so the branches opened below them survive the refresh.
    BuildChildren(node, true);
    if (node->HasSubfolders() && node->childCount() == 0)
        node->AddPlaceholder();
    m_selecting = wasSelecting;
    QApplication::restoreOverrideCursor();
    FollowPendingFolders();
}

void CAppTreeView::OnRefreshTimer()
{
    // OnFolderChanged calls this directly as well; without the stop the timer would fire a second
    // time for nothing.
    m_refreshTimer.stop();
    xTreeNode* node = FindNodeById(m_pendingRefreshItem);
    m_pendingRefreshItem = 0;
    // A node opened in the meantime has just been read from disk, so a closed one is all that
    // needs its expand button checked.
    if (node && !node->isExpanded() && node->SyncPlaceholder())
        viewport()->update();
}

void CAppTreeView::FollowPendingFolders()
{
    QTreeWidgetItem* selected = currentItem();
    auto findBelow = [](QTreeWidgetItem* top, const std::string& name, bool prefix) -> QTreeWidgetItem* {
        if (!top)
            return nullptr;
        QString const wanted = QString::fromStdString(name);
        std::vector<QTreeWidgetItem*> stack { top };
        while (!stack.empty()) {
            QTreeWidgetItem* item = stack.back();
            stack.pop_back();
            // Pushed in reverse, so that the last one pushed, the topmost child, is taken next and
            // the search follows the order on screen.
            for (int i = item->childCount() - 1; i >= 0; --i)
                stack.push_back(item->child(i));
            // The starting node itself does not count, even when its name fits.
            if (item == top)
                continue;
            QString const text = item->text(0);
            if (text.compare(wanted, Qt::CaseInsensitive) == 0
                || (prefix && text.startsWith(wanted, Qt::CaseInsensitive)))
                return item;
        }
        return nullptr;
    };
    if (!m_pendingNewFolder.empty()) {
        std::string const name = m_pendingNewFolder;
        // Cleared before anything is selected, so that a refresh set off by the steps below does
        // not handle the same folder twice.
        m_pendingNewFolder.clear();
        // A prefix is enough: looking for "New folder" also finds "New folder (2)".
        if (QTreeWidgetItem* item = findBelow(selected, name, true)) {
            xAppPath const before = m_currentLocation;
            SelectItemQuietly(item);
            ChangeCurrentLocation(GetItemLocation(item));
            // The name is offered for editing if the location really moved to the found folder.
            if (!(before == m_currentLocation))
                BeginRename();
        }
        return;
    }
    if (!m_pendingRenamed.empty()) {
        std::string const name = m_pendingRenamed;
        m_pendingRenamed.clear();
        QTreeWidgetItem* item = findBelow(selected, name, false);
        // The renamed folder is usually the selected node itself, which the first search skips; it
        // is found among the children of its parent.
        if (!item && selected)
            item = findBelow(selected->parent(), name, false);
        if (item) {
            SelectItemQuietly(item);
            ChangeCurrentLocation(GetItemLocation(item));
        }
        return;
    }
    UpdateCurrentFromSelection();
}

// Commands, rename, keys and the context menu.

bool CAppTreeView::OnCommand(int id)
{
    if (id == kRenameCommand) {
        BeginRename();
        return true;
    }
    if (id == kPropertiesCommand) {
        xTreeNode* node = GetSelectedNode();
        if (node && !IsNamedKind(node->Kind()) && !IsRemoteKind(node->Kind()) && !m_currentLocation.IsRemote())
            ShowItemProperties(m_currentLocation.Path());
        // True means that the command belongs to the tree, even when there is nothing to show for
        // this node.
        return true;
    }
    if (id >= kFirstRecentCommand && id < kFirstRecentCommand + int(kMaxRecentFolders)) {
        const std::vector<std::string>& folders = TheRecentFolders().folders;
        size_t const index = size_t(id - kFirstRecentCommand);
        // The numbers are reserved for the longest possible list, and the present one may be
        // shorter. 3002 stands for index 2, the third folder.
        if (index < folders.size()) {
            if (CInputFrameWnd* frame = GetViewFrame(this))
                frame->ShowFolder(folders[index]);
            else
                SelectLocation(xAppPath(folders[index], ThisComputer));
        }
        return true;
    }
    return false;
}

void CAppTreeView::BeginRename()
{
    xTreeNode* node = GetSelectedNode();
    if (!node || !IsFolderKind(node->Kind()) || IsRemoteKind(node->Kind()))
        return;
    // Marks the edit as coming from the command and notes which folder it is for; EndLabelEdit
    // refuses a text that arrives without both.
    m_renameFromCommand = true;
    m_renameOldPath = node->Path();
    editItem(node, 0);
    // If no editor opened, no closeEditor signal will come to clear these fields, so it is done
    // here.
    if (!isPersistentEditorOpen(node) && state() != QAbstractItemView::EditingState) {
        m_renameFromCommand = false;
        m_renameOldPath.clear();
    }
}

bool CAppTreeView::EndLabelEdit(QTreeWidgetItem* item, const std::string& text)
{
    xTreeNode* node = xTreeNode::Of(item);
    // Copied and cleared at once, so a second commit from the same editor, after a message box
    // took the focus for example, is refused by the test below.
    std::string const oldPath = m_renameOldPath;
    bool const fromCommand = m_renameFromCommand;
    m_renameFromCommand = false;
    m_renameOldPath.clear();
    if (!node || !fromCommand || text.empty() || oldPath != node->Path())
        return false;
    std::string const& current = m_currentLocation.Path();
    size_t const slash = current.find_last_of('/');
    std::string const folder = slash == std::string::npos ? std::string() : current.substr(0, slash + 1);
    // The new path takes the parent folder of the current location: at "/music/Loops" the text
    // "Beats" gives "/music/Beats".
    std::string const newPath = folder + text;
    if (!IsValidItemName(text)) {
        m_messageBoxOpen = true;
        ui::ShowMessageBox("Illegal character(s) used.\n(Characters /\\:=?<>| are not allowed)", Caption(),
            ui::MB_OK | ui::MB_ICONSTOP);
        m_messageBoxOpen = false;
        return false;
    }
    // Among the siblings, the edited node included: the same name or the
    // same name in other letter case is refused.
    QTreeWidgetItem* parent = node->parent();
    for (int i = 0; parent && i < parent->childCount(); ++i) {
        if (TreeSameIgnoringCase(parent->child(i)->text(0).toStdString(), text)) {
            m_messageBoxOpen = true;
            ui::ShowMessageBox("A folder with the chosen name already exists.", Caption(), ui::MB_OK | ui::MB_ICONSTOP);
            m_messageBoxOpen = false;
            return false;
        }
    }
    if (!RenameExplorerItem(oldPath, newPath, m_currentLocation.Kind()))
        return false;
    // The node stands for the new folder now; what was below it is read
    // afresh when it opens again.
    CollapseAndRefresh(node);
    node->Rename(text, newPath);
    // The parent's watch will report the change soon; FollowPendingFolders then uses this name to
    // keep the renamed folder selected.
    m_pendingRenamed = text;
    if (currentItem() == node)
        ChangeCurrentLocation(GetItemLocation(node));
    return true;
}

void CAppTreeView::ExpandLevelsOf(QTreeWidgetItem* item, int levels)
{
    // One level opens the item alone, two open its children as well. The count falls with each
    // call, which ends the recursion.
    if (!item || levels <= 0)
        return;
    ExpandItem(item);
    for (int i = 0; i < item->childCount(); ++i)
        if (xTreeNode* child = xTreeNode::Of(item->child(i)); child && !child->IsPlaceholder())
            ExpandLevelsOf(child, levels - 1);
}

void CAppTreeView::ExpandLevels(int levels)
{
    QTreeWidgetItem* selected = currentItem();
    // On a remote site each opened node would cost a listing by the server, so nothing is done
    // there.
    if (!selected || m_currentLocation.IsRemote())
        return;
    // Opening many nodes moves the view; the item at the top is noted and scrolled back to its
    // place.
    QTreeWidgetItem* firstVisible = itemAt(QPoint(1, 1));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ExpandLevelsOf(selected, levels);
    QApplication::restoreOverrideCursor();
    if (firstVisible)
        scrollToItem(firstVisible, QAbstractItemView::PositionAtTop);
}

void CAppTreeView::CollapseLevel(int levels)
{
    QTreeWidgetItem* selected = currentItem();
    if (!selected || levels <= 0 || m_currentLocation.IsRemote())
        return;
    xTreeNode* firstVisible = xTreeNode::Of(itemAt(QPoint(1, 1)));
    // Kept by Id and not by pointer, because closing nodes deletes their children and the top item
    // may be among them.
    uint64_t const firstId = firstVisible ? firstVisible->Id() : 0;
    // The opened nodes exactly `levels` below the selected one.
    std::vector<QTreeWidgetItem*> level { selected };
    // Each round replaces the list by the children of its items: one round gives the children of
    // the selected node, two its grandchildren. The selected node itself is never closed here.
    for (int depth = 0; depth < levels; ++depth) {
        std::vector<QTreeWidgetItem*> next;
        for (QTreeWidgetItem* item : level)
            for (int i = 0; i < item->childCount(); ++i)
                next.push_back(item->child(i));
        level.swap(next);
    }
    for (QTreeWidgetItem* item : level)
        CollapseAndRefresh(item);
    if (xTreeNode* first = FindNodeById(firstId))
        scrollToItem(first, QAbstractItemView::PositionAtTop);
}

void CAppTreeView::keyPressEvent(QKeyEvent* event)
{
    // Digits on the number pad carry an extra modifier; with it removed they count like those of
    // the main row.
    Qt::KeyboardModifiers const mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::AltModifier && event->key() == Qt::Key_R) {
        OnCommand(kRenameCommand);
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void CAppTreeView::keyReleaseEvent(QKeyEvent* event)
{
    Qt::KeyboardModifiers const mods = event->modifiers() & ~Qt::KeypadModifier;
    int const key = event->key();
    if (mods == Qt::ControlModifier && key >= Qt::Key_1 && key <= Qt::Key_9) {
        ExpandLevels(key - Qt::Key_0);
        return;
    }
    if (mods == Qt::ShiftModifier) {
        if (int const digit = ShiftedDigit(*event)) {
            CollapseLevel(digit);
            return;
        }
    }
    if (key == Qt::Key_Menu && currentItem()) {
        // The middle of the item's row serves as the cursor position, so ShowContextMenu finds
        // this item again by that point.
        QRect const r = visualItemRect(currentItem());
        ShowContextMenu(viewport()->mapToGlobal(r.center()));
        return;
    }
    QTreeWidget::keyReleaseEvent(event);
}

void CAppTreeView::mouseMoveEvent(QMouseEvent* event)
{
    // Mouse tracking is on, so this runs without a button held and clears the status text as soon
    // as the pointer is over the tree.
    if (ExplorerHost* host = GetExplorerHost())
        host->SetStatusText(std::string());
    QTreeWidget::mouseMoveEvent(event);
}

void CAppTreeView::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() == QContextMenuEvent::Keyboard)
        return; // the key's release opens it
    ShowContextMenu(event->globalPos());
}

void CAppTreeView::ShowContextMenu(QPoint globalPos)
{
    QTreeWidgetItem* item = itemAt(viewport()->mapFromGlobal(globalPos));
    if (!item)
        return;
    if (item != currentItem()) {
        // The item under the cursor becomes the selection, as a click does.
        m_programmaticSelect = true;
        setCurrentItem(item);
        m_programmaticSelect = false;
    }
    constexpr uint32_t kMenu = 906;
    // Registered on first use; later calls find it.
    if (!res::FindMenuResource(kMenu))
        res::RegisterMenuResource(
            { kMenu, { res::MenuPopup("Explorer_Tree", { res::MenuCommand(kPropertiesCommand, "Properties...") }) } });
    xTreeNode* node = xTreeNode::Of(item);
    bool const onFolder = node && !IsNamedKind(node->Kind());
    TU_Menu menu;
    menu.LoadMenu(kMenu, "bitmaps\\menu.bmp", 1);
    menu.SetBackColors(0x673938, 0x3EA4FF);
    menu.SetTextColors(0xFFFFFF, 0x000000);
    // The test for a null node sits in onFolder and comes first, so node->Kind() is not reached
    // without a node.
    menu.AppendItem(uint32_t(kPropertiesCommand), "Properties...", onFolder && !IsRemoteKind(node->Kind()) ? 0 : MF_GRAYED);
    const std::vector<std::string>& recent = TheRecentFolders().folders;
    if (!recent.empty())
        menu.AppendItem(0, "", 0);
    for (size_t i = 0; i < recent.size(); ++i)
        menu.AppendItem(uint32_t(kFirstRecentCommand + int(i)), recent[i], 0);
    uint32_t const command = menu.TrackPopupMenu(TPM_RIGHTBUTTON, globalPos.x(), globalPos.y(), nullptr);
    // 0 means that the menu was closed without a choice, so no command may use that number.
    if (command != 0)
        OnCommand(int(command));
}

// Scroll mirroring.

void CAppTreeView::SyncFrameScrollBar()
{
    CInputFrameWnd* frame = GetViewFrame(this);
    QV_Fader* bar = frame && frame->HasScrollControls() ? frame->ScrollBar(3) : nullptr;
    if (!bar)
        return;
    const QScrollBar& vs = *verticalScrollBar();
    int const h = bar->height();
    int range = 0, thumb = h, value = 0;
    // With nothing to scroll the range stays 0 and the thumb fills the whole bar.
    if (vs.maximum() > vs.minimum()) {
        if (vs.pageStep() != 0)
            thumb = FrameThumbLength(vs, h);
        range = vs.maximum() - vs.minimum();
        // The fader counts from the bottom, the scroll bar from the top. With a range of 40, the
        // top of the list is position 40 and the end is 0.
        value = range - (vs.value() - vs.minimum());
    }
    ShowLeftBarControls(*frame, true);
    // The range goes in before the position, which is counted within it.
    bar->SetRange(0, range);
    bar->SetThumbSize(bar->width(), thumb);
    bar->SetPos(value, false, true);
    bar->SetPageSize(1);
    bar->Invalidate();
}

void CAppTreeView::SyncFrameScrollPosition()
{
    // The movement comes from the frame's bar in this case; setting the bar again would work
    // against the hand that drags it.
    if (m_frameScrolling)
        return;
    CInputFrameWnd* frame = GetViewFrame(this);
    QV_Fader* bar = frame && frame->HasScrollControls() ? frame->ScrollBar(3) : nullptr;
    if (!bar)
        return;
    const QScrollBar& vs = *verticalScrollBar();
    // A different range means that nodes were opened or closed since the last sync, so the thumb
    // length has to be worked out again too.
    if (bar->GetRangeMax() != vs.maximum() - vs.minimum()) {
        SyncFrameScrollBar();
        return;
    }
    bar->SetPos(bar->GetRangeMax() - (vs.value() - vs.minimum()), false, false);
    bar->Invalidate();
}

void CAppTreeView::FollowFrameScrollBar()
{
    // The way back, from the frame's bar to the tree. It shares m_frameScrolling with
    // SyncFrameScrollPosition, so that the two do not answer each other.
    FollowFrameBar(this, 3, *verticalScrollBar(), m_frameScrolling);
}

void CAppTreeView::wheelEvent(QWheelEvent* event)
{
    CInputFrameWnd* frame = GetViewFrame(this);
    if (!frame || !frame->HasScrollControls()) {
        QTreeWidget::wheelEvent(event);
        return;
    }
    event->accept();
    int const delta = event->angleDelta().y();
    if (delta == 0)
        return;
    // Each wheel event gives three steps in the direction of its sign, whatever its size. They go
    // through the frame, so wheel and frame controls take the same path.
    for (int i = 0; i < 3; ++i)
        frame->PageStep(delta > 0 ? kFirstPageCommand + 6 : kFirstPageCommand + 7);
}

void CAppTreeView::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    // The thumb length depends on the height, so a new size needs a full sync; an event that
    // repeats the old size does not.
    if (event->size() != m_lastSize) {
        m_lastSize = event->size();
        SyncFrameScrollBar();
    }
}

} // namespace vistrel

// The meta-object code of the class goes into this file's object (cmake/Vistrel.cmake).
#include "moc_AppTreeView.cpp"
