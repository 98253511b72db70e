#include "explorer/tree/AppTreeView.h"

#include "controls/QV_Fader.h"
#include "controls/QV_UniButton.h"
#include "explorer/FileOperations.h"
#include "explorer/FtpClient.h"
#include "explorer/frame/FrameScrollBars.h"
#include "explorer/frame/InputFrameWnd.h"
#include "explorer/ItemKinds.h"
#include "explorer/frame/ResourceDisplay.h"
#include "explorer/list/ListIcons.h"

#include <QApplication>
#include <QHeaderView>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace vistrel {

namespace {

    constexpr int kPathRole = Qt::UserRole;
    constexpr int kKindRole = Qt::UserRole + 1;
    // The child a closed node carries so that it shows it can be opened.
    constexpr const char* kPlaceholder = "\x01";

    bool SameIgnoringCase(const std::string& a, const std::string& b)
    {
        return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
    }

    void SortIgnoringCase(std::vector<std::string>& names)
    {
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
        });
    }

    // The folders directly in `folder`, hidden ones left out, sorted by
    // name ignoring case.
    std::vector<std::string> SubfolderNames(const std::string& folder)
    {
        std::vector<std::string> names;
        std::error_code error;
        for (std::filesystem::directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied,
                 error),
             end;
             !error && it != end; it.increment(error)) {
            std::string const name = it->path().filename().string();
            if (name.empty() || name[0] == '.')
                continue;
            std::error_code kindError;
            if (it->is_directory(kindError) && !it->is_symlink(kindError))
                names.push_back(name);
        }
        SortIgnoringCase(names);
        return names;
    }

    std::string JoinPath(const std::string& folder, const std::string& name)
    {
        if (!folder.empty() && folder.back() == '/')
            return folder + name;
        return folder + "/" + name;
    }

    bool StartsWithFtp(const std::string& text)
    {
        return QString::fromStdString(text).startsWith(QStringLiteral("ftp://"), Qt::CaseInsensitive);
    }

    std::string WithoutClosingSlash(std::string text)
    {
        if (!text.empty() && text.back() == '/')
            text.pop_back();
        return text;
    }

    // After the user opened the FTP root, its site opens too.
    constexpr int kFtpSiteDelayMs = 256;

} // namespace

CAppTreeView::CAppTreeView(QWidget* parent)
    : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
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
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &CAppTreeView::SyncFrameScrollBar);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &CAppTreeView::SyncFrameScrollPosition);
    connect(this, &QTreeWidget::itemExpanded, this, &CAppTreeView::OnExpanded);
    connect(this, &QTreeWidget::itemCollapsed, this, &CAppTreeView::OnCollapsed);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &CAppTreeView::OnSelectionChanged);
    BuildRoots();
}

QTreeWidgetItem* CAppTreeView::AddNode(QTreeWidgetItem* parent, const std::string& text, const std::string& path, int kind)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, QString::fromStdString(text));
    item->setData(0, kPathRole, QString::fromStdString(path));
    item->setData(0, kKindRole, kind);
    ListIconGroup const group = kind == Folder || kind == FtpFolder ? ListIconGroup::Folder : ListIconGroup::Drive;
    item->setIcon(0, QIcon(DrawListIcon(group, QSize(16, 16))));
    item->addChild(new QTreeWidgetItem(QStringList(QString::fromLatin1(kPlaceholder))));
    return item;
}

void CAppTreeView::BuildRoots()
{
    clear();
    QTreeWidgetItem* computer = AddNode(nullptr, "This Computer", "This Computer", ThisComputer);
    AddNode(nullptr, "FTP Connection", "FTP Connection", FtpConnection);
    ExpandItem(computer);
}

QTreeWidgetItem* CAppTreeView::FtpRoot() const
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->data(0, kKindRole).toInt() == FtpConnection)
            return topLevelItem(i);
    return nullptr;
}

void CAppTreeView::FillChildren(QTreeWidgetItem* item)
{
    qDeleteAll(item->takeChildren());
    int const kind = item->data(0, kKindRole).toInt();
    if (kind == ThisComputer) {
        std::vector<std::string> roots;
        GetLogicalDriveRoots(roots);
        for (const std::string& root : roots)
            AddNode(item, root, root, Drive);
        return;
    }
    if (kind == FtpConnection || kind == FtpFolder) {
        FillFtpChildren(item);
        return;
    }
    std::string const folder = item->data(0, kPathRole).toString().toStdString();
    for (const std::string& name : SubfolderNames(folder))
        AddNode(item, name, JoinPath(folder, name), Folder);
}

void CAppTreeView::FillFtpChildren(QTreeWidgetItem* item)
{
    // Without a connection, and when the server cannot list the folder, the
    // node opens empty.
    FtpClient* connection = m_host ? m_host->GetFtpConnection() : nullptr;
    if (!connection)
        return;
    if (item->data(0, kKindRole).toInt() == FtpConnection) {
        // The one site node: the connection's address without "ftp://".
        std::string const site = WithoutClosingSlash(connection->GetUrl()).substr(6);
        AddNode(item, site, "ftp://" + site, FtpFolder);
        return;
    }
    std::string const folder = item->data(0, kPathRole).toString().toStdString();
    std::vector<FtpEntry> entries;
    if (!connection->List(folder, entries))
        return;
    std::vector<std::string> names;
    for (const FtpEntry& entry : entries)
        if (entry.folder)
            names.push_back(entry.name);
    SortIgnoringCase(names);
    for (const std::string& name : names)
        AddNode(item, name, JoinPath(folder, name), FtpFolder);
}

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
    if (item != FtpRoot()) {
        FillChildren(item);
        return;
    }
    // The FTP root opens on a connection only, asking for a site when none
    // is open; never right after the user selected something, so that a
    // selection inside the site does not bring the dialog.
    bool const refused = m_ftpSelectionActive || !m_host
        || (!m_host->GetFtpConnection() && !m_host->ConnectFtp());
    if (refused) {
        collapseItem(item);
        return;
    }
    FillChildren(item);
    if (!m_programmaticExpand && !m_ftpRootChoicePending)
        QTimer::singleShot(kFtpSiteDelayMs, this, &CAppTreeView::OnFtpSiteTimer);
}

void CAppTreeView::OnFtpSiteTimer()
{
    QTreeWidgetItem* root = FtpRoot();
    if (root && root->isExpanded() && root->childCount() > 0 && root->child(0)->data(0, kKindRole).toInt() == FtpFolder)
        ExpandItem(root->child(0));
}

void CAppTreeView::OnCollapsed(QTreeWidgetItem* item)
{
    // Closed nodes forget their folders; opening reads them afresh. A
    // selection inside moves to the node, made by the control, not the user.
    bool const wasSelecting = m_selecting;
    m_selecting = true;
    qDeleteAll(item->takeChildren());
    item->addChild(new QTreeWidgetItem(QStringList(QString::fromLatin1(kPlaceholder))));
    m_selecting = wasSelecting;
    if (!wasSelecting)
        UpdateCurrentFromSelection();
}

void CAppTreeView::UpdateCurrentFromSelection()
{
    ChangeCurrentLocation(GetItemLocation(currentItem()));
}

void CAppTreeView::ChangeCurrentLocation(const xAppPath& location)
{
    if (location.IsEmpty() || location == m_currentLocation)
        return;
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
        if (root->isExpanded())
            collapseItem(root);
        else
            OnCollapsed(root);
    }
}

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
    if (!item)
        return {};
    int const kind = item->data(0, kKindRole).toInt();
    std::string const path = item->data(0, kPathRole).toString().toStdString();
    if (IsNamedKind(kind))
        return xAppPath(path, kind);
    const QTreeWidgetItem* root = item;
    while (root->parent())
        root = root->parent();
    return xAppPath(path, root->data(0, kKindRole).toInt());
}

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
    // The drive: the longest mount point the path lies in.
    QTreeWidgetItem* node = nullptr;
    size_t longest = 0;
    for (int i = 0; i < computer->childCount(); ++i) {
        std::string const root = computer->child(i)->data(0, kPathRole).toString().toStdString();
        bool const holds = root == "/" || path == root || path.rfind(root + "/", 0) == 0;
        if (holds && root.size() >= longest) {
            longest = root.size();
            node = computer->child(i);
        }
    }
    if (!node)
        return nullptr;
    std::string rest = path.substr(std::min(path.size(), longest == 1 ? size_t(1) : longest));
    while (!rest.empty()) {
        if (rest[0] == '/') {
            rest.erase(0, 1);
            continue;
        }
        size_t const slash = rest.find('/');
        std::string const component = rest.substr(0, slash);
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
        ExpandItem(node);
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < node->childCount() && !next; ++i)
            if (SameIgnoringCase(node->child(i)->text(0).toStdString(), component))
                next = node->child(i);
        // An exact match wins over one that differs in case only.
        for (int i = 0; i < node->childCount(); ++i)
            if (node->child(i)->text(0).toStdString() == component)
                next = node->child(i);
        if (!next)
            return nullptr;
        node = next;
    }
    return node;
}

QTreeWidgetItem* CAppTreeView::ExpandToFtpLocation(const xAppPath& location)
{
    QTreeWidgetItem* root = FtpRoot();
    if (!root)
        return nullptr;
    ExpandItem(root);
    if (!root->isExpanded() || root->childCount() == 0)
        return root;
    // The first component is the site (the connection's address without
    // "ftp://", which may hold a folder), then one per folder name.
    FtpClient* connection = m_host ? m_host->GetFtpConnection() : nullptr;
    std::string const site = connection ? WithoutClosingSlash(connection->GetUrl()) : std::string("ftp://");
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
            if (SameIgnoringCase(node->child(i)->text(0).toStdString(), component))
                next = node->child(i);
        if (!next)
            break;
        node = next;
    }
    return node;
}

void CAppTreeView::SelectLocation(const xAppPath& location)
{
    if (!m_currentLocation.IsEmpty() && m_currentLocation == location)
        return;
    bool const wasSelecting = m_selecting;
    m_selecting = true;
    if (location.Kind() == FtpConnection && !location.IsSpecialRoot()) {
        // A folder of the site: selected as far as the tree holds its path.
        QTreeWidgetItem* item = ExpandToLocation(location);
        if (item && item != FtpRoot())
            SelectItemQuietly(item);
        m_currentLocation = location;
        m_selecting = wasSelecting;
        return;
    }
    QTreeWidgetItem* item = ExpandToLocation(location);
    xAppPath chosen = location;
    if (!item) {
        chosen = m_currentLocation;
        item = ExpandToLocation(chosen);
    }
    if (!item) {
        chosen = GetCurrentDriveRoot();
        item = ExpandToLocation(chosen);
    }
    if (item) {
        SelectItemQuietly(item);
        m_currentLocation = GetItemLocation(item);
    }
    if (!StartsWithFtp(m_currentLocation.Path()))
        CloseFtpAndCollapse();
    m_selecting = wasSelecting;
}

void CAppTreeView::OnSelectionChanged()
{
    if (m_selecting)
        return;
    QTreeWidgetItem* item = currentItem();
    if (!item)
        return;
    m_ftpSelectionActive = true;
    if (item == FtpRoot()) {
        // The site dialog runs once the click is over.
        if (!m_ftpRootChoicePending) {
            m_ftpRootChoicePending = true;
            QMetaObject::invokeMethod(this, &CAppTreeView::OnFtpRootChosen, Qt::QueuedConnection);
        }
        return;
    }
    xAppPath const location = GetItemLocation(item);
    if (location.Kind() != FtpConnection || !StartsWithFtp(location.Path()))
        CloseFtpAndCollapse();
    ChangeCurrentLocation(location);
}

void CAppTreeView::OnFtpRootChosen()
{
    m_ftpRootChoicePending = false;
    QTreeWidgetItem* root = FtpRoot();
    if (!root || currentItem() != root)
        return;
    FtpClient* connection = m_host ? m_host->GetFtpConnection() : nullptr;
    if (!connection && m_host && m_host->ConnectFtp())
        connection = m_host->GetFtpConnection();
    if (!connection) {
        // No site: the selection goes back to where it was.
        bool const wasSelecting = m_selecting;
        m_selecting = true;
        SelectItemQuietly(ExpandToLocation(m_currentLocation));
        m_selecting = wasSelecting;
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_ftpSelectionActive = false;
    ExpandItem(root);
    if (root->childCount() > 0)
        SelectItemQuietly(root->child(0));
    QApplication::restoreOverrideCursor();
    xAppPath const location(connection->GetUrl(), FtpConnection);
    if (location == m_currentLocation)
        return;
    m_currentLocation = location;
    emit LocationChanged();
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
    if (vs.maximum() > vs.minimum()) {
        if (vs.pageStep() != 0)
            thumb = FrameThumbLength(vs, h);
        range = vs.maximum() - vs.minimum();
        value = range - (vs.value() - vs.minimum());
    }
    ShowLeftBarControls(*frame, true);
    bar->SetRange(0, range);
    bar->SetThumbSize(bar->width(), thumb);
    bar->SetPos(value, false, true);
    bar->SetPageSize(1);
    bar->Invalidate();
}

void CAppTreeView::SyncFrameScrollPosition()
{
    if (m_frameScrolling)
        return;
    CInputFrameWnd* frame = GetViewFrame(this);
    QV_Fader* bar = frame && frame->HasScrollControls() ? frame->ScrollBar(3) : nullptr;
    if (!bar)
        return;
    const QScrollBar& vs = *verticalScrollBar();
    if (bar->GetRangeMax() != vs.maximum() - vs.minimum()) {
        SyncFrameScrollBar();
        return;
    }
    bar->SetPos(bar->GetRangeMax() - (vs.value() - vs.minimum()), false, false);
    bar->Invalidate();
}

void CAppTreeView::FollowFrameScrollBar()
{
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
    for (int i = 0; i < 3; ++i)
        frame->PageStep(delta > 0 ? kFirstPageCommand + 6 : kFirstPageCommand + 7);
}

void CAppTreeView::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    if (event->size() != m_lastSize) {
        m_lastSize = event->size();
        SyncFrameScrollBar();
    }
}

} // namespace vistrel
